// The dig hole on a working camp: its dig sequence and rocks, the digging progress,
// its look and its geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <string>
#include <vector>

#include "CampFixture.h"
#include "HoleTestSupport.h"
#include "framework/core/Rand.h"
#include "framework/scene/Sprite.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinMeter.h"
#include "game/objects/KavrinReqBalloon.h"

namespace {

using kv::test::CampOptions;
using QZ2::SmartPtr;

// Builds a camp of three holes, the third inactive, and works on the first. The hole is a plain
// pointer into the level and keeps nothing alive, so it is cleared together with the level.
class HoleTest : public kv::test::CampTest {
protected:
    void SetUp() override
    {
        CampTest::SetUp();
        CampOptions options;
        options.holes = 3;
        options.inactiveHoles = {3};
        level = makeCamp(options);
        hole = level->getHole(1, false);
        ASSERT_NE(hole, nullptr);
        // A maximum of 0 rules rocks out, so the tests of plain sequences get none. Tests that
        // want rocks raise it themselves.
        level->maxRocksPerHole = 0;
    }

    void TearDown() override
    {
        hole = nullptr;
        level = nullptr;
        CampTest::TearDown();
    }

    // The hole's sequence as given, active, at its start.
    void setSequence(const std::string& letters) { kv::test::setHoleSequence(*hole, letters); }

    // Only the first sequenceLength characters count as letters, so anything digSequence holds
    // after them is cut off before a comparison.
    std::string sequence() const { return hole->digSequence.substr(0, static_cast<size_t>(hole->sequenceLength)); }

    SmartPtr<SceneGame> level;
    KavrinHole* hole = nullptr;
};

TEST_F(HoleTest, SequencesWithoutRocks)
{
    // Each artifact closes a segment of dirt letters. Two bronze and one gold at depth 1 give DB,
    // DB and DG. Equal depths, and never bronze and silver together, leave nothing to chance in
    // the expected text. Without artifacts there are no segments, whatever the depth.
    struct Case {
        int bronze, silver, gold, minDepth, maxDepth;
        const char* expected;
    };
    for (const Case& c : {Case{2, 0, 1, 1, 1, "DBDBDG"}, Case{2, 0, 1, 2, 2, "DDBDDBDDG"}, Case{0, 1, 1, 0, 0, "SG"},
                          Case{1, 0, 2, 0, 0, "BGG"}, Case{0, 0, 0, 1, 3, ""}}) {
        SCOPED_TRACE(c.expected);
        level->minExcavationDepth = c.minDepth;
        level->maxExcavationDepth = c.maxDepth;
        hole->generateDigSequence(c.bronze, c.silver, c.gold);
        EXPECT_EQ(sequence(), c.expected);
        EXPECT_EQ(hole->rockCount, 0);
        EXPECT_EQ(hole->stepIndex, 0);
        EXPECT_EQ(hole->holeState, KavrinHole::Active);
    }
}

TEST_F(HoleTest, SequenceDrawsInItsOrder)
{
    level->minExcavationDepth = 1;
    level->maxExcavationDepth = 4;
    level->maxRocksPerHole = 2;
    level->minRocksPerHole = 0;
    // With a maximum above 0 the chance is drawn, and with a minimum of 0 a failed chance means no
    // rock. Exactly one number is therefore used after the letters.
    level->rockChancePerHole = 0.0f; // the chance is drawn, and fails
    for (uint32_t i = 1; i <= 20; ++i) {
        SCOPED_TRACE(i);
        // The product wraps in 32 bits from i = 2 on, which is well defined for an unsigned type.
        // The same seed starts the hole's generator and the replay, so both give the same numbers
        // as long as they are asked in the same order.
        const uint32_t seed = i * 2654435761u;
        random = new QZ2::Random(seed);
        QZ2::Random::instance = random.get();
        std::string back;
        std::string tile;
        // The ground pictures are picked before the sequence is made, and the replay below draws
        // in that order too. Swapping the two calls would shift the numbers that follow.
        hole->pickGroundImages(back, tile);
        hole->generateDigSequence(2, 2, 1);

        // Ground n and m; every length; a letter only while bronze and silver both
        // remain; then the rock chance.
        QZ2::Random replay(seed);
        EXPECT_EQ(back, "HOLES_EGYPT_BACK" + std::to_string(replay.nextInt(1, 4)));
        EXPECT_EQ(tile, "HOLES_EGYPT_TILE" + std::to_string(replay.nextInt(1, 4)));
        std::vector<int> lengths;
        // The upper bound of nextInt is not reached, so this gives 2 to 5: one to four dirt
        // letters and the artifact. The five lengths are drawn before the first letter is chosen,
        // not in turn with the letters.
        for (int k = 0; k < 5; ++k)
            lengths.push_back(replay.nextInt(0, 4) + 2);
        std::string expected;
        int bronze = 2;
        int silver = 2;
        for (int length : lengths) {
            char letter = 'G';
            if (bronze > 0 && silver > 0)
                letter = replay.nextInt(0, 10) < 6 ? 'B' : 'S';
            else if (bronze > 0)
                letter = 'B';
            else if (silver > 0)
                letter = 'S';
            bronze -= letter == 'B' ? 1 : 0;
            silver -= letter == 'S' ? 1 : 0;
            // The artifact is the last letter of its segment, so a length of 3 with bronze adds
            // DDB.
            expected += std::string(static_cast<size_t>(length - 1), 'D') + letter;
        }
        EXPECT_EQ(sequence(), expected);
        replay.nextFloat(0.0f, 1.0f);
        // Both generators give the same next number only if they have been used equally often, so
        // a draw too many or too few in the hole's code shows here even when the sequence matches.
        EXPECT_EQ(random->nextInt(0, 1000000), replay.nextInt(0, 1000000)) << "no other draw";
    }
}

TEST_F(HoleTest, RockDrawsInTheirOrder)
{
    level->minExcavationDepth = 6;
    level->maxExcavationDepth = 14;
    level->minRocksPerHole = 1;
    level->maxRocksPerHole = 3;
    level->rockChancePerHole = 1.0f;
    level->minPicksPerRock = 2;
    level->maxPicksPerRock = 5;
    // A rock leaves no run of one to four dirt letters beside it.
    const auto fits = [](const std::string& letters, int at) {
        // Looks to the left and to the right and stops counting at five. A run of 0 means that the
        // neighbour is outside or is no dirt, and 5 stands for five or more. At place 1 of a long
        // run of dirt the single letter on the left refuses the rock.
        for (const int step : {-1, 1}) {
            int run = 0;
            for (int p = at + step; run < 5 && p >= 0 && p < static_cast<int>(letters.size()) && letters[p] == 'D';
                 p += step)
                ++run;
            if (run != 0 && run != 5)
                return false;
        }
        return true;
    };
    for (uint32_t i = 1; i <= 20; ++i) {
        SCOPED_TRACE(i);
        const uint32_t seed = i * 2654435761u;
        random = new QZ2::Random(seed);
        QZ2::Random::instance = random.get();
        hole->generateDigSequence(0, 0, 2);

        QZ2::Random replay(seed);
        std::string expected;
        for (int k = 0; k < 2; ++k)
            expected += std::string(static_cast<size_t>(replay.nextInt(0, 9) + 6), 'D') + 'G';
        // The chance is 1 here, so the rock is certain, yet the number is still drawn and has to
        // be skipped in the replay.
        replay.nextFloat(0.0f, 1.0f);
        const int rocks = replay.nextInt(1, 4);
        std::string picks;
        for (int r = 0; r < rocks; ++r) {
            int found = -1;
            // A rock gets three tries for each letter of the sequence, 42 for a sequence of 14
            // letters, and a try that misses has used its number too. Rocks placed earlier count
            // as neighbours, because expected already holds their R.
            for (int attempt = 0; attempt < 3 * static_cast<int>(expected.size()) && found < 0; ++attempt) {
                const int at = replay.nextInt(0, static_cast<int>(expected.size()));
                if (expected[static_cast<size_t>(at)] == 'D' && fits(expected, at))
                    found = at;
            }
            // When the tries run out, the remaining rocks are given up, and no pick count is drawn
            // for them.
            if (found < 0)
                break;
            expected[static_cast<size_t>(found)] = 'R';
            // The pick count, 2 to 5, is drawn straight after its rock has found a place and
            // before the next rock looks for one. The counts stand in the order of placing, not in
            // the order of the letters.
            picks += static_cast<char>(replay.nextInt(2, 6));
        }
        EXPECT_EQ(sequence(), expected);
        EXPECT_EQ(hole->rockCount, rocks);
        // Only the counts of placed rocks are compared, since rockPicks goes on after them.
        EXPECT_EQ(hole->rockPicks.substr(0, picks.size()), picks);
        EXPECT_EQ(random->nextInt(0, 1000000), replay.nextInt(0, 1000000)) << "no other draw";
    }
}

TEST_F(HoleTest, MixedBronzeAndSilverKeepTheirCountsAndGoldComesLast)
{
    level->minExcavationDepth = 1;
    level->maxExcavationDepth = 3;
    // The order of bronze and silver is left to chance here, so twenty rounds check what has to
    // hold for any draw: three bronze, two silver and the gold at the end. The last letter is an
    // artifact because dirt only ever comes before one.
    for (int round = 0; round < 20; ++round) {
        hole->generateDigSequence(3, 2, 1);
        const std::string s = sequence();
        std::string artifacts;
        for (char letter : s) {
            if (letter != 'D')
                artifacts.push_back(letter);
        }
        ASSERT_EQ(artifacts.size(), 6u);
        EXPECT_EQ(std::count(artifacts.begin(), artifacts.end(), 'B'), 3);
        EXPECT_EQ(std::count(artifacts.begin(), artifacts.end(), 'S'), 2);
        EXPECT_EQ(artifacts.back(), 'G');
        EXPECT_NE(s.back(), 'D');
    }
}

TEST_F(HoleTest, RockFitsNeedsNoRunOrFiveDirtOnEachSide)
{
    struct Case {
        const char* letters;
        int position;
        bool fits;
    };
    // The rows lie close to the limit on purpose: with the rock on place 5, ten dirt letters leave
    // four after it and fail, while eleven leave five and pass.
    for (const Case& c : {Case{"DDDDDDDDDDDB", 3, false},  // three dirt letters before the start
                          Case{"DDDDDDDDDDB", 5, false},   // four dirt letters before the artifact
                          Case{"BDDDDDDD", 1, true},       // right after an artifact, five or more after
                          Case{"DDDDDDDDDDDB", 5, true},   // five on each side
                          Case{"BDDDB", 2, false},          // runs of one on each side
                          Case{"D", 0, true}}) {            // both neighbours outside
        SCOPED_TRACE(std::string(c.letters) + " at " + std::to_string(c.position));
        setSequence(c.letters);
        EXPECT_EQ(hole->rockFits(c.position), c.fits);
    }
}

TEST_F(HoleTest, RockRules)
{
    // Twelve dirt letters before an artifact give a rock four places: 0, 5, 6 and 11. Elsewhere
    // one side would keep a run of one to four letters.
    level->minExcavationDepth = 12;
    level->maxExcavationDepth = 12;
    level->minPicksPerRock = 2;
    level->maxPicksPerRock = 2;

    // No rock whatever the chance when the maximum is 0.
    level->rockChancePerHole = 1.0f;
    level->maxRocksPerHole = 0;
    hole->generateDigSequence(1, 0, 1);
    EXPECT_EQ(sequence().find('R'), std::string::npos);

    // A minimum of one tries a rock even when the chance fails.
    level->rockChancePerHole = 0.0f;
    level->minRocksPerHole = 1;
    level->maxRocksPerHole = 1;
    hole->generateDigSequence(1, 0, 1);
    EXPECT_EQ(hole->rockCount, 1);
    EXPECT_EQ(std::count(hole->digSequence.begin(), hole->digSequence.end(), 'R'), 1);
    // The picks of the first rock are loaded when the sequence is made, although the hole may
    // still have dirt to dig before it gets there.
    EXPECT_EQ(hole->picksLeft, 2);
    const size_t rock = sequence().find('R');
    ASSERT_NE(rock, std::string::npos);
    EXPECT_TRUE(hole->rockFits(static_cast<int>(rock)));

    // No fitting place: the count stays as drawn, no letter changes, nothing to pick.
    level->minExcavationDepth = 0;
    level->maxExcavationDepth = 0;
    level->minRocksPerHole = 2;
    level->maxRocksPerHole = 2;
    hole->generateDigSequence(2, 0, 1);
    EXPECT_EQ(sequence(), "BBG");
    EXPECT_EQ(hole->rockCount, 2);
    EXPECT_EQ(hole->picksLeft, 0);
    // rockPicks has one character for each counted rock and a zero to end it, so two rocks give
    // three. The expected value is built with a length, because a plain literal would stop at its
    // first zero.
    ASSERT_EQ(hole->rockPicks.size(), 3u);
    EXPECT_EQ(hole->rockPicks, std::string(3, '\0'));
}

TEST_F(HoleTest, PicksAbove127AreClamped)
{
    level->minExcavationDepth = 12;
    level->maxExcavationDepth = 12;
    level->rockChancePerHole = 1.0f;
    level->minRocksPerHole = 1;
    level->maxRocksPerHole = 1;
    // The counts are kept as characters. 127 is the most a signed char holds, and 200 would turn
    // negative there.
    level->minPicksPerRock = 200;
    level->maxPicksPerRock = 200;
    hole->generateDigSequence(1, 0, 0);
    EXPECT_EQ(hole->picksLeft, 127);
}

TEST_F(HoleTest, DepthsOutOfRangeStillGiveOneLetterPerArtifactAndABoundedSegment)
{
    struct Case {
        int minDepth, maxDepth;
        size_t expectedLength; // of one bronze artifact's segment
    };
    const int huge = std::numeric_limits<int>::max();
    // Negative depths count as 0 and leave just the artifact. A maximum below the minimum gives
    // way to the minimum, so 3 and 1 make DDDB. The huge depths stop at 1000 letters, artifact
    // included, where adding one letter to INT_MAX would overflow.
    for (const Case& c : {Case{-5, -5, 1}, Case{-40, -2, 1}, Case{3, 1, 4}, Case{huge - 1, huge, 1000},
                          Case{huge, huge, 1000}}) {
        SCOPED_TRACE(c.minDepth);
        level->minExcavationDepth = c.minDepth;
        level->maxExcavationDepth = c.maxDepth;
        hole->generateDigSequence(1, 0, 0);
        ASSERT_EQ(static_cast<size_t>(hole->sequenceLength), c.expectedLength);
        EXPECT_EQ(sequence(), std::string(c.expectedLength - 1, 'D') + "B");
    }
}

TEST_F(HoleTest, RockCountsOutOfRangeAreBoundByTheSequence)
{
    const int huge = std::numeric_limits<int>::max();
    level->minExcavationDepth = 12;
    level->maxExcavationDepth = 12;
    level->rockChancePerHole = 1.0f;
    level->minPicksPerRock = 1;
    level->maxPicksPerRock = 1;
    // The last pair has its minimum far above its maximum. In each case the count must stay within
    // the 13 letters of the sequence, since rockPicks is sized from it.
    for (const auto& [minRocks, maxRocks] : {std::pair{huge, huge}, std::pair{1, huge}, std::pair{huge - 5, 3}}) {
        SCOPED_TRACE(minRocks);
        level->minRocksPerHole = minRocks;
        level->maxRocksPerHole = maxRocks;
        hole->generateDigSequence(1, 0, 0);
        EXPECT_GE(hole->rockCount, 1);
        EXPECT_LE(hole->rockCount, hole->sequenceLength);
        EXPECT_EQ(hole->rockPicks.size(), static_cast<size_t>(hole->rockCount) + 1);
        // Rocks replace dirt only, so the artifact is still the last letter however many rocks
        // were asked for.
        EXPECT_EQ(hole->layerAt(hole->sequenceLength - 1), 'B');
    }
}

TEST_F(HoleTest, PickStrokesBreakRocksInTurn)
{
    setSequence("RRD");
    // setSequence is given letters only, so the rock data is filled in by hand: one pick for the
    // first rock, two for the second and the closing zero.
    hole->rockCount = 2;
    hole->rockPicks = std::string{'\1', '\2', '\0'};
    hole->rockIndex = 0;
    hole->picksLeft = 1;
    // The only pick of the first rock is used up, so the hole moves on one letter and loads the 2
    // picks of the next rock. That one needs two strokes, and after it the closing zero is loaded
    // as picksLeft.
    hole->pickStroke();
    EXPECT_EQ(hole->stepIndex, 1);
    EXPECT_EQ(hole->rockIndex, 1);
    EXPECT_EQ(hole->picksLeft, 2);
    hole->pickStroke();
    EXPECT_EQ(hole->stepIndex, 1);
    hole->pickStroke();
    EXPECT_EQ(hole->stepIndex, 2);
    EXPECT_EQ(hole->picksLeft, 0);
    EXPECT_TRUE(hole->isDirtLayer());
    // A stroke away from a rock changes nothing.
    hole->pickStroke();
    EXPECT_EQ(hole->stepIndex, 2);
}

TEST_F(HoleTest, ClearDugDirtAndLayersThroughTheMeterDepth)
{
    setSequence("DDDDB");
    ASSERT_NE(hole->meter, nullptr);
    // A letter of dirt is 4 units deep, so 9 means two whole letters, and the layer is looked up
    // two places after stepIndex.
    hole->meter->depth = 9.0f; // two letters and a bit
    EXPECT_EQ(hole->currentLayer(), 'D');
    hole->meter->depth = 16.0f;
    EXPECT_EQ(hole->currentLayer(), 'B');
    EXPECT_TRUE(hole->isAtArtifact());
    EXPECT_EQ(hole->currentRequest(), RequestLucy);
    // Turns the depth into steps: 16 / 4 = 4 letters are added to stepIndex and the depth goes
    // back to 0. The current layer must be the same before and after, or dirt would be counted
    // twice or lost.
    hole->clearDugDirt();
    EXPECT_EQ(hole->stepIndex, 4);
    EXPECT_EQ(hole->meter->depth, 0.0f);
    EXPECT_EQ(hole->currentLayer(), 'B');

    // Past the end the layer is 0, however deep the meter says.
    hole->meter->depth = 400.0f;
    EXPECT_EQ(hole->currentLayer(), 0);
    EXPECT_FALSE(hole->isDirtLayer());
    EXPECT_FALSE(hole->isAtArtifact());
    EXPECT_EQ(hole->layerAt(hole->sequenceLength), 0);
    EXPECT_EQ(hole->layerAt(hole->sequenceLength + 100), 0);
    EXPECT_EQ(hole->layerAt(-1), 0);
}

TEST_F(HoleTest, CompleteStepToFinished)
{
    setSequence("BG");
    hole->completeStep();
    EXPECT_EQ(hole->holeState, KavrinHole::Active);
    EXPECT_EQ(hole->stepsDone, 1);
    EXPECT_EQ(hole->ropesSprite, nullptr);
    // The second step uses up the last letter, and only then is the hole finished, its ropes put
    // up and its balloon and meter hidden.
    hole->completeStep();
    EXPECT_EQ(hole->holeState, KavrinHole::Finished);
    ASSERT_NE(hole->ropesSprite, nullptr);
    QZ2::Sprite* ropes = hole->ropesSprite.get();
    EXPECT_EQ(ropes->parent, hole);
    EXPECT_FALSE(hole->balloon->visible);
    EXPECT_FALSE(hole->meter->visible);
    EXPECT_EQ(hole->holeSprite->frameIndex, hole->holeSprite->getFrameCount() - 1);
    // The look may be refreshed often, so a finished hole has to keep the ropes it has. Comparing
    // the pointers shows that no second sprite was made.
    hole->updateLook();
    EXPECT_EQ(hole->ropesSprite.get(), ropes);
}

TEST_F(HoleTest, RequestsNeedsAndFrames)
{
    setSequence("DRB");
    EXPECT_EQ(hole->currentRequest(), RequestDigger);
    EXPECT_TRUE(hole->needsDigger());
    EXPECT_FALSE(hole->needsPicker());
    hole->stepIndex = 1;
    EXPECT_EQ(hole->currentRequest(), RequestPicker);
    EXPECT_TRUE(hole->needsPicker());
    // A hole being worked on asks for nobody, yet still counts as needing a picker, because that
    // follows from its letter. In the survey state the need is gone too.
    hole->holeState = KavrinHole::Worked;
    EXPECT_EQ(hole->currentRequest(), RequestNothing);
    EXPECT_TRUE(hole->needsPicker());
    hole->holeState = KavrinHole::Survey;
    EXPECT_FALSE(hole->needsPicker());

    std::string upcoming;
    hole->stepIndex = 0;
    EXPECT_EQ(hole->upcomingLayers(upcoming, 1), 2);
    EXPECT_EQ(upcoming, "RB");
    char letter = 0;
    // The search begins after the given place. From 0 it finds the B at 2, but from 2 it does not
    // find that same B again and answers -1.
    EXPECT_EQ(hole->nextArtifactAfter(0, letter), 2);
    EXPECT_EQ(letter, 'B');
    EXPECT_EQ(hole->nextArtifactAfter(2, letter), -1);

    hole->stepsDone = 0;
    EXPECT_EQ(hole->holeFrame(), 0);
    // The frame is not simply the number of steps: two steps give frame 3. More steps than there
    // are pictures stay on the last frame.
    hole->stepsDone = 2;
    EXPECT_EQ(hole->holeFrame(), 3);
    hole->stepsDone = 50;
    EXPECT_EQ(hole->holeFrame(), hole->holeSprite->getFrameCount() - 1);
}

TEST_F(HoleTest, GeometryAndPathBlocks)
{
    EXPECT_FLOAT_EQ(hole->x, 150.0f);
    EXPECT_FLOAT_EQ(hole->y, 160.0f);
    struct Case {
        int kind;
        float x, y;
    };
    // Kinds 0 and 5 share one point, and 9, a kind without a point, gives (0, 0).
    for (const Case& c : {Case{0, 114.0f, 200.0f}, Case{5, 114.0f, 200.0f}, Case{1, 243.0f, 198.0f},
                          Case{2, 178.5f, 174.0f}, Case{3, 178.5f, 160.0f}, Case{4, 158.0f, 235.0f},
                          Case{9, 0.0f, 0.0f}}) {
        SCOPED_TRACE(c.kind);
        const QZ2::Point_t<float> p = hole->getStandPoint(c.kind);
        EXPECT_FLOAT_EQ(p.x, c.x);
        EXPECT_FLOAT_EQ(p.y, c.y);
    }
    // The area begins 10 to the left of and above the hole's position of (150, 160). Its left and
    // top edges belong to it, while x = 270 is already outside.
    EXPECT_TRUE(hole->hitTest(140.0f, 150.0f));
    EXPECT_TRUE(hole->hitTest(269.9f, 219.9f));
    EXPECT_FALSE(hole->hitTest(270.0f, 200.0f));
    EXPECT_FALSE(hole->hitTest(200.0f, 149.9f));

    // The stand areas are disabled blocks of the level's path finder.
    for (int place = 0; place < 2; ++place) {
        ASSERT_GE(hole->standBlocks[place], 0);
        EXPECT_FALSE(level->pathFinder.block(hole->standBlocks[place]).enabled);
    }
    EXPECT_TRUE(level->pathFinder.block(hole->standBlocks[0] - 1).enabled);

    // An inactive hole is hidden, has no blocks and answers no layer.
    KavrinHole* inactive = level->getHole(3, true);
    ASSERT_NE(inactive, nullptr);
    EXPECT_EQ(inactive->holeState, KavrinHole::Inactive);
    EXPECT_FALSE(inactive->visible);
    // -1 marks a stand area that has no block in the path finder, so it must not be used as an
    // index.
    EXPECT_EQ(inactive->standBlocks[0], -1);
    EXPECT_FALSE(inactive->isDirtLayer());
    EXPECT_EQ(inactive->currentRequest(), RequestNothing);
}

TEST_F(HoleTest, SurveyStateAndSurveyed)
{
    setSequence("DB");
    hole->setHoleState(KavrinHole::Survey);
    hole->updateLook();
    EXPECT_EQ(hole->currentRequest(), RequestNothing);
    // The flapping flag is an animation of its own that runs over the following frames. The end of
    // the survey has to drop it even if it is still playing.
    hole->flapSurveyFlag();
    ASSERT_NE(hole->flagAnimation, nullptr);
    frames(*level, 100);
    hole->onSurveyed();
    EXPECT_EQ(hole->holeState, KavrinHole::Active);
    EXPECT_EQ(hole->flagAnimation, nullptr);
    EXPECT_TRUE(hole->meter->visible);
}

} // namespace
