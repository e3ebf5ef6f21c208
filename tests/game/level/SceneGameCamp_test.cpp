// The camp's set-up on the level's first show and the start of each day: the cast
// and makers, items linked to their makers, crates, the crew in order, obstacles,
// labels, draw-order markers, digger colours, the crush pair, the artifacts over
// the holes, the optional tools, and the teardown of a camp in use.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "CampFixture.h"
#include "framework/core/PolygonF.h"
#include "framework/gui/Label.h"
#include "framework/scene/Sprite.h"
#include "framework/scenes/SceneTransition.h"
#include "game/common/SceneKavrin.h"
#include "game/objects/Gneaugood.h"
#include "game/objects/Hannah.h"
#include "game/objects/KVPathFinder.h"
#include "game/objects/KavrinDigger.h"
#include "game/objects/KavrinGenerator.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinItem.h"
#include "game/objects/KavrinPicker.h"
#include "game/objects/KavrinWorker.h"
#include "game/objects/Lucy.h"

namespace {

using kv::test::CampOptions;
using QZ2::SmartPtr;

class CampSetUp : public kv::test::CampTest {
protected:
    static std::vector<std::string> siblingNames(QZ2::GameNode* first)
    {
        std::vector<std::string> out;
        for (QZ2::GameNode* node = first; node; node = node->nextSibling)
            out.push_back(node->name.empty() ? std::string(node->getTypeRecord()->name) : node->name);
        return out;
    }

    static int indexOf(const std::vector<std::string>& names, const std::string& wanted)
    {
        const auto it = std::find(names.begin(), names.end(), wanted);
        return it == names.end() ? -1 : static_cast<int>(it - names.begin());
    }
};

TEST_F(CampSetUp, CastMakersAndItemsAreLinked)
{
    const SmartPtr<SceneGame> level = makeCamp();
    ASSERT_NE(level->lucy, nullptr);
    ASSERT_NE(level->hannah, nullptr);
    EXPECT_EQ(level->gneaugood, nullptr);
    ASSERT_NE(level->cook, nullptr);
    ASSERT_NE(level->toolmaker, nullptr);
    EXPECT_EQ(level->cook->name, "COOKIE");
    EXPECT_EQ(level->toolmaker->name, "TOOLMAKER");
    EXPECT_NE(level->clock, nullptr);

    // Lucy right after her table, Hannah right before the bin.
    QZ2::Sprite* lucysTable = level->findComponent("TABLE_LUCY");
    QZ2::Sprite* bin = level->findComponent("ITEM_BIN_COOKIE");
    EXPECT_EQ(QZ2::GameNode::getPreviousSibling(bin), level->hannah);

    struct Link {
        const char* table;
        const char* item;
        KavrinGenerator* maker;
    };
    for (const Link& l : {Link{"TABLE_COOKIE", "ITEM_APPLE", level->cook}, Link{"TABLE_COOKIE", "ITEM_CANTEEN", level->cook},
                          Link{"TABLE_COOKIE", "ITEM_APPLE2", level->cook},
                          Link{"TABLE_HANNAH", "ITEM_SIFTER", level->toolmaker},
                          Link{"TABLE_HANNAH", "ITEM_MEDICINE", level->toolmaker}}) {
        SCOPED_TRACE(l.item);
        KavrinItem* it = item(*level, l.table, l.item);
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(it->getLinkedObject(), l.maker);
    }
    // The toolmaker, listed among his table's things, stands behind it where he stood:
    // drawn right before it, so it hides his legs instead of his feet standing on it.
    QZ2::Sprite* toolTable = level->findComponent("TABLE_HANNAH");
    ASSERT_NE(toolTable, nullptr);
    EXPECT_EQ(QZ2::GameNode::getPreviousSibling(toolTable), level->toolmaker);
    EXPECT_EQ(level->toolmaker->parent, toolTable->parent);
    const auto stands = level->toolmaker->localToGlobal(0, 0);
    const auto listed = toolTable->localToGlobal(60, 0);
    EXPECT_FLOAT_EQ(stands.x, listed.x);
    EXPECT_FLOAT_EQ(stands.y, listed.y);
    // What would hang under the table's top board (his feet, between its legs) is
    // cut; his head, body and both sides stay drawn.
    QZ2::PolygonF* clip = level->toolmaker->getClipObject();
    ASSERT_NE(clip, nullptr) << "the toolmaker is drawn whole, his feet under the table's top";
    const QZ2::RectF& kept = clip->updateBounds();
    const auto boardEnd = toolTable->localToGlobal(0, SceneGame::kTableTopDepth);
    EXPECT_FLOAT_EQ(kept.y + kept.height, boardEnd.y);
    EXPECT_LE(kept.y, stands.y - 1000);
    EXPECT_LE(kept.x, stands.x - 1000);
    EXPECT_GE(kept.x + kept.width, stands.x + level->toolmaker->getWidth() + 1000);

    // The bin is no table item: it has no maker.
    EXPECT_EQ(static_cast<KavrinItem*>(bin)->getLinkedObject(), nullptr);

    // The crew stands between Lucy's table and Lucy: the first worker right after the
    // table, each later one right before the one made before it.
    const std::vector<std::string> names = siblingNames(lucysTable);
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names[0], "TABLE_LUCY");
    ASSERT_EQ(level->workers.size(), 2);
    EXPECT_EQ(lucysTable->nextSibling, level->workers[1]);
    EXPECT_EQ(level->workers[1]->nextSibling, level->workers[0]);
    EXPECT_EQ(level->workers[0]->nextSibling, level->lucy);
}

TEST_F(CampSetUp, ThiefAfterTheFrontAndNoCrew)
{
    CampOptions options;
    options.diggersMale = 0;
    options.gneaugood = true;
    const SmartPtr<SceneGame> level = makeCamp(options);
    ASSERT_NE(level->gneaugood, nullptr);
    EXPECT_EQ(level->findComponent("BG_FRONT")->nextSibling, level->gneaugood);
    // Without a crew Lucy stands right after her table; no wait slots.
    EXPECT_TRUE(level->workers.empty());
    EXPECT_EQ(level->findComponent("TABLE_LUCY")->nextSibling, level->lucy);
    EXPECT_TRUE(level->waitSlots.empty());
    // Day reset: he stays away until play begins.
    EXPECT_EQ(level->gneaugood->behaviour, Gneaugood::StayingAway);
    EXPECT_TRUE(level->gneaugood->activeToday);
}

TEST_F(CampSetUp, CrewKindsAndGenders)
{
    CampOptions options;
    options.diggersMale = 2;
    options.diggersFemale = 1;
    options.pickers = 2;
    const SmartPtr<SceneGame> level = makeCamp(options);
    ASSERT_EQ(level->workers.size(), 5);
    const char* kinds[] = {"KavrinDigger", "KavrinDigger", "KavrinDigger", "KavrinPicker", "KavrinPicker"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(level->workers[i]->getTypeRecord()->name, kinds[i]) << i;
    EXPECT_EQ(static_cast<KavrinDigger*>(level->workers[0])->gender, 1);
    EXPECT_EQ(static_cast<KavrinDigger*>(level->workers[2])->gender, 2);
}

TEST_F(CampSetUp, CratePointsFromTheFirstTwoLids)
{
    for (int crates : {0, 1, 3}) {
        SCOPED_TRACE(crates);
        CampOptions options;
        options.crates = crates;
        const SmartPtr<SceneGame> level = makeCamp(options);
        // Table (440, 360); crate k at (10 + 40k, 5); lid at (3, 2), 16 x 8.
        for (int k = 0; k < 2; ++k) {
            if (k < crates) {
                ASSERT_NE(level->crateLids[k], nullptr);
                EXPECT_EQ(level->crateLids[k]->name, "LID_01");
                EXPECT_FLOAT_EQ(level->cratePoints[k].x, 440.0f + 10 + 40 * k + 3 + 8);
                EXPECT_FLOAT_EQ(level->cratePoints[k].y, 360.0f + 5 + 2 + 4);
            } else {
                EXPECT_EQ(level->crateLids[k], nullptr);
                EXPECT_FLOAT_EQ(level->cratePoints[k].x, 0.0f);
                EXPECT_FLOAT_EQ(level->cratePoints[k].y, 0.0f);
            }
        }
    }
}

// Lucy's home in front of her table, above the table's usual block: the block ends
// above her feet, so that she walks home from a hole and arrives there.
TEST_F(CampSetUp, LucyWalksHomeToASpotInFrontOfHerTable)
{
    QZ2::BasicProperties::instance->setInt("LUCY_HOME_X", 450);
    QZ2::BasicProperties::instance->setInt("LUCY_HOME_Y", 60);
    const SmartPtr<SceneGame> level = makeCamp();
    ASSERT_TRUE(level->lucy);
    const QZ2::Point_t<float> home = level->lucy->getHomePoint();
    ASSERT_LT(home.y, 100.0f + 40.0f + 50.0f) << "inside the table's usual block";
    const KVBlock& table = level->pathFinder.block(level->pathFinder.blockCount() - 2);
    EXPECT_LT(table.y + table.height, home.y);
    const QZ2::Point_t<float> start = level->getHole(1, false)->getStandPoint(5);
    const SmartPtr<KVNode> path = level->pathFinder.findPath({start.x, start.y}, {home.x, home.y}, 0, -1);
    const KVNode* last = path.get();
    while (last->next)
        last = last->next.get();
    EXPECT_EQ(last->x, home.x);
    EXPECT_EQ(last->y, home.y);
}

// Every place a walker is sent to at a hole is reached from the crew's homes and
// the waiting area by a short staircase: no such place lies inside an obstacle
// (a route to one wanders until the router's leg limit).
TEST_F(CampSetUp, EveryPlaceAtAHoleIsReachedByAShortRoute)
{
    const SmartPtr<SceneGame> level = makeCamp();
    ASSERT_TRUE(level->lucy && level->hannah);
    std::vector<std::pair<std::string, QZ2::Point_t<float>>> starts = {{"Lucy's home", level->lucy->getHomePoint()},
                                                                     {"Hannah's home", level->hannah->getHomePoint()}};
    for (KavrinWorker* worker : level->workers)
        starts.emplace_back("a waiting worker", worker->getPoint());
    for (int n = 1; n <= 2; ++n) {
        KavrinHole* hole = level->getHole(n, false);
        ASSERT_NE(hole, nullptr);
        for (int kind = 0; kind <= 4; ++kind) {
            const QZ2::Point_t<float> target = hole->getStandPoint(kind);
            for (const auto& [name, start] : starts) {
                for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
                    SCOPED_TRACE("HOLE" + std::to_string(n) + " place " + std::to_string(kind) + " from " + name +
                                 (dx != 0 ? ", across first" : ", down first"));
                    const SmartPtr<KVNode> path = level->pathFinder.findPath({start.x, start.y}, {target.x, target.y}, dx, dy);
                    int legs = 0;
                    const KVNode* last = path.get();
                    for (; last->next; last = last->next.get())
                        ++legs;
                    EXPECT_EQ(last->x, target.x);
                    EXPECT_EQ(last->y, target.y);
                    EXPECT_LT(legs, 10);
                }
            }
        }
    }
}

TEST_F(CampSetUp, FixedBlocksMarkersShadeAndEffects)
{
    const SmartPtr<SceneGame> level = makeCamp();
    // The two fixed blocks are the last ones, after whatever the holes added.
    const int count = level->pathFinder.blockCount();
    // Each of the two active holes adds its pit and two stand blocks during the build.
    ASSERT_EQ(count, 2 * 3 + 2);
    EXPECT_EQ(level->getHole(2, false)->standBlocks[1], count - 3);
    const KVBlock& table = level->pathFinder.block(count - 2);
    EXPECT_FLOAT_EQ(table.x, 440.0f - 35.0f);
    EXPECT_FLOAT_EQ(table.y, 100.0f);
    EXPECT_FLOAT_EQ(table.width, 100.0f + 100.0f);
    EXPECT_FLOAT_EQ(table.height, 40.0f + 50.0f);
    EXPECT_TRUE(table.enabled);
    const KVBlock& corner = level->pathFinder.block(count - 1);
    EXPECT_FLOAT_EQ(corner.x, 0.0f);
    EXPECT_FLOAT_EQ(corner.y, 95.0f);
    EXPECT_FLOAT_EQ(corner.width, 120.0f);
    EXPECT_FLOAT_EQ(corner.height, 30.0f);

    // Both markers right before the menu button, the balloon marker first.
    QZ2::Sprite* menu = level->findComponent("Menu_Button");
    ASSERT_NE(level->artifactMarker, nullptr);
    EXPECT_EQ(QZ2::GameNode::getPreviousSibling(menu), level->artifactMarker.get());
    // The day start puts the holes' balloons right after the balloon marker.
    QZ2::GameNode* beforeArtifacts = QZ2::GameNode::getPreviousSibling(level->artifactMarker);
    while (beforeArtifacts && beforeArtifacts->getTypeRecord()->name == "KavrinReqBalloon")
        beforeArtifacts = QZ2::GameNode::getPreviousSibling(beforeArtifacts);
    EXPECT_EQ(beforeArtifacts, level->balloonMarker.get());
    EXPECT_EQ(level->balloonMarker->name, "BALLOON_Z_ORDER_START");
    EXPECT_EQ(level->artifactMarker->name, "ARTIFACT_Z_ORDER_START");
    EXPECT_FALSE(level->balloonMarker->visible);

    ASSERT_NE(level->dialogShade, nullptr);
    EXPECT_NE(level->dialogShade->getImage(), nullptr);
    EXPECT_FALSE(level->dialogShade->visible);
    EXPECT_EQ(level->dialogShade->parent, nullptr);

    ASSERT_NE(level->effectContainer, nullptr);
    EXPECT_EQ(level->effectContainer->name, "Effect");
    EXPECT_FALSE(level->effectContainer->removeWhenEmpty);
    EXPECT_EQ(level->effectContainer->parent, level->getContainer());
}

TEST_F(CampSetUp, DayTextGoesThroughTheCheckedFormatter)
{
    struct Case {
        const char* format;
        const char* shown;
    };
    for (const Case& c : {Case{"Day %d", "Day 3"}, Case{"%s day %d %n", "%s day 3 %n"}, Case{"Tag %05d", "Tag 00003"}}) {
        SCOPED_TRACE(c.format);
        QZ2::BasicProperties::instance->setString("TEXT_DAY", c.format);
        CampOptions options;
        options.levelName = "LEVEL2_3";
        const SmartPtr<SceneGame> level = makeCamp(options);
        auto* label = dynamic_cast<QZ2::Label*>(level->findComponent("DAY_TEXT"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getText(), c.shown);
    }
}

// The colours drawn for a crew, from a generator seeded alike, against the draws
// worked out from the same generator by hand.
TEST_F(CampSetUp, DiggerColoursByCase)
{
    struct Case {
        const char* title;
        const char* levelName;
        int male;
        int female;
        int colours; // num_digger_colors
    };
    const Case cases[] = {
        {"world 1 day 1: two neighbours", "LEVEL1_1", 2, 0, 4},
        {"world 1 day 2, three diggers: the third takes f", "LEVEL1_2", 2, 1, 4},
        {"world 1 day 3: the common rule", "LEVEL1_3", 2, 1, 4},
        {"one colour: everyone shares it", "LEVEL2_1", 3, 2, 1},
        {"several colours: first two share", "LEVEL2_1", 3, 2, 4},
        {"one digger", "LEVEL3_2", 1, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        int world = 0;
        int dayNumber = 0;
        parseLevelName(c.levelName, world, dayNumber);
        currentWorld = world;
        currentDay = dayNumber;
        const SmartPtr<QZ2::PropertyNode> node(new QZ2::PropertyNode(c.levelName, "SceneGame"));
        const SmartPtr<SceneGame> level(new SceneGame(node.get()));
        level->numDiggersMale = c.male;
        level->numDiggersFemale = c.female;
        level->numDiggerColors = c.colours;
        const int n = 4;
        const int count = c.male + c.female;

        QZ2::Random expected(99u, 1u);
        std::vector<int> want(count);
        const int f = expected.nextInt(0, n) + 1;
        if (world == 1 && dayNumber < 3) {
            std::fill(want.begin(), want.end(), f);
            if (count > 1)
                want[1] = f + 1 > n ? 1 : f + 1;
        } else {
            for (int i = 0; i < count; ++i)
                want[i] = (c.colours == 1 || i < 2) ? f : expected.nextInt(0, n) + 1;
        }
        for (int pass = 0; pass < 3; ++pass) {
            for (int i = 0; i < count; ++i)
                std::swap(want[i], want[expected.nextInt(0, count)]);
        }

        QZ2::Random drawn(99u, 1u);
        QZ2::Random::instance = &drawn;
        QZ2::QZVector<int> colours;
        level->drawDiggerTypes(colours);
        QZ2::Random::instance = random.get();
        ASSERT_EQ(colours.size(), count);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(colours[i], want[i]) << i;
            EXPECT_GE(colours[i], 1);
            EXPECT_LE(colours[i], n);
        }
        EXPECT_EQ(drawn.state(), expected.state()) << "the same number of draws";
        if (c.colours == 1 && world != 1) {
            for (int i = 1; i < count; ++i)
                EXPECT_EQ(colours[i], colours[0]);
        }
        if (world == 1 && dayNumber < 3 && count > 1) {
            // Two neighbouring colours, f and the next one (wrapping to 1).
            const int next = f + 1 > n ? 1 : f + 1;
            EXPECT_EQ(std::count(colours.begin(), colours.end(), next), 1);
            EXPECT_EQ(std::count(colours.begin(), colours.end(), f), count - 1);
        }
    }
}

TEST_F(CampSetUp, CrushPairByCase)
{
    struct Case {
        int male;
        int female;
        bool matching;
        bool pair;
    };
    for (const Case& c : {Case{2, 2, true, true}, Case{3, 1, true, true}, Case{2, 1, true, false},
                          Case{4, 0, true, false}, Case{0, 4, true, false}, Case{2, 2, false, false}}) {
        SCOPED_TRACE(std::to_string(c.male) + " male, " + std::to_string(c.female) + " female, matching " +
                     std::to_string(c.matching));
        QZ2::BasicProperties::instance->setBool("CRUSH_MATCHING", c.matching);
        CampOptions options;
        options.diggersMale = c.male;
        options.diggersFemale = c.female;
        const SmartPtr<SceneGame> level = makeCamp(options);
        int males = 0;
        int females = 0;
        for (int i = 0; i < level->workers.size(); ++i) {
            if (level->workers[i]->inCrushPair)
                ++(i < c.male ? males : females);
        }
        EXPECT_EQ(males, c.pair ? 1 : 0);
        EXPECT_EQ(females, c.pair ? 1 : 0);
    }
}

TEST_F(CampSetUp, ArtifactsWithoutCountsGiveEveryActiveHoleThree)
{
    CampOptions options;
    options.holes = 3;
    const SmartPtr<SceneGame> level = makeCamp(options);
    EXPECT_EQ(level->numHolesWithArtifacts[2], 3);
    // With hole 2 inactive only holes 1 and 3 count.
    level->getHole(2, true)->startState = KavrinHole::Inactive;
    level->numHolesWithArtifacts[2] = 0;
    level->distributeArtifacts();
    EXPECT_EQ(level->numHolesWithArtifacts[2], 2);
    EXPECT_EQ(level->getHole(2, false), nullptr);
    EXPECT_NE(level->getHole(2, true), nullptr);
    EXPECT_NE(level->getHole(3, false), nullptr);
    EXPECT_EQ(level->getHole(4, true), nullptr);
}

// A level whose counts cover fewer holes than it has active: the others get none and
// the draws stay those of the covered holes.
TEST_F(CampSetUp, ArtifactsForMoreHolesThanTheCountsCover)
{
    CampOptions options;
    options.holes = 3;
    options.variables = {{"num_holes_with_2_artifacts", "1"}, {"num_artifacts_gold", "1"}};
    const SmartPtr<SceneGame> level = makeCamp(options);

    level->distributeArtifacts();
    // One hole gets both artifacts, the gold one among them; the others none.
    std::string artifacts;
    for (int n = 1; n <= 3; ++n) {
        KavrinHole* hole = level->getHole(n, false);
        ASSERT_NE(hole, nullptr);
        for (int i = 0; i < hole->sequenceLength; ++i) {
            if (hole->layerAt(i) != 'D' && hole->layerAt(i) != 'R')
                artifacts.push_back(hole->layerAt(i));
        }
    }
    EXPECT_EQ(artifacts.size(), 2u);
    EXPECT_EQ(std::count(artifacts.begin(), artifacts.end(), 'G'), 1);
    EXPECT_EQ(level->numHolesWithArtifacts[2], 0) << "counts given: nothing rewritten";
}

TEST_F(CampSetUp, OptionalToolsAreHiddenByVisibility)
{
    struct Case {
        const char* title;
        std::vector<std::pair<std::string, std::string>> variables;
        bool bottle;
        bool medicine;
    };
    const Case cases[] = {
        {"no bottle, no thief", {{"spray_bottle", "0"}}, false, false},
        {"bottle", {{"spray_bottle", "1"}}, true, false},
        {"thief without hypnosis", {{"spray_bottle", "2"}, {"has_gneaugood", "true"}}, true, false},
        {"thief who hypnotises",
         {{"has_gneaugood", "true"}, {"gneaugood_chance_hypnotize", "5"}},
         false,
         true},
        {"thief with mass hypnosis only",
         {{"has_gneaugood", "true"}, {"gneaugood_chance_mass_hypnotize", "1"}},
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        CampOptions options;
        options.variables = c.variables;
        const SmartPtr<SceneGame> level = makeCamp(options);
        KavrinItem* bottle = item(*level, "TABLE_HANNAH", "ITEM_BOTTLE");
        KavrinItem* medicine = item(*level, "TABLE_HANNAH", "ITEM_MEDICINE");
        ASSERT_NE(bottle, nullptr);
        ASSERT_NE(medicine, nullptr);
        EXPECT_EQ(bottle->visible, c.bottle);
        EXPECT_EQ(medicine->visible, c.medicine);
        // Hidden by visibility only: still on the table, nothing sent to the maker.
        EXPECT_TRUE(bottle->isShown());
        EXPECT_TRUE(medicine->isShown());
        EXPECT_TRUE(level->toolmaker->itemQueue.empty());
        EXPECT_TRUE(item(*level, "TABLE_HANNAH", "ITEM_SIFTER")->visible);
    }
}

TEST_F(CampSetUp, DayResetStartsTheDay)
{
    const SmartPtr<SceneGame> level = makeCamp();
    EXPECT_EQ(level->state, LevelSite::StateDayReset);
    EXPECT_TRUE(level->lucy->isAtHome());
    EXPECT_TRUE(level->hannah->isAtHome());
    EXPECT_EQ(level->clock->timeLimit, 120000);
    EXPECT_EQ(level->clock->elapsedTime, 0);
    EXPECT_EQ(level->cursorRequest.kind, QZ2::MouseCursorCounter::Arrow);
    EXPECT_TRUE(level->cursorRequest.active);

    // A second show runs the reset again, not the set-up: the same cast and crew.
    level->funds = 40;
    level->artifactsFoundToday = 2;
    Lucy* lucy = level->lucy;
    KavrinWorker* first = level->workers[0];
    level->hannah->setPosition(10, 10);
    level->hide();
    level->show();
    EXPECT_EQ(level->lucy, lucy);
    EXPECT_EQ(level->workers[0], first);
    EXPECT_EQ(level->workers.size(), 2);
    EXPECT_EQ(level->funds, 0);
    EXPECT_EQ(level->artifactsFoundToday, 0);
    EXPECT_TRUE(level->hannah->isAtHome());
}

TEST_F(CampSetUp, FirstShowUnderATransition)
{
    // While the transition is the current scene, objects find the level it leads to,
    // and chains started during the build hang under the level's container.
    const SmartPtr<QZ2::PropertyNode> node = campBlueprint({});
    const SmartPtr<SceneGame> level(new SceneGame(node.get()));
    const SmartPtr<QZ2::SceneTransition> transition(new QZ2::SceneTransition(nullptr));
    transition->setScenes(nullptr, level.get());
    manager->currentScene = transition.get();
    level->getContainer()->paused = false;
    QZ2::Modifier::addChild(level->getContainer(), animRoot);
    ASSERT_EQ(activeLevel(), static_cast<LevelSite*>(level.get()));
    level->show();
    ASSERT_NE(level->hannah, nullptr);
    EXPECT_TRUE(level->hannah->isAtHome());
    EXPECT_EQ(level->effectContainer->parent, level->getContainer());
    // A maker started now runs under the level's container.
    KavrinItem* apple = item(*level, "TABLE_COOKIE", "ITEM_APPLE");
    apple->setShown(false);
    ASSERT_NE(level->cook->workModifier, nullptr);
    EXPECT_EQ(level->cook->workModifier->parent, level->getContainer());
}

// Destroying a camp with items carried, queued and being made: every object the
// camp made must go (the leak check of the sanitizer build fails the run otherwise).
TEST_F(CampSetUp, TeardownWithItemsInUse)
{
    CampOptions options;
    options.diggersFemale = 2;
    options.pickers = 1;
    options.gneaugood = true;
    SmartPtr<SceneGame> level = makeCamp(options);
    Hannah* hannah = level->hannah;
    KavrinItem* apple = item(*level, "TABLE_COOKIE", "ITEM_APPLE");
    KavrinItem* sifter = item(*level, "TABLE_HANNAH", "ITEM_SIFTER");
    hannah->addCarriedItem(apple);
    hannah->addTask(sifter);
    hannah->addTask(item(*level, "TABLE_COOKIE", "ITEM_CANTEEN"));
    item(*level, "TABLE_COOKIE", "ITEM_SANDWICH")->setShown(false);
    item(*level, "TABLE_COOKIE", "ITEM_APPLE2")->setShown(false);
    item(*level, "TABLE_HANNAH", "ITEM_BRUSH")->setShown(false);
    // The loops of the day's end run too.
    level->cook->playWinLoseAnimation(nullptr, true);
    level->lucy->playWinLoseAnimation(nullptr, true);
    frames(*level, 100);
    EXPECT_EQ(level->cook->itemQueue.size(), 3); // the carried apple, the sandwich, the second apple
    EXPECT_NE(level->cook->winLoseDelay, nullptr);
    level->hide();
    manager->currentScene = nullptr;
    level = nullptr;
}

// The modifier tree goes before the level (as at the game's end, when the scene
// manager's animations are torn down first): the level's objects must not reach
// their running animations through pointers they do not hold.
TEST_F(CampSetUp, TeardownAfterTheAnimations)
{
    CampOptions options;
    options.gneaugood = true;
    SmartPtr<SceneGame> level = makeCamp(options);
    level->state = LevelSite::StatePlaying;
    item(*level, "TABLE_COOKIE", "ITEM_APPLE")->setShown(false);
    item(*level, "TABLE_COOKIE", "ITEM_CANTEEN")->setShown(false);
    item(*level, "TABLE_HANNAH", "ITEM_SIFTER")->setShown(false);
    level->hannah->addTask(item(*level, "TABLE_COOKIE", "ITEM_SANDWICH"));
    level->lucy->playWinLoseAnimation(nullptr, true);
    frames(*level, 100);
    ASSERT_NE(level->cook->workModifier, nullptr);
    ASSERT_NE(level->toolmaker->workModifier, nullptr);
    level->hide();
    manager->currentScene = nullptr;
    animRoot->removeChildren();
    QZ2::purgeModifiers(animRoot);
    level = nullptr;
}

} // namespace
