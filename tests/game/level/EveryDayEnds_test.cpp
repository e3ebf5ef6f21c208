// Every day ends once its time is up: from each state of the camp the whistle can
// find, the crew goes home and the day reaches its end dialog, with no click at all
// or with the clicks a player makes. Each case rebuilds a camp that was once seen
// to hold its day for good: a worker with an open need sent to a hole after the
// whistle, two workers sent there (the second still on his way when the first is
// let go), Lucy waiting at her hole for a tool nobody brings (with Hannah's hands
// empty, full of things she does not want, or holding her tool), and Hannah on her
// way to a table with two items queued when she is to empty her hands.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CampFixture.h"
#include "CrewTestSupport.h"
#include "HoleTestSupport.h"
#include "framework/core/BasicProperties.h"
#include "game/level/KavrinClock.h"
#include "game/objects/Hannah.h"
#include "game/objects/KVClickHandler.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinItem.h"
#include "game/objects/KavrinReqBalloon.h"
#include "game/objects/KavrinWorker.h"
#include "game/objects/Lucy.h"

namespace {

using QZ2::SmartPtr;

class EveryDayEnds : public kv::test::CampTest {
protected:
    void SetUp() override
    {
        CampTest::SetUp();
        addPictures(kv::test::crewPictures());
        kv::test::setCrewConstants();
        QZ2::BasicProperties& c = *QZ2::BasicProperties::instance;
        for (const auto& [key, value] : std::initializer_list<std::pair<const char*, int>>{
                 {"TIME_SLICE_METER_UPDATE", 100},
                 {"NUM_ARTIFACTS_EGYPT", 30},
                 {"HOLE_ARTIFACT_X", 30},
                 {"HOLE_ARTIFACT_Y", 20},
                 {"TIME_SIFTING_ONEP", 800},
                 {"TIME_BRUSHING_ONEP", 800},
                 {"TIME_BRUSHING_PERFRAME", 100},
                 {"TIME_NOTES", 600},
                 {"TIME_NOTES_FRAME", 100},
                 {"LUCY_ACTIVITY_FRAMESPEED", 80},
                 {"TIME_PHOTO_PAUSE_BEFORE_PIC", 100},
                 {"TIME_PHOTO_PAUSE_DURING_PIC", 100},
                 {"TIME_PHOTO_PAUSE_AFTER_PIC", 100},
                 {"TIME_PHOTO_LOWER_CAMERA_FRAMERATE", 50},
                 {"TIME_PHOTO_ZOOM_UP", 200},
                 {"TIME_ARTIFACT_LID_FRAMERATE", 40},
                 {"TIME_ARTIFACT_TO_CRATE_BRIEF_DELAY", 100},
                 {"TIME_ITEM_ZOOM_TO_BIN", 200},
                 {"TIME_FINISH_UP_NOTASKS_STALL", 100},
                 {"ANIMATION_END_TIME", 100},
                 {"ANIMATION_END_DELAY", 100},
                 {"TIME_WIN_ANIMATION_FRAMERATE", 50},
                 {"TIME_WIN_ANIMATION_PAUSE", 100},
                 {"TIME_LOSE_ANIMATION", 200},
                 {"TIME_WINLOSE_ANIMATION_PAUSE_AT_END", 100},
             })
            c.setInt(key, value);
        c.setFloat("HOLE_ARTIFACT_SCALE", 0.5f);
    }

    void TearDown() override
    {
        level = nullptr;
        CampTest::TearDown();
    }

    // A running day with two diggers walked in to their slots, Lucy and Hannah at
    // home; every hole holds one uncovered bronze artifact until a test digs.
    void startDay()
    {
        level = makeCamp();
        for (int n = 1; n <= 2; ++n)
            kv::test::setHoleSequence(*hole(n), "DB", 1);
        level->recallWorkers(LevelSite::StateCrewWalksIn);
        frames(*level, 3000);
        ASSERT_EQ(level->state, LevelSite::StateDayStartDialog);
        level->closeDialog("DIALOG_STAGESTART");
        level->setState(LevelSite::StatePlaying);
        level->chanceLucyWantsTwoItems = 0.0f;
        // Her patience: long enough for a player's fetch, short enough for a test.
        level->timeUntilDiggerImpatient = 8000;
        lucy()->placeAtHome();
        lucy()->setState(KavrinCharacter::StateIdle);
        standAt(*hannah(), 1);
    }

    KavrinHole* hole(int n) { return level->getHole(n, false); }
    Lucy* lucy() { return level->lucy; }
    Hannah* hannah() { return level->hannah; }
    KavrinItem* tool(const char* name) { return item(*level, "TABLE_HANNAH", name); }
    KavrinItem* food(const char* name) { return item(*level, "TABLE_COOKIE", name); }
    void click(ClickObject* object) { level->clickHandler->handleClick(object); }

    void timeUp() { level->clock->elapsedTime = level->clock->timeLimit; }

    // A new day with Lucy at hole 1's uncovered artifact, waiting for one tool: the
    // tool she wants, or null when she never came to wait.
    KavrinItem* startDayWithLucyWaiting()
    {
        startDay();
        KavrinHole* hers = hole(1);
        hers->revealArtifact();
        hers->artifactPicture = 2;
        level->sendCharacterTo(lucy(), hers);
        if (!runUntil([&] { return lucy()->activity == Lucy::ActivityWaitingForTools; }) || lucy()->wantedCount != 1)
            return nullptr;
        return tool(lucy()->wantedRequests[0] == RequestSifter ? "ITEM_SIFTER" : "ITEM_BRUSH");
    }

    bool runUntil(const std::function<bool()>& done, int limitMs = 20000) { return CampTest::runUntil(*level, done, limitMs); }

    // The day runs on by itself to its end dialog (the card game, which this camp
    // does not build, closed as its dialog would); false when it stalls first.
    bool reachesTheEndDialog(int limitMs = 60000)
    {
        if (!runUntil([&] { return level->state >= LevelSite::StateMiniGame; }, limitMs))
            return false;
        level->onMiniGameClosed();
        return runUntil([&] { return level->state == LevelSite::StateDayEndDialog; }, 5000);
    }

    // Everybody went home on the way: the diggers in the waiting area, Lucy and
    // Hannah at home (a Hannah already resting at home keeps what she holds).
    void expectCrewHome()
    {
        for (KavrinWorker* worker : level->workers) {
            EXPECT_TRUE(worker->isInWaitArea());
            EXPECT_EQ(worker->hole, nullptr);
        }
        EXPECT_TRUE(lucy()->isAtHome());
        EXPECT_EQ(lucy()->currentHole, nullptr);
        EXPECT_TRUE(hannah()->isAtHome());
    }

    SmartPtr<SceneGame> level;
};

// A digger whose need is open when the time runs out walks home with it; sent back
// to a dirt hole after the whistle, it is let go there like any other worker,
// although nobody may bring it food or drink any more.
TEST_F(EveryDayEnds, AWorkerWithAnOpenNeedSentToAHoleAfterTheWhistleComesBack)
{
    struct Case {
        const char* need;
        int request;
        int detail;
    };
    const Case cases[] = {{"food", RequestFood, RequestApple}, {"drink", RequestDrink, RequestCanteen}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.need);
        startDay();
        kv::test::setHoleSequence(*hole(1), "DDDDDDB");
        KavrinWorker* digger = level->workers[0];
        level->setHeldWorker(digger);
        ASSERT_TRUE(level->placeHeldWorkerAtHole(hole(1)));
        digger->pendingRequest = c.request;
        digger->pendingDetail = c.detail;
        digger->needTimer = 1;
        ASSERT_TRUE(runUntil([&] { return digger->activity == KavrinWorker::ActivityAsking; }));
        EXPECT_EQ(digger->requestDetail, c.detail);

        timeUp();
        ASSERT_TRUE(runUntil([&] { return level->state == LevelSite::StateAfterWhistle; }));
        ASSERT_TRUE(digger->isInWaitArea());
        ASSERT_TRUE(digger->hasOpenNeed());
        // The player picks the digger and clicks the dirt hole: the order is taken.
        click(digger);
        click(hole(1));
        ASSERT_EQ(digger->hole.get(), hole(1));

        EXPECT_TRUE(reachesTheEndDialog());
        EXPECT_FALSE(digger->hasOpenNeed());
        expectCrewHome();
    }
}

// Workers without a need sent to a hole after the whistle, one or both, also one
// while the other is still on his way: they are let go there and walk home.
TEST_F(EveryDayEnds, WorkersSentToAHoleAfterTheWhistleComeBack)
{
    struct Case {
        const char* name;
        int sent;
        int framesBetween;
    };
    const Case cases[] = {{"one", 1, 0}, {"both at once", 2, 0}, {"the second on the first's way", 2, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startDay();
        kv::test::setHoleSequence(*hole(1), "DDDDDDB");
        timeUp();
        ASSERT_TRUE(runUntil([&] { return level->state == LevelSite::StateAfterWhistle; }));
        for (int k = 0; k < c.sent; ++k) {
            KavrinWorker* digger = level->workers[k];
            ASSERT_TRUE(digger->isInWaitArea());
            click(digger);
            click(hole(1));
            frames(*level, c.framesBetween * 16);
        }
        // Each walk off the hole is a short route, not one trapped in his own place.
        int longestWalkOff = 0;
        ASSERT_TRUE(runUntil([&] {
            for (KavrinWorker* worker : level->workers)
                if (worker->activity == KavrinWorker::ActivityLeavingHole && worker->state == KavrinCharacter::StateWalking)
                    longestWalkOff = std::max(longestWalkOff, int(worker->legLooks.size()));
            return level->allWorkersWaiting();
        }));
        EXPECT_LT(longestWalkOff, 8);
        EXPECT_TRUE(reachesTheEndDialog());
        expectCrewHome();
    }
}

// Lucy waits at her artifact for a tool when the time runs out. Left alone she
// waits her patience and goes home; the player may still bring her tool, also
// after emptying Hannah's hands at the bin.
TEST_F(EveryDayEnds, LucyWaitingForAToolAtTimeUp)
{
    enum class Hands { Empty, NotWanted, WantedAndApple };
    enum class Clicks { None, BinThenToolThenHole, HerHole };
    struct Case {
        const char* name;
        Hands hands;
        Clicks clicks;
        bool queuedHole;
        int found;
    };
    const Case cases[] = {
        {"nobody holds her tool", Hands::Empty, Clicks::None, false, 0},
        {"another artifact hole waits in her queue", Hands::Empty, Clicks::None, true, 0},
        {"Hannah holds two items she does not want", Hands::NotWanted, Clicks::None, false, 0},
        {"Hannah holds her tool and is never sent", Hands::WantedAndApple, Clicks::None, false, 0},
        {"the bin, then her tool, then her hole", Hands::NotWanted, Clicks::BinThenToolThenHole, false, 1},
        {"one click on her hole while Hannah holds the tool", Hands::WantedAndApple, Clicks::HerHole, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KavrinItem* wanted = startDayWithLucyWaiting();
        KavrinHole* hers = hole(1);
        ASSERT_NE(wanted, nullptr);
        KavrinItem* other = tool(wanted->name == "ITEM_SIFTER" ? "ITEM_BRUSH" : "ITEM_SIFTER");
        if (c.queuedHole) {
            hole(2)->revealArtifact();
            lucy()->addTask(hole(2));
        }
        standAt(*hannah(), 2);
        if (c.hands == Hands::NotWanted)
            hannah()->addCarriedItem(other);
        if (c.hands == Hands::WantedAndApple)
            hannah()->addCarriedItem(wanted);
        if (c.hands != Hands::Empty)
            hannah()->addCarriedItem(food("ITEM_APPLE"));

        timeUp();
        ASSERT_TRUE(runUntil([&] { return level->state == LevelSite::StateAfterWhistle; }));
        if (c.clicks == Clicks::BinThenToolThenHole) {
            click(dynamic_cast<KavrinItem*>(level->findComponent("ITEM_BIN_COOKIE")));
            ASSERT_TRUE(runUntil([&] { return hannah()->getCarriedItemCount() == 0; }));
            click(wanted);
            ASSERT_TRUE(runUntil([&] { return hannah()->isCarrying(wanted); }));
            click(hers);
        }
        if (c.clicks == Clicks::HerHole)
            click(hers);
        if (c.clicks == Clicks::None) {
            // Long after the whistle the player may still bring her tool.
            frames(*level, 5000);
            EXPECT_EQ(lucy()->activity, Lucy::ActivityWaitingForTools);
            EXPECT_EQ(lucy()->currentHole.get(), hers);
        }

        EXPECT_TRUE(reachesTheEndDialog());
        EXPECT_EQ(level->artifactsFoundToday, c.found);
        expectCrewHome();
    }
}

// Lucy waits at her artifact for a tool when the time runs out, and the player keeps
// clicking her hole, her and Hannah. Clicks start no new walk: Hannah goes to the
// hole only with the tool Lucy wants, and Lucy's wait runs on to its end whoever
// clicks. The day reaches its end within her patience and a few seconds' walk.
TEST_F(EveryDayEnds, RepeatedClicksAtLucysHoleAfterTimeUpDoNotHoldTheDay)
{
    struct Case {
        const char* name;
        bool holdsHerTool;
        int found;
    };
    const Case cases[] = {{"Hannah's hands empty", false, 0}, {"Hannah holds her tool", true, 1}};
    // Her patience (8 s), the whistle, the walks home and the found artifacts shown.
    constexpr int kBoundMs = 20000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KavrinItem* wanted = startDayWithLucyWaiting();
        KavrinHole* hers = hole(1);
        ASSERT_NE(wanted, nullptr);
        if (c.holdsHerTool)
            hannah()->addCarriedItem(wanted);

        timeUp();
        int frame = 0;
        int hannahWalksToHer = 0;
        bool wasWalkingThere = false;
        const bool ended = runUntil(
            [&] {
                // A click on each of them about twice a second.
                if (frame++ % 30 == 0) {
                    click(hers);
                    click(hannah());
                    click(lucy());
                }
                const bool walkingThere =
                    hannah()->state == KavrinCharacter::StateWalking && hannah()->currentTarget.get() == hers;
                hannahWalksToHer += walkingThere && !wasWalkingThere ? 1 : 0;
                wasWalkingThere = walkingThere;
                return level->state >= LevelSite::StateMiniGame;
            },
            kBoundMs);
        ASSERT_TRUE(ended) << "the day still waits " << kBoundMs << " ms after the time ran out";
        EXPECT_EQ(hannahWalksToHer, c.holdsHerTool ? 1 : 0);
        EXPECT_EQ(level->artifactsFoundToday, c.found);
        EXPECT_TRUE(reachesTheEndDialog());
        expectCrewHome();
    }
}

// Holes queued for Lucy go with the whistle: she finishes the artifact at hand (its
// tool brought after the time ran out) and goes home, and no hole can be queued for
// her any more, as no hole can be ordered. A queue left to her would start notes,
// tool waits and photographs at hole after hole and hold the day's end for minutes.
TEST_F(EveryDayEnds, LucysQueuedHolesGoWithTheWhistle)
{
    KavrinItem* wanted = startDayWithLucyWaiting();
    ASSERT_NE(wanted, nullptr);
    KavrinHole* hers = hole(1);
    KavrinHole* queued = hole(2);
    queued->revealArtifact();
    queued->artifactPicture = 3;
    ASSERT_TRUE(lucy()->canQueueHole(queued));
    lucy()->addTask(queued);

    timeUp();
    ASSERT_TRUE(runUntil([&] { return level->state == LevelSite::StateAfterWhistle; }));
    EXPECT_TRUE(lucy()->taskQueue.empty());
    EXPECT_FALSE(lucy()->canQueueHole(queued));
    EXPECT_FALSE(queued->balloon && queued->balloon->visible);
    // Hannah brings the tool Lucy waits for.
    click(wanted);
    ASSERT_TRUE(runUntil([&] { return hannah()->isCarrying(wanted); }));
    click(hers);

    bool workedThere = false;
    ASSERT_TRUE(runUntil(
        [&] {
            workedThere = workedThere || lucy()->currentHole.get() == queued;
            return level->state >= LevelSite::StateMiniGame;
        },
        20000));
    EXPECT_FALSE(workedThere);
    EXPECT_EQ(level->artifactsFoundToday, 1);
    EXPECT_TRUE(reachesTheEndDialog());
    expectCrewHome();
}

// After the time is up Lucy's patience ends her wait for tools, not a tool's work: a
// tool handed over late in her wait works to its end, and the artifact it frees goes
// into a crate (the tool's score was paid).
TEST_F(EveryDayEnds, AToolStillAtWorkWhenHerPatienceEndsFreesItsFind)
{
    QZ2::BasicProperties::instance->setInt("TIME_SIFTING_ONEP", 4000);
    QZ2::BasicProperties::instance->setInt("TIME_BRUSHING_ONEP", 4000);
    KavrinItem* wanted = startDayWithLucyWaiting();
    ASSERT_NE(wanted, nullptr);
    KavrinHole* hers = hole(1);
    standAt(*hannah(), 1);
    hannah()->addCarriedItem(wanted);

    timeUp();
    ASSERT_TRUE(runUntil([&] { return level->state == LevelSite::StateAfterWhistle; }));
    // Most of her 8 s patience gone, then the tool comes.
    frames(*level, 6000);
    ASSERT_EQ(lucy()->activity, Lucy::ActivityWaitingForTools);
    click(hers);
    ASSERT_TRUE(runUntil([&] { return hers->holeState == KavrinHole::Worked; }));

    EXPECT_TRUE(reachesTheEndDialog());
    EXPECT_EQ(level->artifactsFoundToday, 1);
    expectCrewHome();
}

// Holes queued for Hannah go with the whistle too, but for Lucy's own hole: with
// the workers called home she would carry an apple from hole to hole for nobody
// and hold the day's end; the tool Lucy waits for still reaches her.
TEST_F(EveryDayEnds, HannahsQueuedHolesGoWithTheWhistleButLucys)
{
    struct Case {
        const char* name;
        bool lucyWaits;
        int found;
    };
    const Case cases[] = {{"an apple for two holes", false, 0}, {"Lucy's tool for her hole and another", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KavrinItem* wanted = c.lucyWaits ? startDayWithLucyWaiting() : nullptr;
        if (!c.lucyWaits)
            startDay();
        ASSERT_EQ(c.lucyWaits, wanted != nullptr);
        kv::test::setHoleSequence(*hole(2), "DDDDDDB");
        level->setHeldWorker(level->workers[0]);
        ASSERT_TRUE(level->placeHeldWorkerAtHole(hole(2)));
        click(c.lucyWaits ? wanted : food("ITEM_APPLE"));
        ASSERT_EQ(hannah()->state, KavrinCharacter::StateWalking);
        click(hole(1));
        click(hole(2));
        ASSERT_TRUE(hannah()->taskQueue.contains(hole(2)));
        ASSERT_EQ(hannah()->taskQueue.contains(hole(1)), c.lucyWaits);

        timeUp();
        ASSERT_TRUE(runUntil([&] { return level->state == LevelSite::StateAfterWhistle; }));
        const std::vector<ClickObject*> kept(hannah()->taskQueue.begin(), hannah()->taskQueue.end());
        EXPECT_EQ(std::count(kept.begin(), kept.end(), hole(1)), c.lucyWaits ? 1 : 0);
        EXPECT_EQ(std::count(kept.begin(), kept.end(), hole(2)), 0);
        bool servedAnother = false;
        ASSERT_TRUE(runUntil([&] {
            servedAnother = servedAnother || (hannah()->servedHole && hannah()->servedHole.get() != lucy()->currentHole.get());
            return level->state >= LevelSite::StateMiniGame;
        }));
        EXPECT_FALSE(servedAnother);
        EXPECT_EQ(level->artifactsFoundToday, c.found);
        EXPECT_TRUE(reachesTheEndDialog());
        expectCrewHome();
    }
}

// Hannah is on her way to the food table with two items queued when the camp is at
// rest and she is to empty her hands: she still reaches home.
TEST_F(EveryDayEnds, HannahWalkingToATableWithTwoItemsQueuedStillGoesHome)
{
    startDay();
    hannah()->walkSpeed = 20;
    timeUp();
    ASSERT_TRUE(runUntil([&] { return level->state == LevelSite::StateTimeUp; }));
    click(food("ITEM_APPLE"));
    click(food("ITEM_APPLE2"));
    ASSERT_EQ(hannah()->state, KavrinCharacter::StateWalking);
    ASSERT_EQ(hannah()->queuedItemCount(), 2);
    ASSERT_TRUE(runUntil([&] { return level->state == LevelSite::StateHannahClearsHands; }));
    ASSERT_EQ(hannah()->state, KavrinCharacter::StateWalking) << "the day's end found her on the way";

    EXPECT_TRUE(reachesTheEndDialog());
    expectCrewHome();
    EXPECT_EQ(hannah()->getCarriedItemCount(), 0);
    EXPECT_TRUE(hannah()->taskQueue.empty());
}

} // namespace

namespace {

// On her way to a worker's hole when the whistle blows, Hannah turns home: its worker
// is called back to wait, so she would stand at an empty hole and keep the day's end
// waiting for her walk back.
TEST_F(EveryDayEnds, HannahOnHerWayToAWorkersHoleTurnsHomeAtTheWhistle)
{
    startDay();
    kv::test::setHoleSequence(*hole(2), "DDDDDDB");
    level->setHeldWorker(level->workers[0]);
    ASSERT_TRUE(level->placeHeldWorkerAtHole(hole(2)));
    click(hole(2));
    ASSERT_EQ(hannah()->state, KavrinCharacter::StateWalking);
    ASSERT_EQ(hannah()->currentTarget.get(), hole(2));
    frames(*level, 200);

    timeUp();
    bool servedIt = false;
    ASSERT_TRUE(runUntil([&] {
        servedIt = servedIt || hannah()->servedHole.get() == hole(2);
        return level->state >= LevelSite::StateFoundArtifacts;
    }));
    EXPECT_FALSE(servedIt);
    EXPECT_EQ(hannah()->currentTarget.get(), nullptr);
    EXPECT_TRUE(reachesTheEndDialog());
    expectCrewHome();
}

} // namespace
