// The camp's crew start places and the order of every random draw of the level's
// first show and of a later day start. A twin generator seeded alike replays the
// draws in their order (hole pictures, digger colours, need schedules, picker
// types, crush pair, artifact list and kinds, each hole's dig sequence); any draw
// that moves, appears or goes makes the values or the final state differ.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "CampFixture.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/WorldTables.h"
#include "game/objects/KavrinDigger.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinPicker.h"

namespace {

using kv::test::CampOptions;
using QZ2::SmartPtr;

constexpr unsigned kSeedLow = 4242u;
constexpr unsigned kSeedHigh = 17u;

class CampDraws : public kv::test::CampTest {
protected:
    void SetUp() override
    {
        CampTest::SetUp();
        QZ2::BasicProperties& c = *QZ2::BasicProperties::instance;
        const std::pair<const char*, int> needs[] = {
            {"DIGGER_MALE_HUNGER_BASE", 9000},   {"DIGGER_MALE_HUNGER_RANGE", 3000},
            {"DIGGER_MALE_THIRST_BASE", 7000},   {"DIGGER_MALE_THIRST_RANGE", 2000},
            {"DIGGER_FEMALE_HUNGER_BASE", 8000}, {"DIGGER_FEMALE_HUNGER_RANGE", 2500},
            {"DIGGER_FEMALE_THIRST_BASE", 6000}, {"DIGGER_FEMALE_THIRST_RANGE", 1500},
            {"PICKER_HUNGER_BASE", 11000},       {"PICKER_HUNGER_RANGE", 4000},
            {"PICKER_THIRST_BASE", 10000},       {"PICKER_THIRST_RANGE", 3500},
        };
        for (const auto& [key, value] : needs)
            c.setInt(key, value);
        c.setBool("CRUSH_MATCHING", true);
        random = new QZ2::Random(kSeedLow, kSeedHigh);
        QZ2::Random::instance = random.get();
    }

    // Four holes, the third inactive; two male and two female diggers, two pickers;
    // artifacts 1 + 2 + 2 over the three active holes, rocks possible.
    static CampOptions busyCamp()
    {
        CampOptions o;
        o.levelName = "LEVEL2_3";
        o.diggersMale = 2;
        o.diggersFemale = 2;
        o.pickers = 2;
        o.holes = 4;
        o.inactiveHoles = {3};
        o.variables = {{"num_digger_colors", "3"},
                       {"num_holes_with_1_artifacts", "1"},
                       {"num_holes_with_2_artifacts", "2"},
                       {"num_artifacts_gold", "1"},
                       {"num_artifacts_silver", "2"},
                       {"rock_chance_per_hole", "0.5"},
                       {"min_rocks_per_hole", "0"},
                       {"max_rocks_per_hole", "2"},
                       {"min_picks_per_rock", "1"},
                       {"max_picks_per_rock", "3"},
                       {"digger_hunger_chance", "0.5"},
                       {"digger_hunger_variation", "100"},
                       {"digger_thirst_variation", "-50"}};
        return o;
    }

    struct NeedKeys {
        const char* hungerBase;
        const char* hungerRange;
        const char* thirstBase;
        const char* thirstRange;
    };

    // The need schedule of one worker drawn from the twin: its kind, its timer and
    // the chance carried to the next draw.
    struct Need {
        bool food;
        int timer;
        float chanceAfter;
    };
    static Need drawNeed(QZ2::Random& twin, const NeedKeys& keys, const SceneGame& level)
    {
        QZ2::BasicProperties& c = *QZ2::BasicProperties::instance;
        float chance = level.diggerHungerChance;
        const bool food = twin.nextFloat(0.0f, 1.0f) < chance;
        chance += food ? -0.2f : 0.2f;
        const int timer = food ? c.getInt(keys.hungerBase) + twin.nextInt(1, c.getInt(keys.hungerRange)) +
                                     level.diggerHungerVariation
                               : c.getInt(keys.thirstBase) + twin.nextInt(1, c.getInt(keys.thirstRange)) +
                                     level.diggerThirstVariation;
        return {food, timer, chance};
    }

    static void expectNeed(const KavrinWorker& worker, const Need& need)
    {
        EXPECT_EQ(worker.nextNeedIsFood, need.food);
        EXPECT_EQ(worker.needTimer, need.timer);
        EXPECT_FLOAT_EQ(worker.hungerChance, need.chanceAfter);
    }

    // The day start's draws, replayed on the twin: the crush pair, then the
    // artifact list, then per active hole its artifact kinds and its dig sequence.
    // The sequence draws are the hole's own: a spare hole of a bare copy of the
    // level draws them from the twin, and the real hole must end up alike.
    void replayDayStart(QZ2::Random& twin, SceneGame& level, const SmartPtr<QZ2::PropertyNode>& blueprint)
    {
        const int male = twin.nextInt(0, level.numDiggersMale);
        const int female = twin.nextInt(level.numDiggersMale, level.numDiggersMale + level.numDiggersFemale);
        EXPECT_TRUE(level.workers[male]->inCrushPair) << "male " << male;
        EXPECT_TRUE(level.workers[female]->inCrushPair) << "female " << female;

        std::vector<int> list = {1, 2, 2};
        for (int i = 0; i < int(list.size()); ++i)
            std::swap(list[i], list[twin.nextInt(0, int(list.size()))]);
        int total = 5;
        int gold = 1;
        int silver = 2;

        // The spare and its level are made outside the twin's sequence.
        QZ2::Scene* current = manager->currentScene;
        const SmartPtr<SceneGame> bare(new SceneGame(blueprint.get()));
        manager->currentScene = bare.get();
        const SmartPtr<QZ2::PropertyNode> spareNode(new QZ2::PropertyNode("SPARE", "KavrinHole"));
        QZ2::Random scratch(1u, 1u);
        QZ2::Random::instance = &scratch;
        const SmartPtr<KavrinHole> spare(new KavrinHole(spareNode.get()));

        int next = 0;
        int artifacts = 0;
        for (int n : {1, 2, 4}) {
            SCOPED_TRACE("HOLE" + std::to_string(n));
            int counts[3] = {0, 0, 0}; // bronze, silver, gold
            for (int k = 0; k < list[size_t(next)]; ++k) {
                const int r = twin.nextInt(0, total);
                if (r < gold) {
                    ++counts[2];
                    --gold;
                } else if (r < gold + silver) {
                    ++counts[1];
                    --silver;
                } else {
                    ++counts[0];
                }
                --total;
            }
            ++next;
            QZ2::Random::instance = &twin;
            spare->generateDigSequence(counts[0], counts[1], counts[2]);
            QZ2::Random::instance = random.get();
            const KavrinHole* hole = level.getHole(n, false);
            ASSERT_NE(hole, nullptr);
            EXPECT_EQ(hole->digSequence, spare->digSequence);
            EXPECT_EQ(hole->rockPicks, spare->rockPicks);
            for (char layer : hole->digSequence)
                artifacts += (layer == 'B' || layer == 'S' || layer == 'G') ? 1 : 0;
        }
        EXPECT_EQ(artifacts, 5);
        manager->currentScene = current;
        QZ2::Random::instance = random.get();
    }
};

TEST_F(CampDraws, CrewStartsRightToLeftFromTheHoldingArea)
{
    CampOptions options;
    options.diggersMale = 2;
    options.diggersFemale = 1;
    options.pickers = 2;
    const SmartPtr<SceneGame> level = makeCamp(options);
    ASSERT_EQ(level->workers.size(), 5);
    // 760, then 40 between diggers, 60 from the last digger to the first picker, 30
    // between pickers.
    const float wantX[] = {760, 720, 680, 620, 590};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        KavrinWorker* worker = level->workers[i];
        float x = 0;
        float y = 0;
        if (i < 3)
            static_cast<KavrinDigger*>(worker)->getStartPoint(x, y);
        else
            static_cast<KavrinPicker*>(worker)->getStartPoint(x, y);
        EXPECT_FLOAT_EQ(x, wantX[i]);
        EXPECT_FLOAT_EQ(y, 420.0f);
        EXPECT_EQ(worker->getWaitLineY(), 420);
    }

    // Pickers only: the first starts at the holding area's x itself.
    CampOptions pickersOnly;
    pickersOnly.diggersMale = 0;
    pickersOnly.pickers = 2;
    const SmartPtr<SceneGame> other = makeCamp(pickersOnly);
    ASSERT_EQ(other->workers.size(), 2);
    float x = 0;
    float y = 0;
    static_cast<KavrinPicker*>(other->workers[1])->getStartPoint(x, y);
    EXPECT_FLOAT_EQ(x, 730.0f);
    static_cast<KavrinPicker*>(other->workers[0])->getStartPoint(x, y);
    EXPECT_FLOAT_EQ(x, 760.0f);
}

TEST_F(CampDraws, FirstShowAndNextDayDrawInTheirOrder)
{
    const CampOptions options = busyCamp();
    const SmartPtr<QZ2::PropertyNode> blueprint = campBlueprint(options);
    const SmartPtr<SceneGame> level = makeCamp(options);
    ASSERT_EQ(level->workers.size(), 6);

    QZ2::Random twin(kSeedLow, kSeedHigh);
    std::string world;
    getWorldName(2, world);
    std::string section;
    getWorldSection(section, 2);

    // 1. Each hole's back and tile pictures, holes in blueprint order, inactive ones too.
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE("HOLE" + std::to_string(n));
        const int back = twin.nextInt(1, 4);
        const int tile = twin.nextInt(1, 4);
        const KavrinHole* hole = level->getHole(n, true);
        ASSERT_NE(hole, nullptr);
        EXPECT_EQ(hole->getImage(), resources->getImage("HOLES_" + world + "_BACK" + std::to_string(back), section));
        ASSERT_NE(hole->tileSprite, nullptr);
        EXPECT_EQ(hole->tileSprite->getImage(),
                  resources->getImage("HOLES_" + world + "_TILE" + std::to_string(tile), section));
    }

    // 2. Digger colours: f, a new colour for each digger after the second, three
    // passes of swaps.
    const int n = 4;
    std::vector<int> colours(4);
    const int f = twin.nextInt(0, n) + 1;
    for (int i = 0; i < 4; ++i)
        colours[size_t(i)] = i < 2 ? f : twin.nextInt(0, n) + 1;
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; i < 4; ++i)
            std::swap(colours[size_t(i)], colours[size_t(twin.nextInt(0, 4))]);
    }

    // 3. Per digger its first need (the float, then the time); per picker its need,
    // then its type.
    const NeedKeys maleKeys{"DIGGER_MALE_HUNGER_BASE", "DIGGER_MALE_HUNGER_RANGE", "DIGGER_MALE_THIRST_BASE",
                            "DIGGER_MALE_THIRST_RANGE"};
    const NeedKeys femaleKeys{"DIGGER_FEMALE_HUNGER_BASE", "DIGGER_FEMALE_HUNGER_RANGE", "DIGGER_FEMALE_THIRST_BASE",
                              "DIGGER_FEMALE_THIRST_RANGE"};
    const NeedKeys pickerKeys{"PICKER_HUNGER_BASE", "PICKER_HUNGER_RANGE", "PICKER_THIRST_BASE",
                              "PICKER_THIRST_RANGE"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("digger " + std::to_string(i));
        auto* digger = static_cast<KavrinDigger*>(level->workers[i]);
        expectNeed(*digger, drawNeed(twin, i < 2 ? maleKeys : femaleKeys, *level));
        EXPECT_EQ(digger->colour, colours[size_t(i)]);
    }
    for (int i = 4; i < 6; ++i) {
        SCOPED_TRACE("picker " + std::to_string(i));
        auto* picker = static_cast<KavrinPicker*>(level->workers[i]);
        expectNeed(*picker, drawNeed(twin, pickerKeys, *level));
        EXPECT_EQ(picker->colour, twin.nextInt(1, 3 + 1));
    }

    // 4. The day start.
    replayDayStart(twin, *level, blueprint);
    EXPECT_EQ(random->state(), twin.state()) << "the first show drew more or fewer numbers";

    // A replayed day: the reset alone draws again, the set-up does not.
    level->hide();
    level->show();
    replayDayStart(twin, *level, blueprint);
    EXPECT_EQ(random->state(), twin.state()) << "the second show drew more or fewer numbers";
}

} // namespace
