// What reaches the workers of a hole on a working camp: Hannah's hand-overs (one
// item per place per hand-over, medicine for the hypnotised), the dirt a digger
// digs per meter slice, and the request sounds a hole plays, heard through the
// mixer's null output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "CampFixture.h"
#include "HoleTestSupport.h"
#include "framework/core/PropertyValue.h"
#include "framework/resources/ResourceSound.h"
#include "framework/sound/SoundManager.h"
#include "game/objects/Hannah.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinItem.h"
#include "game/objects/KavrinMeter.h"
#include "game/objects/KavrinReqBalloon.h"
#include "game/objects/Lucy.h"
#include "host/audio/AudioSystem.h"
#include "host/audio/Mixer.h"
#include "tests/support/SoundFixtures.h"

namespace {

using kv::test::CampOptions;
using QZ2::SmartPtr;
using TestDigger = kv::test::WillingDigger;

class HoleDeliveries : public kv::test::CampTest {
protected:
    void SetUp() override
    {
        CampTest::SetUp();
        level = makeCamp();
        level->state = LevelSite::StatePlaying;
        hole = level->getHole(1, false);
        ASSERT_NE(hole, nullptr);
        kv::test::setHoleSequence(*hole, std::string(20, 'D') + "RB");
    }

    void TearDown() override
    {
        hole = nullptr;
        level = nullptr;
        CampTest::TearDown();
    }

    TestDigger* diggerAsking(int request, int detail)
    {
        auto* digger = kv::test::hireWorker<TestDigger>(*level);
        hole->addWorker(digger);
        digger->activity = KavrinWorker::ActivityAsking;
        digger->request = request;
        digger->requestDetail = detail;
        return digger;
    }

    KavrinItem* item(const char* table, const char* name)
    {
        return dynamic_cast<KavrinItem*>(level->findComponent(table)->findChild(name, false));
    }

    // Hannah holds these items (hand 1 is handed over first) and delivers them.
    bool deliver(KavrinItem* hand0, KavrinItem* hand1)
    {
        Hannah* hannah = level->hannah;
        hannah->carriedItems[0] = hand0;
        hannah->carriedItems[1] = hand1;
        return hannah->deliver(hole);
    }

    SmartPtr<SceneGame> level;
    KavrinHole* hole = nullptr;
};

TEST_F(HoleDeliveries, TwoHungryWorkersAreEachFedOnce)
{
    TestDigger* first = diggerAsking(RequestFood, RequestApple);
    TestDigger* second = diggerAsking(RequestFood, RequestApple);
    EXPECT_TRUE(deliver(item("TABLE_COOKIE", "ITEM_APPLE"), item("TABLE_COOKIE", "ITEM_APPLE2")));
    EXPECT_EQ(first->activity, KavrinWorker::ActivityEating);
    EXPECT_EQ(second->activity, KavrinWorker::ActivityEating);
    EXPECT_EQ(level->hannah->getCarriedItemCount(), 0);
    EXPECT_FALSE(hole->servedThisRound[0] || hole->servedThisRound[1]) << "the round ends with the hand-over";
}

TEST_F(HoleDeliveries, OneItemPerPlacePerHandOver)
{
    // Dizzy and thirsty: the medicine brings the thirst back, but the canteen in the
    // other hand waits for the next hand-over.
    TestDigger* dizzy = diggerAsking(RequestMedicine, RequestCanteen);
    dizzy->activity = KavrinWorker::ActivityDizzy;
    KavrinItem* canteen = item("TABLE_COOKIE", "ITEM_CANTEEN");
    KavrinItem* medicine = item("TABLE_HANNAH", "ITEM_MEDICINE");
    ASSERT_NE(canteen, nullptr);
    ASSERT_NE(medicine, nullptr);
    EXPECT_TRUE(deliver(canteen, medicine));
    EXPECT_EQ(dizzy->activity, KavrinWorker::ActivityAsking);
    EXPECT_EQ(dizzy->request, RequestDrink);
    EXPECT_TRUE(level->hannah->isCarrying(canteen));
    EXPECT_FALSE(level->hannah->isCarrying(medicine));

    EXPECT_TRUE(deliver(canteen, nullptr));
    EXPECT_EQ(dizzy->activity, KavrinWorker::ActivityDrinking);
    EXPECT_EQ(level->hannah->getCarriedItemCount(), 0);
}

TEST_F(HoleDeliveries, MedicineForTheHypnotised)
{
    TestDigger* digger = diggerAsking(RequestFood, RequestApple);
    digger->hypnotize();
    EXPECT_EQ(digger->activity, KavrinWorker::ActivityHypnotized);
    EXPECT_TRUE(hole->balloon->visible);
    EXPECT_EQ(hole->balloon->icons[0]->getImage(), resources->getImage("REQ_MEDICINE", "kavrin"));

    // Food does not wake it; medicine does, and its hunger is back.
    EXPECT_FALSE(deliver(item("TABLE_COOKIE", "ITEM_APPLE"), nullptr));
    EXPECT_EQ(digger->activity, KavrinWorker::ActivityHypnotized);
    level->hannah->dropAllItems();
    EXPECT_TRUE(deliver(item("TABLE_HANNAH", "ITEM_MEDICINE"), nullptr));
    EXPECT_EQ(digger->activity, KavrinWorker::ActivityAsking);
    EXPECT_EQ(digger->request, RequestFood);
    EXPECT_EQ(hole->balloon->icons[0]->getImage(), resources->getImage("REQ_APPLE", "kavrin"));
}

TEST_F(HoleDeliveries, ExactUnitsPerMeterSlice)
{
    struct Case {
        int digUpgrade;
        float units;
    };
    // One digger of 100 ms frames over a 501 ms slice: 501 / (16 x 100) x 4 units;
    // upgrades shorten the frames, never below 1 ms.
    const Case cases[] = {{0, 1.2525f}, {-50, 2.505f}, {-200, 125.25f}};
    int achieved = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digUpgrade);
        if (c.digUpgrade != achieved) {
            achieveUpgrade("DIG" + std::to_string(c.digUpgrade), 7, c.digUpgrade - achieved);
            achieved = c.digUpgrade;
        }
        TestDigger* digger = diggerAsking(0, 0);
        digger->digFrameTime = 100;
        digger->activity = KavrinWorker::ActivityDigging;
        KavrinMeter* meter = hole->meter.get();
        meter->depth = 0.0f;
        meter->sliceTime = 0;
        meter->update(500);
        EXPECT_EQ(meter->depth, 0.0f) << "not more than a slice yet";
        meter->update(1);
        EXPECT_FLOAT_EQ(meter->depth, c.units);
        hole->removeWorker(digger);
    }
}

// The three request sounds, told apart by their loudness in the mixed output.
class HoleRequestSounds : public HoleDeliveries {
protected:
    void SetUp() override
    {
        HoleDeliveries::SetUp();
        kv::audio::selectOutput(kv::audio::Output::Null);
        QZ2::SoundManager::createInstance();
        QZ2::ResourceSection* section = resources->getSection("kavrin");
        for (const auto& [name, amplitude] : loudness) {
            // Resource files are looked up by their lower-case names.
            std::string file = std::string(name) + ".wav";
            std::transform(file.begin(), file.end(), file.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
            kv::test::writeBytes(file, kv::test::makeWav(kv::test::sineWave(441, 44100, 4410, 1, amplitude), 1, 44100));
            const SmartPtr<QZ2::PropertyNode> node(new QZ2::PropertyNode(name, "Sound"));
            node->add(new QZ2::PropertyValue("file", "", file));
            section->addResource(name, new QZ2::ResourceSound(node.get()));
        }
    }

    void TearDown() override
    {
        QZ2::SoundManager::instance->release();
        kv::audio::selectOutput(kv::audio::Output::Device);
        HoleDeliveries::TearDown();
    }

    // The request sound heard since the last call, or "" for silence.
    std::string heard()
    {
        std::vector<std::int16_t> out(2 * 2000);
        kv::audio::mixer()->mix(out.data(), 2000);
        int peak = 0;
        for (std::int16_t sample : out)
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        // Let whatever still plays run out.
        std::vector<std::int16_t> rest(2 * 8000);
        kv::audio::mixer()->mix(rest.data(), 8000);
        std::string best;
        int bestDistance = 32768 / 10;
        for (const auto& [name, amplitude] : loudness) {
            const int distance = std::abs(peak - static_cast<int>(amplitude * 32767.0f));
            if (distance < bestDistance) {
                bestDistance = distance;
                best = name;
            }
        }
        return best;
    }

    static constexpr std::pair<const char*, float> loudness[] = {{"SOUND_HOLE_REQUEST_DIGGER", 0.2f},
                                                                 {"SOUND_HOLE_REQUEST_PICKER", 0.45f},
                                                                 {"SOUND_HOLE_REQUEST_LUCY", 0.7f}};
};

TEST_F(HoleRequestSounds, BackToActiveAsksForTheLayersWorker)
{
    struct Case {
        int step;
        const char* sound;
    };
    // Dirt, the rock, the artifact.
    for (const Case& c : {Case{0, "SOUND_HOLE_REQUEST_DIGGER"}, Case{20, "SOUND_HOLE_REQUEST_PICKER"},
                          Case{21, "SOUND_HOLE_REQUEST_LUCY"}}) {
        SCOPED_TRACE(c.step);
        hole->stepIndex = c.step;
        hole->setHoleState(KavrinHole::Worked);
        EXPECT_EQ(heard(), "");
        hole->setHoleState(KavrinHole::Active);
        EXPECT_EQ(heard(), c.sound);
        hole->setHoleState(KavrinHole::Active);
        EXPECT_EQ(heard(), "") << "only a change of state asks";
    }
}

TEST_F(HoleRequestSounds, SilentWhereNobodyNeedsCalling)
{
    // The day's first state.
    hole->holeState = KavrinHole::Inactive;
    hole->setHoleState(KavrinHole::Active);
    EXPECT_EQ(heard(), "");

    // Lucy's own hole after her tool.
    hole->stepIndex = 21;
    level->lucy->setCurrentHole(hole, false);
    hole->setHoleState(KavrinHole::Worked);
    hole->setHoleState(KavrinHole::Active);
    EXPECT_EQ(heard(), "");
    level->lucy->setCurrentHole(nullptr, false);

    // The end of her survey: she is still there when the hole opens.
    hole->stepIndex = 0;
    hole->holeState = KavrinHole::Survey;
    level->lucy->setCurrentHole(hole, true);
    level->lucy->onSurveyEnd();
    EXPECT_EQ(hole->holeState, KavrinHole::Active);
    EXPECT_EQ(heard(), "");

    // While the same hole, no longer hers, is heard.
    hole->setHoleState(KavrinHole::Worked);
    hole->setHoleState(KavrinHole::Active);
    EXPECT_EQ(heard(), "SOUND_HOLE_REQUEST_DIGGER");
}

} // namespace
