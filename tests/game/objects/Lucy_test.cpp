// The surveyor on her own: her looks and answers, the tools she wants, her
// patience, her place at the tent, her hole's path block, the balloon of her tools
// beside her face and the photograph.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/core/Rand.h"
#include "framework/scene/ModifierDelay.h"
#include "framework/sound/SoundManager.h"
#include "game/common/KVUpgradeHandler.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinReqBalloon.h"
#include "game/objects/KavrinRequest.h"
#include "game/objects/Lucy.h"
#include "game/objects/ModifierLucyTakesPhoto.h"
#include "game/objects/SiteAssets.h"
#include "host/audio/AudioSystem.h"
#include "host/audio/Mixer.h"
#include "tests/game/common/GameCommonSupport.h"
#include "tests/game/objects/SiteTestSupport.h"

namespace {

using QZ2::SmartPtr;

// A level whose tutorial shows the step the test sets and records the steps asked for.
class TutorialLevel : public sitetest::TestLevel {
public:
    using TestLevel::TestLevel;
    int pendingTutorialStep() override { return pending; }
    void showTutorial(int step, bool showIt) override
    {
        // Requests to hide a step leave no trace, so the lists the tests compare hold just the
        // steps that were switched on, in the order asked.
        if (showIt)
            shown.push_back(step);
    }
    // Stays as the test set it: showTutorial records a step but doesn't advance this one, so a
    // test moves the tutorial on by hand.
    int pending = -1;
    std::vector<int> shown;
};

// Gives each test a fresh Lucy in a TutorialLevel, with stand-alone pictures and constants instead
// of the data's. The tests reach into her fields directly, so they can put her in a state without
// playing up to it.
class LucyTest : public sitetest::SiteTest {
public:
    // Creating this type here is what makes the static_cast in tutorialLevel() valid.
    sitetest::TestLevel* createLevel(const QZ2::PropertyNode* node) override { return new TutorialLevel(node); }

    // The order matters: pictures and constants have to exist before Lucy is added, because her
    // position, height and speeds are already settled from them when a test begins. Every picture
    // gets the same 20 x 44 size, so her height is 44 whichever look she has.
    void SetUp() override
    {
        SiteTest::SetUp();
        createUpgradeHandler();
        resources = std::make_unique<sitetest::SiteResources>();
        for (const char* look : {"LUCY_DEFAULT", "LUCY_IDLE_HOLE", "LUCY_WALK_BACK", "LUCY_WALK_FRONT", "LUCY_WALK_SIDE",
                                 "LUCY_ACTIVITY", "LUCY_WIN", "LUCY_LOSE", "LUCY_IDLE", "LUCY_IMPATIENT"})
            resources->picture(look, 20, 44);
        for (const auto& [key, value] : std::vector<std::pair<const char*, int>>{{"LUCY_HOME_X", 100},
                                                                                 {"LUCY_HOME_Y", 330},
                                                                                 {"LUCY_TENT_X", 720},
                                                                                 {"LUCY_TENT_Y", 110},
                                                                                 {"LUCY_WALKSPEED", 90},
                                                                                 {"LUCY_WALK_PIXELS_PER_FRAME", 20},
                                                                                 {"IDLE_FRAMESPEED", 150},
                                                                                 {"TIME_LUCY_IDLE_FRAMESPEED_READ_MAP", 700},
                                                                                 {"TIME_UNTIL_DIGGER_IMPATIENT", 5000},
                                                                                 {"TIME_NOTES", 3000}})
            constants->setInt(key, value);
        lucy = add<Lucy>();
        // The level keeps a plain pointer to her, which TearDown clears before the base class
        // takes the level down.
        level->lucyFigure = lucy;
    }

    void TearDown() override
    {
        level->lucyFigure = nullptr;
        // Passing false lets go of the hole without touching the path finder's blocks. This way it
        // also works for holes that never had a block appended.
        lucy->setCurrentHole(nullptr, false);
        resources.reset();
        releaseUpgradeHandler();
        SiteTest::TearDown();
    }

    TutorialLevel& tutorialLevel() { return static_cast<TutorialLevel&>(*level); }

    // Compares image pointers, not contents. The first check keeps a missing image from passing,
    // since two null pointers would otherwise be equal.
    bool shows(const char* name) const { return lucy->getImage() && lucy->getImage() == siteImage(name); }

    // The upgrade's name comes from its type, so achieve(2, 15) achieves "U2" with effect 15.
    static void achieve(int type, int effect) { kv::test::achieveUpgrade("U" + std::to_string(type), type, effect); }

    kv::test::RenderServices render{true};
    std::unique_ptr<sitetest::SiteResources> resources;
    Lucy* lucy = nullptr;
};

TEST_F(LucyTest, LooksFromTheTable)
{
    struct Case {
        int look;
        const char* image;
    };
    // Several tests rely on these numbers: look 2 is the one at a hole, and 3, 5 and 7 are the
    // walking looks that have a carrying look one number above them.
    const Case cases[] = {{1, "LUCY_DEFAULT"}, {2, "LUCY_IDLE_HOLE"}, {3, "LUCY_WALK_BACK"}, {5, "LUCY_WALK_FRONT"},
                          {7, "LUCY_WALK_SIDE"}, {14, "LUCY_ACTIVITY"}, {17, "LUCY_WIN"},    {18, "LUCY_LOSE"},
                          {19, "LUCY_IDLE"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.look);
        lucy->setLook(c.look);
        EXPECT_TRUE(shows(c.image));
        EXPECT_EQ(lucy->flipFlags & QZ2::GraphicsSettings::FlipHorizontal, 0u);
        // A carrying look has no picture of its own: the last one stays.
        lucy->setLook(c.look + (c.look < 8 && c.look > 2 ? 1 : 0));
        // Looks 3, 5 and 7 were followed by 4, 6 and 8, which must leave the picture alone. For
        // the other looks the sum adds 0, so the same look is simply set twice.
        EXPECT_TRUE(shows(c.image));
    }
    // A negative number means the same look mirrored. The loop ended on look 19, so the side
    // picture seen here can only come from this call.
    lucy->setLook(-7);
    EXPECT_TRUE(shows("LUCY_WALK_SIDE"));
    EXPECT_NE(lucy->flipFlags & QZ2::GraphicsSettings::FlipHorizontal, 0u);
}

TEST_F(LucyTest, SettingsPlaceHerAtTheTent)
{
    // The constants give the top of her place while her own y is at her feet, so the height is
    // added: 110 + 44 = 154 at the tent and 330 + 44 = 374 at home.
    const float height = lucy->getHeight();
    EXPECT_EQ(height, 44.0f);
    EXPECT_EQ(lucy->getX(), 720.0f);
    EXPECT_EQ(lucy->getY(), 110.0f + height);
    EXPECT_EQ(lucy->groundPoint.y, 110.0f + height);
    EXPECT_EQ(lucy->getHomePoint().x, 100.0f);
    EXPECT_EQ(lucy->getHomePoint().y, 330.0f + height);
    EXPECT_EQ(lucy->walkSpeed, 90);
    EXPECT_EQ(lucy->walkPixelsPerFrame, 20);
    EXPECT_EQ(lucy->getActivity(), Lucy::ActivityNone);
    EXPECT_EQ(lucy->crateIndex, -1);
}

TEST_F(LucyTest, AnswersByStateAndActivity)
{
    // Neither answer contains a 9, so an output that getDirection fails to write shows up in the
    // first check.
    int dx = 9;
    int dy = 9;
    lucy->state = KavrinCharacter::StateIdle;
    lucy->getDirection(dx, dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, -1);
    EXPECT_TRUE(lucy->isReady());
    lucy->state = KavrinCharacter::StateWalking;
    lucy->getDirection(dx, dy);
    EXPECT_EQ(dx, -1);
    EXPECT_EQ(dy, 0);
    EXPECT_FALSE(lucy->isReady());

    for (int request = 0; request <= 10; ++request)
        EXPECT_EQ(lucy->matchesItemKind(request, 0), request == RequestLucy) << request;

    // Only while she waits for tools at an active hole does she light up.
    const SmartPtr<QZ2::PropertyNode> node(new QZ2::PropertyNode("HOLE1", "KavrinHole"));
    const SmartPtr<KavrinHole> hole(new KavrinHole(node.get()));
    // She has neither a hole nor the waiting activity yet. The checks below then vary one
    // condition at a time: first the hole's state, then her activity.
    EXPECT_FALSE(lucy->isHoverable());
    lucy->setCurrentHole(hole.get(), false);
    hole->holeState = KavrinHole::Active;
    lucy->activity = Lucy::ActivityWaitingForTools;
    EXPECT_TRUE(lucy->isHoverable());
    EXPECT_TRUE(lucy->glowsOnHover());
    hole->holeState = KavrinHole::Worked;
    EXPECT_FALSE(lucy->isHoverable());
    hole->holeState = KavrinHole::Active;
    lucy->activity = Lucy::ActivityUsingTool;
    EXPECT_FALSE(lucy->glowsOnHover());

    // Her hole is neither queued again nor while it waits in her queue.
    EXPECT_FALSE(lucy->canQueueHole(hole.get()));
    // A hole that isn't hers can be queued, while a plain prop is refused whatever her state.
    auto* other = add<sitetest::HoleProp>();
    auto* notAHole = add<sitetest::Prop>();
    EXPECT_TRUE(lucy->canQueueHole(other));
    EXPECT_FALSE(lucy->canQueueHole(notAHole));
    lucy->addTask(other);
    EXPECT_TRUE(lucy->hasHoleQueued(other));
    EXPECT_FALSE(lucy->canQueueHole(other));
    lucy->taskQueue.clear();
}

TEST_F(LucyTest, WantedToolsNeverTwiceNorTwoBottles)
{
    // Even chances let both outcomes of each draw turn up many times in 300 rounds, which the
    // comparison of whole sets below depends on.
    level->chanceLucyWantsTwoItems = 0.5f;
    level->chanceBottleMultiColor = 0.5f;
    // Indexed by the sprayBottle value: 0 leaves just 4 and 5, 1 adds the plain bottle 6, and 2
    // adds the coloured bottle 7 as well.
    const std::set<int> expected[3] = {{4, 5}, {4, 5, 6}, {4, 5, 6, 7}};
    for (int spray = 0; spray <= 2; ++spray) {
        SCOPED_TRACE(spray);
        level->sprayBottle = spray;
        std::set<int> seen;
        std::set<int> counts;
        for (uint32_t i = 1; i <= 300; ++i) {
            // Seeds spread out: neighbouring seeds start alike.
            random = new QZ2::Random(i * 2654435761u);
            // Her choice draws through the global instance, so it has to be pointed at the new
            // generator each time one is made.
            QZ2::Random::instance = random.get();
            const int count = lucy->chooseWantedRequests();
            EXPECT_EQ(lucy->wantedCount, count);
            counts.insert(count);
            const int a = lucy->wantedRequests[0];
            const int b = lucy->wantedRequests[1];
            seen.insert(a);
            if (count == 2) {
                seen.insert(b);
                EXPECT_NE(a, b);
                // Codes from 6 up are bottles, so 6 with 7 is refused although the two numbers
                // differ.
                EXPECT_FALSE(a >= 6 && b >= 6) << a << " " << b;
            } else {
                // The second place must be reset when one tool is wanted, since an earlier round
                // of this loop may have left a tool there.
                EXPECT_EQ(b, 0);
            }
        }
        // Equality checks both directions: no code outside the set was chosen, and every code in
        // it came up at least once.
        EXPECT_EQ(seen, expected[spray]);
        EXPECT_EQ(counts, (std::set<int>{1, 2}));
    }
}

TEST_F(LucyTest, WantedToolsDrawInTheirOrder)
{
    level->sprayBottle = 2;
    // The two chances differ, so using one in place of the other would break the match with the
    // replay.
    level->chanceLucyWantsTwoItems = 0.7f;
    level->chanceBottleMultiColor = 0.4f;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        random = new QZ2::Random(seed);
        QZ2::Random::instance = random.get();
        lucy->chooseWantedRequests();
        // The same draws again: the count, per place candidates until one fits,
        // and the colour only for a plain bottle.
        QZ2::Random replay(seed);
        const int count = replay.nextFloat(0.0f, 1.0f) < 0.7f ? 2 : 1;
        int chosen[2] = {0, 0};
        for (int place = 0; place < count; ++place) {
            int code = 0;
            do {
                // Candidates for the second place are redrawn until one fits. With 4 chosen first,
                // another 4 is thrown away and a 5 is kept; with 7 chosen first, a 6 is thrown
                // away because both are bottles.
                code = 4 + replay.nextInt(0, 3);
            } while (place == 1 && (code == chosen[0] || (code >= 6 && chosen[0] >= 6)));
            // This draw belongs to the place just filled, so the first tool's colour is settled
            // before the second tool's candidates are drawn. A 6 followed by a draw of 0.3 becomes
            // 7; a 4 or 5 uses no draw here.
            if (code == 6 && replay.nextFloat(0.0f, 1.0f) < 0.4f)
                code = 7;
            chosen[place] = code;
        }
        EXPECT_EQ(lucy->wantedRequests[0], chosen[0]);
        EXPECT_EQ(lucy->wantedRequests[1], chosen[1]);
        // One further number is taken from each generator. They agree when both stand at the same
        // point of the sequence, which catches a surplus or missing draw that the chosen tools
        // alone wouldn't show.
        EXPECT_EQ(random->nextInt(0, 1000000), replay.nextInt(0, 1000000)) << "no other draw";
    }
}

TEST_F(LucyTest, MapReadingDrawsItsWholeChainAtOnce)
{
    constants->setInt("TIME_IDLE_MAP_READ_FRAMERATE", 300);
    constants->setInt("TIME_IDLE_ANIMATION_MIN", 1000);
    constants->setInt("TIME_IDLE_ANIMATION_MAX", 2000);
    lucy->placeAtHome();
    // The two values cover both ways of finding the number of passes: 1 is used as it is, without
    // a draw, and 3 leads to a draw.
    for (const int loops : {1, 3}) {
        for (uint32_t i = 1; i <= 20; ++i) {
            SCOPED_TRACE(std::to_string(loops) + "/" + std::to_string(i));
            constants->setInt("LUCY_IDLE_MAP_READ_NUM_LOOPS", loops);
            random = new QZ2::Random(i * 2654435761u);
            QZ2::Random::instance = random.get();
            lucy->startIdleAnimation();
            // The pauses of the chain, in order: the wait, then two per pass.
            std::vector<int> pauses;
            // Each modifier hangs as the first child of the one before it, so following firstChild
            // visits the chain in running order. Links that aren't delays are skipped. Nothing has
            // been updated yet, so remaining is still the full length drawn for each pause.
            for (QZ2::Modifier* m = lucy->idleModifier->firstChild; m; m = m->firstChild) {
                if (auto* delay = dynamic_cast<QZ2::ModifierDelay*>(m))
                    pauses.push_back(delay->remaining);
            }
            QZ2::Random replay(i * 2654435761u);
            std::vector<int> expected = {replay.nextInt(1000, 2000)};
            // This draw comes after the wait and before the pauses. Two passes, for example, give
            // 1 + 2 * 2 = 5 entries in all.
            const int passes = loops > 1 ? replay.nextInt(1, loops + 1) : loops;
            for (int k = 0; k < 2 * passes; ++k)
                expected.push_back(replay.nextInt(150, 300));
            EXPECT_EQ(pauses, expected);
            EXPECT_EQ(random->nextInt(0, 1000000), replay.nextInt(0, 1000000)) << "no other draw";
        }
    }
    lucy->endIdleModifier();
}

TEST_F(LucyTest, TheTutorialWantsSifterAndBrush)
{
    // Step 9 overrides chance: the pair is fixed even though the level allows all the bottles, and
    // choosing it asks for step 10.
    tutorialLevel().pending = 9;
    level->sprayBottle = 2;
    EXPECT_EQ(lucy->chooseWantedRequests(), 2);
    EXPECT_EQ(lucy->wantedRequests[0], RequestSifter);
    EXPECT_EQ(lucy->wantedRequests[1], RequestBrush);
    EXPECT_EQ(tutorialLevel().shown, std::vector<int>{10});

    // A tool handed over while step 11 waits moves the tutorial on.
    tutorialLevel().pending = 11;
    EXPECT_TRUE(lucy->useTool(RequestSifter));
    // The list has kept the 10 from the choice above; handing over the sifter added just the 12.
    EXPECT_EQ(tutorialLevel().shown, (std::vector<int>{10, 12}));
}

TEST_F(LucyTest, PatienceRunsOnTheLevelClock)
{
    EXPECT_FALSE(lucy->isImpatient()) << "no clock, no impatience";
    level->hasClock = true;
    level->clockElapsed = 2000;
    lucy->markWaitStart();
    EXPECT_EQ(lucy->waitStart, 2000);
    // She has waited 7000 - 2000 = 5000, exactly the limit from the constants. Impatience needs
    // more than the limit, so it starts at 7001.
    level->clockElapsed = 7000;
    EXPECT_FALSE(lucy->isImpatient());
    level->clockElapsed = 7001;
    EXPECT_TRUE(lucy->isImpatient());
    // A limit set on the level takes the place of the constant: the 5001 she has waited is well
    // under 8000, so she is patient again.
    level->timeUntilDiggerImpatient = 8000;
    EXPECT_FALSE(lucy->isImpatient());

    // A tool handed to an impatient Lucy scores with the penalty.
    level->timeUntilDiggerImpatient = 100;
    EXPECT_TRUE(lucy->useTool(RequestBrush));
    // Has to stop the test on failure, because the next lines index the first score.
    ASSERT_EQ(level->scores.size(), 1u);
    EXPECT_EQ(level->scores[0].kind, 4);
    EXPECT_TRUE(level->scores[0].penalty);
}

TEST_F(LucyTest, IdleLooksAndPace)
{
    lucy->setIdleLook(true);
    EXPECT_TRUE(shows("LUCY_IDLE"));
    lucy->setIdleLook(false);
    EXPECT_TRUE(shows("LUCY_DEFAULT"));

    const SmartPtr<QZ2::PropertyNode> node(new QZ2::PropertyNode("HOLE1", "KavrinHole"));
    const SmartPtr<KavrinHole> hole(new KavrinHole(node.get()));
    lucy->setCurrentHole(hole.get(), false);
    lucy->setIdleLook(true);
    EXPECT_TRUE(shows("LUCY_IDLE_HOLE"));
    lucy->setIdleLook(false);
    EXPECT_TRUE(shows("LUCY_IDLE_HOLE")) << "look 2 at a hole";
    level->hasClock = true;
    // 6000 is past the fixture's limit of 5000, so she counts as impatient once her activity is
    // waiting for tools.
    level->clockElapsed = 6000;
    lucy->activity = Lucy::ActivityWaitingForTools;
    EXPECT_FALSE(lucy->usesBlinkAnimation());
    lucy->setIdleLook(false);
    EXPECT_TRUE(shows("LUCY_IMPATIENT")) << "impatience shows even between idle passes";
    lucy->activity = Lucy::ActivityNone;
    EXPECT_FALSE(lucy->usesBlinkAnimation());

    // Away from home her idle frames take IDLE_FRAMESPEED; at home the slower map-reading time
    // applies.
    EXPECT_EQ(lucy->getIdleFrameTime(), 150);
    lucy->placeAtHome();
    EXPECT_EQ(lucy->getIdleFrameTime(), 700);
}

TEST_F(LucyTest, UpgradesOfHerTwoTypes)
{
    EXPECT_EQ(lucy->notesTime(), 3000);
    EXPECT_FLOAT_EQ(lucy->upgradeTimeFactor(), 1.0f);
    EXPECT_EQ(lucy->getUpgradeBonus(), 0);
    // Type 2 feeds the bonus and type 3 the time. The effect of type 3 is the percentage that
    // remains, not the part taken off: 3000 * 40 / 100 = 1200, a factor of 0.4.
    achieve(2, 15);
    EXPECT_EQ(lucy->getUpgradeBonus(), 15);
    achieve(3, 40);
    EXPECT_EQ(lucy->notesTime(), 1200);
    EXPECT_FLOAT_EQ(lucy->upgradeTimeFactor(), 0.4f);
}

TEST_F(LucyTest, HerHoleIsBlockedWhileSheHasIt)
{
    const SmartPtr<QZ2::PropertyNode> node(new QZ2::PropertyNode("HOLE1", "KavrinHole"));
    const SmartPtr<KavrinHole> hole(new KavrinHole(node.get()));
    const SmartPtr<KavrinHole> next(new KavrinHole(node.get()));
    // The holes are built outside the level, so each gets a block of its own by hand, in its first
    // place.
    hole->standBlocks[0] = level->pathFinder.appendBlock(0, 0, 10, 10, false);
    next->standBlocks[0] = level->pathFinder.appendBlock(20, 0, 10, 10, false);
    const auto blocked = [&](const KavrinHole& h) { return level->pathFinder.block(h.standBlocks[0]).enabled; };

    lucy->setCurrentHole(hole.get(), true);
    EXPECT_TRUE(blocked(*hole));
    // Taking a new hole with blocks on does two things in one call: it frees the old hole's block
    // and closes the new one's.
    lucy->setCurrentHole(next.get(), true);
    EXPECT_FALSE(blocked(*hole));
    EXPECT_TRUE(blocked(*next));
    // Without blocks the path finder is left alone.
    lucy->setCurrentHole(nullptr, false);
    // Her hole is gone but its block stays enabled, so a caller that passes false has to deal with
    // the block itself.
    EXPECT_TRUE(blocked(*next));
    EXPECT_EQ(lucy->currentHole, nullptr);
}

TEST_F(LucyTest, TheBalloonOfHerToolsLeavesHerFaceInSight)
{
    // She waits for her tools at her hole's left place, and the balloon that asks for
    // them is drawn over every figure: placed with the data's offsets, it stands beside
    // her face (the middle of the top third of her 64 x 96 figure, her head and the
    // helmet's brim), never on it, with one tool wanted or two.
    const sitetest::Cell figure = sitetest::recipeCell("characters/bosses.pic", "characters/lucy_idle_hole");
    // A picture missing from the recipe must end the test here, since a face of no size couldn't
    // be covered and the checks below would pass emptily.
    ASSERT_GT(figure.width, 0) << "her look at a hole in the figures' recipe";
    // The text in wants is used in messages only, and offset is the stem of two constants,
    // completed with "_X" and "_Y".
    struct Case {
        const char* wants;
        int first;
        int second;
        const char* image;
        const char* picture;
        const char* offset;
    };
    const Case cases[] = {
        {"sifter and brush", RequestSifter, RequestBrush, "REQ_SPEECH_LUCY_2ITEM", "camp/req_speech_lucy_2item",
         "LUCY_REQBALLOON_LARGE"},
        {"the sifter", RequestSifter, RequestNothing, "REQ_SPEECH_LEFT_1P", "camp/req_speech_left_1p",
         "DIGGER_REQBALLOON_LEFT_ONEP"},
    };
    for (const Case& c : cases) {
        const sitetest::Cell cell = sitetest::recipeCell("camp/camp.pic", c.picture);
        ASSERT_GT(cell.width, 0) << c.picture << " in the camp's recipe";
        // The balloon's picture gets the size from the recipe and its offsets come from the tuning
        // data, so the box measured below matches what the data gives, not numbers made up for the
        // test.
        resources->picture(c.image, cell.width, cell.height);
        for (const char* axis : {"_X", "_Y"})
            constants->setInt(std::string(c.offset) + axis, sitetest::tuningInt(std::string(c.offset) + axis));
    }

    // The tutorial's digging hole; the geometry is the hole's own, wherever it lies.
    const SmartPtr<QZ2::PropertyNode> node(new QZ2::PropertyNode("HOLE3", "KavrinHole"));
    const SmartPtr<KavrinHole> hole(new KavrinHole(node.get()));
    hole->setPosition(266, 377);
    const QZ2::Point_t<float> stand = hole->getStandPoint(5);
    lucy->setPosition(stand.x, stand.y);
    lucy->setLook(2);
    // The fixture's picture for this look is 20 x 44, not the figure's real size. That is why only
    // the left and bottom edges of this box are used and the rest is worked out from the recipe's
    // width and height.
    QZ2::BoundingBox drawn = QZ2::BoundingBox::empty();
    lucy->getBounds(drawn, QZ2::Matrix3x3());
    ASSERT_FALSE(drawn.isEmpty());
    // Her picture hangs from her feet at its bottom left; her face at the data's size.
    const float faceLeft = drawn.left + float(figure.width) * 0.2f;
    // For a 64 x 96 figure the face runs from 12.8 to 51.2 right of her left edge, and from 96 up
    // to 64 above her feet.
    const float faceRight = drawn.left + float(figure.width) * 0.8f;
    const float faceTop = drawn.bottom - float(figure.height);
    const float faceBottom = faceTop + float(figure.height) / 3.0f;

    for (const Case& c : cases) {
        const SmartPtr<KavrinReqBalloon> balloon(new KavrinReqBalloon(0, 0, siteImage(c.image)));
        balloon->setPosition(hole->getX(), hole->getY());
        ASSERT_TRUE(balloon->showRequests(c.first, c.second)) << c.wants;
        ASSERT_EQ(balloon->getImage(), siteImage(c.image)) << c.wants;
        QZ2::BoundingBox box = QZ2::BoundingBox::empty();
        balloon->getBounds(box, QZ2::Matrix3x3());
        // Two boxes overlap when each begins before the other ends on both axes. The comparisons
        // are strict, so a balloon that just touches the edge of her face passes.
        const bool covers =
            box.left < faceRight && faceLeft < box.right && box.top < faceBottom && faceTop < box.bottom;
        EXPECT_FALSE(covers) << "she wants " << c.wants << ": the balloon (" << box.left << ", " << box.top << ") - ("
                             << box.right << ", " << box.bottom << ") lies on her face (" << faceLeft << ", "
                             << faceTop << ") - (" << faceRight << ", " << faceBottom << ")";
    }
}

TEST_F(LucyTest, ThePhotographStepsThroughTheCamera)
{
    QZ2::Image* camera = nullptr;
    {
        kv::test::PngSpec spec;
        // Six columns of 20 make one strip, which the resource's columncount splits into frames 0
        // to 5. Each pixel takes four bytes, all set to 255.
        spec.width = 6 * 20;
        spec.height = 44;
        spec.colorType = PNG_COLOR_TYPE_RGBA;
        spec.pixels.assign(size_t(spec.width * spec.height * 4), 255);
        kv::test::writeFile("lucy_camera.png", kv::test::encodePng(spec));
        resources->section->addResource(
            "LUCY_CAMERA",
            new QZ2::ResourceImage(sitetest::SiteResources::node("<Image file=\"lucy_camera.png\" columncount=\"6\"/>").get()));
        camera = siteImage("LUCY_CAMERA");
    }
    ASSERT_NE(camera, nullptr);
    for (const auto& [key, value] : std::vector<std::pair<const char*, int>>{{"TIME_PHOTO_PAUSE_BEFORE_PIC", 100},
                                                                             {"TIME_PHOTO_PAUSE_DURING_PIC", 200},
                                                                             {"TIME_PHOTO_PAUSE_AFTER_PIC", 60},
                                                                             {"TIME_PHOTO_LOWER_CAMERA_FRAMERATE", 40}})
        constants->setInt(key, value);
    // The null output is chosen before the sound manager exists, so the test needs no audio
    // device; the mixer's recording tells what was played.
    kv::audio::selectOutput(kv::audio::Output::Null);
    QZ2::SoundManager::createInstance();
    resources->sound("SOUND_LUCY_PHOTOGRAPHS", 0.5f);
    kv::audio::Mixer* mixer = kv::audio::mixer();
    mixer->startRecording();

    // The modifier takes its durations when it is built, as the check on durations[4] shows, so
    // the constants must be set before this line.
    const SmartPtr<ModifierLucyTakesPhoto> photo(new ModifierLucyTakesPhoto(lucy));
    EXPECT_TRUE(photo->hasOption(QZ2::Modifier::Blocking));
    EXPECT_EQ(photo->durations[4], 40);
    // Frame shown after each 20 ms update, and when the sound has played.
    std::vector<int> framesSeen;
    std::vector<int> soundAt;
    int t = 0;
    // The limit of 2000 ends the loop if the modifier never finishes; the expected run is far
    // shorter.
    while (!photo->isFinished() && t < 2000) {
        photo->update(20);
        t += 20;
        // Only changes are kept, so a frame that stays up over several updates is listed once.
        if (framesSeen.empty() || framesSeen.back() != lucy->getFrameIndex())
            framesSeen.push_back(lucy->getFrameIndex());
        for (const std::string& call : mixer->takeRecording()) {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // test for the prefix "play".
            if (call.rfind("play", 0) == 0)
                soundAt.push_back(t);
        }
    }
    EXPECT_EQ(lucy->getImage(), camera);
    // The three pauses are followed by two steps of 40 for lowering the camera, 440 in all. Every
    // time is a multiple of the 20 ms update, so the sum comes out exactly.
    EXPECT_EQ(t, 100 + 200 + 60 + 40 + 40);
    // The frames don't simply count up: 4 comes before 3 on the way back to 0, and frame 5 isn't
    // shown.
    EXPECT_EQ(framesSeen, (std::vector<int>{0, 1, 2, 4, 3, 0}));
    // One play, at the very end of the first pause.
    EXPECT_EQ(soundAt, std::vector<int>{100});

    QZ2::SoundManager::instance->release();
    // The choice of output is global and outlives the fixture, so the device is selected again
    // here for the tests that run afterwards.
    kv::audio::selectOutput(kv::audio::Output::Device);
}

} // namespace
