// The dig meter under a hole on a working camp: digging dirt in time slices and the
// strip of what lies ahead.
#include <gtest/gtest.h>

#include <string>

#include "CampFixture.h"
#include "HoleTestSupport.h"
#include "framework/core/BasicProperties.h"
#include "framework/core/Rand.h"
#include "framework/render/GraphicsSettings.h"
#include "framework/scene/ModifierDelay.h"
#include "framework/scene/Sprite.h"
#include "game/objects/KavrinDigger.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinMeter.h"
#include "game/objects/KavrinPicker.h"

namespace {

using kv::test::CampOptions;
using QZ2::SmartPtr;

using MeterDigger = kv::test::WillingDigger;

// A level whose tutorial gates the game at a chosen step.
class GatedLevel : public SceneGame {
public:
    using SceneGame::SceneGame;
    // Both answers come from plain fields, so a test can move the tutorial on or switch it off in
    // the middle of its run.
    bool isTutorialGating() override { return gating; }
    int pendingTutorialStep() override { return step; }
    bool gating = true;
    int step = 5;
};

// Sets up a camp whose first hole and meter the tests drive directly, by calling update or
// rebuildStrip themselves. Both are plain pointers into the level and are cleared before it is let
// go.
class Meter : public kv::test::CampTest {
protected:
    void SetUp() override
    {
        CampTest::SetUp();
        QZ2::BasicProperties& c = *QZ2::BasicProperties::instance;
        // The layout is fixed here, before build makes the camp, so that positions can be worked
        // out by hand: a rock takes 10 pixels, an artifact 12, and extra stars start at 170 and
        // stand 9 apart. A dirt letter takes 4.
        c.setInt("METER_DIRT_X", 0);
        c.setInt("METER_DIRT_Y", 2);
        c.setInt("METER_DIRT_HEIGHT", 8);
        c.setInt("METER_ROCK_WIDTH", 10);
        c.setInt("METER_STAR_WIDTH", 12);
        c.setInt("METER_EXTRA_STARS_ORIGIN_X", 170);
        c.setInt("METER_EXTRA_STARS_ORIGIN_Y", -4);
        c.setInt("METER_EXTRA_STARS_DELTA_X", 9);
        c.setInt("TIME_METER_ARROW_PULSE", 200);
    }

    void TearDown() override
    {
        hole = nullptr;
        meter = nullptr;
        level = nullptr;
        CampTest::TearDown();
    }

    template <class Level = SceneGame>
    Level* build(int holes = 2)
    {
        CampOptions options;
        options.holes = holes;
        SmartPtr<Level> made = makeCamp<Level>(options);
        // The level member keeps the camp alive after made has gone, which is what makes the
        // returned pointer good for the rest of the test.
        level = made.get();
        // The meter only digs while the level is being played, so without this state the digging
        // tests would see a depth of 0.
        level->state = LevelSite::StatePlaying;
        hole = level->getHole(1, false);
        meter = hole->meter.get();
        return made.get();
    }

    static void setSequence(KavrinHole* h, const std::string& letters) { kv::test::setHoleSequence(*h, letters); }

    template <class Worker>
    Worker* hire()
    {
        return kv::test::hireWorker<Worker>(*level);
    }

    // The pace is asked from the digger, since the effective time need not be the digFrameTime a
    // test has set. It divides the digging time, so it is held at 1 or more.
    static int pace(const KavrinDigger* digger) { return std::max(digger->effectiveDigFrameTime(), 1); }

    SmartPtr<SceneGame> level;
    KavrinHole* hole = nullptr;
    KavrinMeter* meter = nullptr;
};

TEST_F(Meter, DiggersDeepenTheDirtEachSlice)
{
    build();
    // Forty letters are far more than the test digs, so the hole does not reach its artifact on
    // the way.
    setSequence(hole, std::string(40, 'D') + "B");
    MeterDigger* first = hire<MeterDigger>();
    MeterDigger* second = hire<MeterDigger>();
    first->digFrameTime = 100;
    second->digFrameTime = 100;
    hole->addWorker(first);
    first->activity = KavrinWorker::ActivityDigging;

    meter->update(400);
    EXPECT_EQ(meter->depth, 0.0f) << "a slice is 500 ms";
    // 400 + 101 = 501 ms completes the slice. The whole 501 ms count as digging time, and the
    // slice starts again from 0. At a pace of 100 that is 501 / 1600 * 4, about 1.25 pixels.
    meter->update(101);
    const float one = 501.0f / (16.0f * pace(first)) * 4.0f;
    EXPECT_FLOAT_EQ(meter->depth, one);
    EXPECT_EQ(meter->sliceTime, 0);
    EXPECT_TRUE(meter->visible);

    // A second digger adds its share over both paces.
    hole->addWorker(second);
    second->activity = KavrinWorker::ActivityDigging;
    meter->update(501);
    // The second digger's time is divided by the sum of both paces, so two diggers are not twice
    // as fast. At equal paces the second one adds half of what the first does.
    const float both = one + 501.0f / (16.0f * pace(first)) * 4.0f +
                       501.0f / (16.0f * (pace(first) + pace(second))) * 4.0f;
    EXPECT_FLOAT_EQ(meter->depth, both);

    // Workers that do not dig add nothing.
    first->activity = KavrinWorker::ActivityEating;
    second->activity = KavrinWorker::ActivityAsking;
    meter->update(501);
    EXPECT_FLOAT_EQ(meter->depth, both);
    // The slice is used up although nobody dug, so idle time is not saved for later digging.
    EXPECT_EQ(meter->sliceTime, 0);
}

TEST_F(Meter, NoDiggingWhenPausedNotPlayingOrNotAtDirt)
{
    build();
    // The rock is letter 4 and the artifact letter 10, the two places where a digger has nothing
    // to dig.
    setSequence(hole, "DDDDRDDDDDB");
    MeterDigger* digger = hire<MeterDigger>();
    hole->addWorker(digger);
    digger->activity = KavrinWorker::ActivityDigging;

    // Each cause is taken back before the next one is set, and each update is longer than a slice.
    // sliceTime must stay at 0 as well, or the time gathered while held would be dug in one go
    // afterwards.
    level->paused = true;
    meter->update(600);
    level->paused = false;
    level->state = LevelSite::StateTimeUp;
    meter->update(600);
    level->state = LevelSite::StatePlaying;
    level->getContainer()->paused = true;
    meter->update(600);
    level->getContainer()->paused = false;
    hole->stepIndex = 4; // the rock
    meter->update(600);
    hole->stepIndex = 10; // the artifact
    meter->update(600);
    EXPECT_EQ(meter->depth, 0.0f);
    EXPECT_EQ(meter->sliceTime, 0);

    hole->stepIndex = 0;
    // The same digger with the same 600 ms now makes progress, which shows that the causes above
    // stopped it and not the set-up.
    meter->update(600);
    EXPECT_GT(meter->depth, 0.0f);
}

TEST_F(Meter, TheTutorialHoldsTheThirdHoleBack)
{
    auto* gated = build<GatedLevel>(3);
    KavrinHole* third = level->getHole(3, false);
    ASSERT_NE(third, nullptr);
    setSequence(third, "DDDDDB");
    EXPECT_FALSE(third->meter->tutorialHoldsBack()) << "five letters of dirt left";
    // Two steps on, three of the five dirt letters are left and the tutorial holds the digging.
    // Dirt that is dug but not yet cleared counts in the same way: a depth of 8 is two letters,
    // which leaves three again.
    third->stepIndex = 2;
    EXPECT_TRUE(third->meter->tutorialHoldsBack());
    third->stepIndex = 0;
    third->meter->depth = 8.0f; // two letters dug
    EXPECT_TRUE(third->meter->tutorialHoldsBack());
    gated->step = 8;
    EXPECT_FALSE(third->meter->tutorialHoldsBack());
    gated->step = 5;
    gated->gating = false;
    EXPECT_FALSE(third->meter->tutorialHoldsBack());
    gated->gating = true;
    // One letter of dirt would be few enough to hold back, so only the hole's number can make the
    // answer false.
    setSequence(hole, "DB");
    EXPECT_FALSE(meter->tutorialHoldsBack()) << "only the third and fourth holes";
}

TEST_F(Meter, NineLettersWithARock)
{
    build();
    setSequence(hole, "DDDRDDDDD");
    hole->rockCount = 1;
    hole->rockPicks = std::string(1, '\4') + '\0';
    hole->picksLeft = 4;
    meter->rebuildStrip();
    ASSERT_EQ(meter->rockPool.size(), 1);
    QZ2::Sprite* rock = meter->rockPool[0].get();
    // Three dirt letters lie before the rock: 3 * 4 = 12. Its shadow stands one pixel further
    // right and just before it among the children, so it is drawn beneath the rock.
    EXPECT_EQ(rock->getX(), 12.0f);
    EXPECT_EQ(rock->getFrameIndex(), 0);
    EXPECT_TRUE(rock->visible);
    EXPECT_EQ(meter->shadowPool.size(), 1);
    EXPECT_EQ(meter->shadowPool[0]->getX(), 13.0f);
    EXPECT_EQ(meter->shadowPool[0]->nextSibling, rock);
    // The dirt ends where the letters end: eight letters and the rock.
    ASSERT_NE(meter->dirtStrips[0]->clip, nullptr);
    const QZ2::RectF clip = meter->dirtStrips[0]->clip->updateBounds();
    EXPECT_EQ(clip.width, 8.0f * 4.0f + 10.0f);
    EXPECT_EQ(clip.height, 8.0f);

    // Dug half a letter in: everything moves two pixels left.
    meter->depth = 2.0f;
    meter->rebuildStrip();
    EXPECT_EQ(meter->rockPool[0]->getX(), 10.0f);
    EXPECT_EQ(meter->dirtStrips[0]->getX(), -2.0f);

    // Picked at: the current rock shows its damage.
    hole->stepIndex = 3;
    meter->depth = 0.0f;
    // One pick of four is left. With four frames, for example, the picture is 3 - 1 = 2. An
    // untouched rock would give 3 - 4 = -1, which is why the result is held at 0.
    hole->picksLeft = 1;
    meter->rebuildStrip();
    const int frames = meter->rockPool[0]->getFrameCount();
    EXPECT_EQ(meter->rockPool[0]->getFrameIndex(), std::max(frames - 1 - (1 * frames) / 4, 0));
}

TEST_F(Meter, ArtifactsBeyondTheStripAreExtraStars)
{
    build();
    // The bronze takes 144 to 156. Ten more dirt letters put the silver at 196, beyond the strip,
    // so silver and gold go to the extra stars at 170 and 179.
    setSequence(hole, std::string(36, 'D') + "B" + std::string(10, 'D') + "S" + "G");
    meter->rebuildStrip();
    // 36 letters of dirt take 144 pixels; the bronze fits (12 wide), the rest do not.
    ASSERT_NE(meter->markers[0], nullptr);
    EXPECT_EQ(meter->markers[0]->getX(), 144.0f);
    EXPECT_TRUE(meter->markers[0]->visible);
    EXPECT_EQ(meter->markers[0]->getImage(), resources->getImage("METER_ARTIFACT_BRONZE", "kavrin"));
    ASSERT_NE(meter->markers[1], nullptr);
    ASSERT_NE(meter->markers[2], nullptr);
    EXPECT_EQ(meter->markers[1]->getX(), 170.0f);
    EXPECT_EQ(meter->markers[1]->getY(), -4.0f);
    EXPECT_EQ(meter->markers[1]->getImage(), resources->getImage("METER_ARTIFACT_SILVER", "kavrin"));
    EXPECT_EQ(meter->markers[2]->getX(), 179.0f);
    EXPECT_EQ(meter->markers[2]->getImage(), resources->getImage("METER_ARTIFACT_GOLD", "kavrin"));
    // Each further star lies behind the one before it, and the back lies behind them all. With two
    // stars the back is a quarter wider than its picture plus one pixel.
    EXPECT_EQ(meter->markers[2]->nextSibling, meter->markers[1].get());
    ASSERT_NE(meter->extraBack, nullptr);
    EXPECT_TRUE(meter->extraBack->visible);
    EXPECT_EQ(meter->extraBack->getX(), 170.0f);
    EXPECT_EQ(meter->extraBack->nextSibling, meter->markers[2].get());
    EXPECT_FLOAT_EQ(meter->extraBack->scaleX, 1.25f + 1.0f / meter->extraBack->getWidth());
    EXPECT_EQ(meter->markers[3], nullptr);

    // Once the strip reaches them they move onto it and the back goes.
    hole->stepIndex = 37;
    meter->rebuildStrip();
    EXPECT_FALSE(meter->extraBack->visible);
    EXPECT_EQ(meter->markers[0]->getX(), 40.0f);
    EXPECT_EQ(meter->markers[1]->getX(), 52.0f);
    EXPECT_TRUE(meter->markers[2]->obsolete);
}

TEST_F(Meter, TilesAlternateTheirMirroring)
{
    build();
    setSequence(hole, std::string(200, 'D') + "G");
    const auto flipped = [](QZ2::Sprite* strip) { return (strip->flipFlags & QZ2::GraphicsSettings::FlipHorizontal) != 0; };
    meter->rebuildStrip();
    EXPECT_FALSE(flipped(meter->dirtStrips[0].get()));
    EXPECT_EQ(meter->dirtStrips[0]->getX(), 0.0f);
    // A tile is 160 pixels wide, so 200 pixels lie 40 into the second one. That one is mirrored
    // and starts at -40, and the third, unmirrored, follows at 160 - 40 = 120. The mirroring
    // belongs to the tile's place in the ground, not to the sprite that shows it.
    hole->stepIndex = 50; // 200 pixels: the second tile, 40 pixels in
    meter->rebuildStrip();
    EXPECT_TRUE(flipped(meter->dirtStrips[0].get()));
    EXPECT_EQ(meter->dirtStrips[0]->getX(), -40.0f);
    EXPECT_TRUE(meter->dirtStrips[1]->visible);
    EXPECT_FALSE(flipped(meter->dirtStrips[1].get()));
    EXPECT_EQ(meter->dirtStrips[1]->getX(), 120.0f);
}

TEST_F(Meter, TheArrowPulsesAtAnArtifact)
{
    build();
    setSequence(hole, "DB");
    meter->rebuildStrip();
    hole->stepIndex = 1;
    hole->tellMeter();
    ASSERT_NE(meter->arrowPulse, nullptr);
    ASSERT_NE(meter->sparkleAnimation, nullptr);
    frames(*level, 160);
    EXPECT_GT(meter->arrow->scaleX, 1.0f);
    // 560 ms have passed by now, well beyond the 200 ms set for the pulse, so a pulse that ran
    // just once would have gone.
    frames(*level, 400);
    EXPECT_NE(meter->arrowPulse, nullptr) << "the pulse repeats";
    // Back at dirt the pulse may be stopped at any size, so the arrow's scale has to be put back
    // to 1 explicitly.
    hole->stepIndex = 0;
    hole->tellMeter();
    EXPECT_EQ(meter->arrowPulse, nullptr);
    EXPECT_EQ(meter->sparkleAnimation, nullptr);
    EXPECT_FLOAT_EQ(meter->arrow->scaleX, 1.0f);
}

TEST_F(Meter, AnArrowPulseOfNoLengthIsNotStarted)
{
    build();
    // The setting changes after the camp is built and must still count, so the meter has to look
    // at it when the pulse is about to start.
    QZ2::BasicProperties::instance->setInt("TIME_METER_ARROW_PULSE", 0);
    setSequence(hole, "DB");
    meter->rebuildStrip();
    hole->stepIndex = 1;
    hole->tellMeter();
    EXPECT_EQ(meter->arrowPulse, nullptr) << "it would restart within the frame for ever";
    frames(*level, 100);
    EXPECT_FLOAT_EQ(meter->arrow->scaleX, 1.0f);
}

TEST_F(Meter, SparklesDrawDelayThenSparkle)
{
    build();
    setSequence(hole, "DB");
    meter->rebuildStrip();
    QZ2::BasicProperties::instance->setInt("TIME_HOLE_SPARKLE_DELAY_MIN", 100);
    QZ2::BasicProperties::instance->setInt("TIME_HOLE_SPARKLE_DELAY_MAX", 400);
    for (uint32_t i = 1; i <= 20; ++i) {
        SCOPED_TRACE(i);
        const uint32_t seed = i * 2654435761u;
        random = new QZ2::Random(seed);
        QZ2::Random::instance = random.get();
        meter->showSparkles(true);
        QZ2::Random replay(seed);
        // The delay is drawn first and the sprite second. The upper bounds are not reached, so the
        // wait is 100 to 399 ms and one of three sparkles is chosen.
        const int delay = replay.nextInt(100, 400);
        const int s = replay.nextInt(0, 3);
        ASSERT_NE(meter->sparkleAnimation, nullptr);
        // The animation is a chain: the delay comes first, and the twinkle hangs below it as its
        // child, bound to the chosen sprite.
        const auto* wait = dynamic_cast<QZ2::ModifierDelay*>(meter->sparkleAnimation->firstChild);
        ASSERT_NE(wait, nullptr);
        EXPECT_EQ(wait->remaining, delay);
        ASSERT_NE(wait->firstChild, nullptr);
        EXPECT_EQ(wait->firstChild->client, meter->sparkleSprites[s].get()) << "sparkle s twinkles";
        EXPECT_EQ(random->nextInt(0, 1000000), replay.nextInt(0, 1000000)) << "no other draw";
        // Stopping the sparkles lets the next round begin a new animation with its own draws
        // instead of finding this one still running.
        meter->showSparkles(false);
    }
}

} // namespace
