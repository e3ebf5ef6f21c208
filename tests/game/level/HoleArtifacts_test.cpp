// The artifact of a dig hole on a working camp: its picture, the dirt over it, its
// sparkles, and Lucy's sifter, brush and spray bottle at work on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "CampFixture.h"
#include "HoleTestSupport.h"
#include "framework/core/BasicProperties.h"
#include "framework/core/Rand.h"
#include "framework/scene/ModifierDelay.h"
#include "framework/scene/ModifierFrame.h"
#include "framework/scene/Sprite.h"
#include "game/common/WorldTables.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/Lucy.h"

namespace {

using QZ2::SmartPtr;

// Drives the artifact methods of one hole directly and reads the outcome off the scene tree: which
// sprites exist, which follows which among the siblings, and which modifiers act on them. SetUp
// fixes the property values behind the expected numbers and puts the hole at its artifact step;
// from there the tests reveal the artifact before they sift, brush, spray or lift it. The tool
// tests also link Lucy to the hole through lucyWants and unlink her before they end. A later
// sibling is drawn in front of an earlier one, so the sibling checks say what covers what.
class HoleArtifacts : public kv::test::CampTest {
protected:
    void SetUp() override
    {
        CampTest::SetUp();
        QZ2::BasicProperties& c = *QZ2::BasicProperties::instance;
        c.setInt("NUM_ARTIFACTS_EGYPT", 30);
        c.setInt("HOLE_ARTIFACT_X", 30);
        c.setInt("HOLE_ARTIFACT_Y", 20);
        c.setFloat("HOLE_ARTIFACT_SCALE", 0.5f);
        c.setInt("HOLE_SIFTER_X", 40);
        c.setInt("HOLE_SIFTER_Y", 12);
        c.setInt("TIME_SIFTING_ONEP", 1600);
        c.setInt("TIME_BRUSHING_ONEP", 3000);
        c.setInt("TIME_BRUSHING_PERFRAME", 100);
        c.setInt("BOTTLE_NUM_LOOPS", 2);
        c.setInt("TIME_BOTTLE_FRAMESPEED", 50);
        c.setInt("TIME_HOLE_SPARKLE_DELAY_MIN", 100);
        c.setInt("TIME_HOLE_SPARKLE_DELAY_MAX", 300);
        level = makeCamp();
        level->state = LevelSite::StatePlaying;
        hole = level->getHole(1, false);
        // A fatal failure here makes gtest skip the test body but still run TearDown, so the
        // bodies may use hole without a check.
        ASSERT_NE(hole, nullptr);
        // Steps count from 0: 0 and 1 are the two D layers, 2 is the B, where the artifact lies.
        kv::test::setHoleSequence(*hole, "DDB", 2);
    }

    void TearDown() override
    {
        // hole is a plain pointer into the level, so it is cleared before the reference that keeps
        // the level is dropped.
        hole = nullptr;
        level = nullptr;
        CampTest::TearDown();
    }

    // The frame animation acting on the sprite, or null.
    static QZ2::ModifierFrame* frameAnimation(QZ2::Sprite* sprite)
    {
        for (QZ2::Modifier* modifier : sprite->clientModifiers) {
            // A modifier marked removed can still be in the list. Skipping it keeps an ended
            // animation from being taken for the current one when a tool is used twice.
            if (auto* frames = dynamic_cast<QZ2::ModifierFrame*>(modifier); frames && !modifier->removed)
                return frames;
        }
        return nullptr;
    }

    // Lucy at the hole, wanting these tools.
    Lucy* lucyWants(int first, int second)
    {
        Lucy* lucy = level->lucy;
        lucy->currentHole = hole;
        lucy->wantedRequests[0] = first;
        lucy->wantedRequests[1] = second;
        // 0 stands for an empty slot, so the count follows from the arguments: sifter and 0 give
        // 1, sifter and brush give 2.
        lucy->wantedCount = (first != 0 ? 1 : 0) + (second != 0 ? 1 : 0);
        return lucy;
    }

    SmartPtr<SceneGame> level;
    KavrinHole* hole = nullptr;
};

TEST_F(HoleArtifacts, PictureRangeGrowsWithTheDay)
{
    for (int world = 1; world <= 3; ++world) {
        std::string name;
        getWorldName(world, name);
        QZ2::BasicProperties::instance->setInt("NUM_ARTIFACTS_" + name, 30);
    }
    // currentWorld is a global that outlives this test, so its value is kept and put back at the
    // end. The loop uses EXPECT, not ASSERT, so a failed case still reaches that line.
    const int world = currentWorld;
    struct Case {
        int world, day, highest;
    };
    // World 3 shows the growth best: its highest picture is 3 on day 1 and all 30 on day 10.
    for (const Case& c : {Case{1, 1, 7}, Case{3, 1, 3}, Case{3, 10, 30}, Case{2, 1, 5}}) {
        SCOPED_TRACE(std::to_string(c.world) + "/" + std::to_string(c.day));
        currentWorld = c.world;
        level->day = c.day;
        int lowest = 1000;
        int highest = 0;
        // The ends of the range must really turn up. With 30 equally likely pictures, 400 draws
        // miss a given one about once in a million runs, since (29/30)^400 is roughly 0.0000013.
        for (int i = 0; i < 400; ++i) {
            const int picture = hole->drawArtifactPicture();
            lowest = std::min(lowest, picture);
            highest = std::max(highest, picture);
        }
        EXPECT_EQ(lowest, 1);
        EXPECT_EQ(highest, c.highest);
    }
    currentWorld = world;
}

TEST_F(HoleArtifacts, RevealShowsTheDirtyArtifactWithSparkles)
{
    hole->revealArtifact();
    QZ2::Sprite* artifact = hole->artifactSprite.get();
    ASSERT_NE(artifact, nullptr);
    EXPECT_EQ(artifact->parent, hole);
    // The artifact is a child of the hole, so these are the configured offsets 30 and 20 in the
    // hole's own coordinates.
    EXPECT_EQ(artifact->getX(), 30.0f);
    EXPECT_EQ(artifact->getY(), 20.0f);
    EXPECT_FLOAT_EQ(artifact->scaleX, 0.5f);
    EXPECT_GE(hole->artifactPicture, 1);
    ASSERT_NE(hole->artifactDirtSprite, nullptr);
    EXPECT_EQ(artifact->nextSibling, hole->artifactDirtSprite.get());
    EXPECT_EQ(hole->artifactDirtSprite->getX(), artifact->getX());
    // The three sparkles come right after the dirt, then the hole's other children.
    QZ2::GameNode* node = hole->artifactDirtSprite->nextSibling;
    int sparkles = 0;
    // The order among the three is left open. A sibling list that ends early stops the loop, and
    // the count below then fails.
    for (; node && sparkles < 3; node = node->nextSibling) {
        EXPECT_TRUE(node == hole->sparkleSprites[0].get() || node == hole->sparkleSprites[1].get() ||
                    node == hole->sparkleSprites[2].get());
        ++sparkles;
    }
    EXPECT_EQ(sparkles, 3);
    ASSERT_NE(hole->sparkleAnimation, nullptr);

    // A sparkle shows after its delay and the cycle starts again after it.
    frames(*level, 400);
    // 400 is past the longest configured delay of 300, so the first wait is over whichever delay
    // was drawn.
    EXPECT_NE(hole->sparkleAnimation, nullptr);

    hole->removeArtifact();
    EXPECT_EQ(hole->artifactSprite, nullptr);
    EXPECT_EQ(hole->artifactDirtSprite, nullptr);
    EXPECT_EQ(hole->sparkleAnimation, nullptr);
    EXPECT_FALSE(artifact->visible);
}

TEST_F(HoleArtifacts, SiftingMovesTheSifterAndCleansTheArtifact)
{
    hole->revealArtifact();
    Lucy* lucy = lucyWants(RequestSifter, RequestBrush);
    EXPECT_TRUE(hole->sift());
    EXPECT_EQ(hole->holeState, KavrinHole::Worked);
    // The served wish is blanked in its own slot; the brush stays in slot 1 instead of moving up.
    EXPECT_EQ(lucy->wantedRequests[0], 0);
    EXPECT_EQ(lucy->wantedRequests[1], RequestBrush);
    EXPECT_EQ(lucy->wantedCount, 1);
    ASSERT_NE(hole->toolSprite, nullptr);
    EXPECT_EQ(hole->artifactDirtSprite->nextSibling, hole->toolSprite.get());
    ASSERT_NE(hole->dustSprite, nullptr);
    EXPECT_EQ(hole->toolSprite->nextSibling, hole->dustSprite.get());

    // Sixteen legs of 100 ms, first to the left.
    frames(*level, 48);
    // 48 ms is still inside the first 100 ms leg, so the sifter must be left of its configured
    // start at x = 40.
    EXPECT_LT(hole->toolSprite->getX(), 40.0f);
    frames(*level, 1600);
    EXPECT_EQ(hole->holeState, KavrinHole::Active);
    EXPECT_EQ(hole->artifactDirtSprite, nullptr) << "clean after the first tool";
    EXPECT_EQ(hole->dustSprite, nullptr);
    EXPECT_FALSE(hole->toolSprite->visible);

    // The next tool goes right after the artifact.
    EXPECT_TRUE(hole->brush());
    EXPECT_EQ(hole->artifactSprite->nextSibling, hole->toolSprite.get());
    lucy->currentHole = nullptr;
}

TEST_F(HoleArtifacts, AShortSiftEndsAtOnce)
{
    // SetUp has already built the level with 1600, so this relies on the time being read when sift
    // runs. 15 ms does not fill even one 100 ms leg, and the work must still end and clean the
    // artifact.
    QZ2::BasicProperties::instance->setInt("TIME_SIFTING_ONEP", 15);
    hole->revealArtifact();
    lucyWants(RequestSifter, 0);
    hole->sift();
    frames(*level, 32);
    EXPECT_EQ(hole->holeState, KavrinHole::Active);
    EXPECT_EQ(hole->artifactDirtSprite, nullptr);
    level->lucy->currentHole = nullptr;
}

TEST_F(HoleArtifacts, BrushLoopsFollowTheBrushingTime)
{
    hole->revealArtifact();
    lucyWants(RequestBrush, 0);
    hole->brush();
    ASSERT_NE(hole->toolSprite, nullptr);
    // The expected loop count divides by the number of frames in the brush picture, so that number
    // is pinned first.
    ASSERT_EQ(hole->toolSprite->getFrameCount(), 6);
    QZ2::ModifierFrame* strokes = frameAnimation(hole->toolSprite.get());
    ASSERT_NE(strokes, nullptr);
    EXPECT_EQ(strokes->loopCount, 5); // 3000 / 100 / 6
    EXPECT_EQ(strokes->frameTime, 100);

    // A frame time of 0 from data still ends.
    QZ2::BasicProperties::instance->setInt("TIME_BRUSHING_PERFRAME", 0);
    // With both times at 0 the division for the loops would be 0 / 0; the expected single loop is
    // the lower limit.
    QZ2::BasicProperties::instance->setInt("TIME_BRUSHING_ONEP", 0);
    hole->brush();
    strokes = frameAnimation(hole->toolSprite.get());
    ASSERT_NE(strokes, nullptr);
    EXPECT_EQ(strokes->loopCount, 1);
    level->lucy->currentHole = nullptr;
}

TEST_F(HoleArtifacts, TheManyColouredBottleClearsItsWish)
{
    hole->revealArtifact();
    Lucy* lucy = lucyWants(RequestBrush, RequestMultiColourBottle);
    hole->spray(RequestMultiColourBottle);
    EXPECT_EQ(lucy->wantedRequests[0], RequestBrush);
    EXPECT_EQ(lucy->wantedRequests[1], 0);
    EXPECT_EQ(lucy->wantedCount, 1);
    ASSERT_NE(hole->dustSprite, nullptr);
    EXPECT_EQ(hole->dustSprite->nextSibling, hole->toolSprite.get()) << "the spray's mist is behind the bottle";
    QZ2::ModifierFrame* puffs = frameAnimation(hole->toolSprite.get());
    ASSERT_NE(puffs, nullptr);
    // Unlike the brush, the bottle takes its loop count and frame time straight from the
    // properties, with no division.
    EXPECT_EQ(puffs->loopCount, 2);
    EXPECT_EQ(puffs->frameTime, 50);
    lucy->currentHole = nullptr;
}

TEST_F(HoleArtifacts, RevealDrawsInItsOrder)
{
    for (uint32_t i = 1; i <= 20; ++i) {
        SCOPED_TRACE(i);
        // Revealing while an artifact is out keeps the old one, so it has to go first for the new
        // seed to count. On the first pass there is none to remove.
        hole->removeArtifact();
        // The unsigned product wraps at 2^32, which is well defined: i = 2 gives 1013904226. The
        // factor is odd, so the twenty seeds all differ.
        const uint32_t seed = i * 2654435761u;
        random = new QZ2::Random(seed);
        QZ2::Random::instance = random.get();
        hole->revealArtifact();
        // Picture (30 in the world over 6 days: 1..5 on day 1), dirt, sparkle delay,
        // sparkle, x and y offsets within a quarter of the artifact's scaled shape.
        QZ2::Random replay(seed);
        // replay starts from the same seed and repeats the hole's draws one by one, so the order
        // of these statements is part of the check. nextInt leaves out its upper bound: (1, 6)
        // gives 1 to 5.
        EXPECT_EQ(hole->artifactPicture, replay.nextInt(1, 6));
        EXPECT_EQ(hole->artifactDirtSprite->getImage(),
                  resources->getImage("ARTIFACT_DIRTY" + std::to_string(replay.nextInt(1, 4)), "kavrin"));
        const int delay = replay.nextInt(100, 300);
        const int s = replay.nextInt(0, 3);
        const QZ2::Sprite* artifact = hole->artifactSprite.get();
        // The cast cuts off the fraction. A picture 90 wide at scale 0.5 gives 11.25, so l is 11
        // and dx runs from -11 to 10.
        const int l = static_cast<int>(artifact->getWidth() * 0.25f * artifact->scaleX);
        const int m = static_cast<int>(artifact->getHeight() * 0.25f * artifact->scaleY);
        const int dx = replay.nextInt(-l, l);
        const int dy = replay.nextInt(-m, m);
        QZ2::Sprite* sparkle = hole->sparkleSprites[s].get();
        ASSERT_NE(sparkle, nullptr);
        EXPECT_EQ(sparkle->getX(), hole->artifactSprite->getX() + static_cast<float>(dx));
        EXPECT_EQ(sparkle->getY(), hole->artifactSprite->getY() + static_cast<float>(dy));
        const auto* wait = dynamic_cast<QZ2::ModifierDelay*>(hole->sparkleAnimation->firstChild);
        ASSERT_NE(wait, nullptr);
        // No frame has run since the reveal, so the whole delay is still left.
        EXPECT_EQ(wait->remaining, delay);
        // Both generators agree on this wide range only if they have made the same number of
        // draws, so an extra draw in the hole would show here.
        EXPECT_EQ(random->nextInt(0, 1000000), replay.nextInt(0, 1000000)) << "no other draw";
    }
}

TEST_F(HoleArtifacts, LiftingKeepsTheArtifactWhereItWas)
{
    hole->revealArtifact();
    QZ2::Sprite* artifact = hole->artifactSprite.get();
    // Lifting moves the artifact from the hole to a place behind a marker of the level, where its
    // local position may have to change. The comparison is therefore made in global coordinates.
    const QZ2::Point_t<float> before = artifact->localToGlobal(0.0f, 0.0f);
    hole->liftArtifact();
    QZ2::Sprite* marker = level->findComponent("ARTIFACT_Z_ORDER_START");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->nextSibling, artifact);
    const QZ2::Point_t<float> after = artifact->localToGlobal(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(after.x, before.x);
    EXPECT_FLOAT_EQ(after.y, before.y);
    EXPECT_EQ(hole->sparkleAnimation, nullptr);
    EXPECT_EQ(hole->sparkleSprites[0], nullptr);
}

} // namespace
