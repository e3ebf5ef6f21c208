// The level's click handler over a running camp of the real characters, holes,
// balloons and items: who is selected, who is sent or queued where, where a held
// worker goes, and which clicks are refused.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "CampFixture.h"
#include "CampPointer.h"
#include "CrewTestSupport.h"
#include "HoleTestSupport.h"
#include "game/level/KavrinClock.h"
#include "game/objects/Gneaugood.h"
#include "game/objects/Hannah.h"
#include "game/objects/KVClickHandler.h"
#include "game/objects/KavrinGenerator.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinItem.h"
#include "game/objects/KavrinReqBalloon.h"
#include "game/objects/KavrinRequest.h"
#include "game/objects/KavrinWorker.h"
#include "game/objects/Lucy.h"
#include "game/objects/SiteAssets.h"
#include "framework/platform/Message.h"
#include "tools/daybot/DayPlayer.h"

namespace {

using QZ2::SmartPtr;

// Declared ahead because the two types need each other: Case stores a function that takes the
// fixture by reference, and the fixture takes Case as its parameter type.
class CampClicks;

// One row of the table. The name also becomes part of the test's name in gtest, so it must be
// unique and hold only letters, digits and underscores.
struct Case {
    const char* name;
    std::function<void(CampClicks&)> run;
};

// Sets up a fresh camp for each row and hands itself to the row's function. The members are public
// because the rows are lambdas outside the class. Some rows call the click handler directly, which
// tests its answer alone; others call startInput and send mouse messages through frames, which
// also covers the picking up and putting down of workers.
class CampClicks : public kv::test::CampTest, public kv::test::CampPointer, public ::testing::WithParamInterface<Case> {
public:
    void SetUp() override
    {
        CampTest::SetUp();
        addPictures(kv::test::crewPictures());
        // Lucy's and Hannah's checks need pictures of their own, since markers() tells them apart
        // by image alone.
        addPictures({{"OBJ_CHECKMARK_LUCY", 1, 6, 6}, {"OBJ_CHECKMARK_HANNAH", 1, 5, 5}, {"HELD_RING", 1, 72, 28}});
        kv::test::setCrewConstants();
        kv::test::CampOptions options;
        options.diggersMale = 4;
        options.holes = 3;
        options.gneaugood = true;
        level = makeCamp(options);
        h1 = level->getHole(1, false);
        h2 = level->getHole(2, false);
        h3 = level->getHole(3, false);
        // The first two holes start with a step that diggers accept. The third starts with the
        // rock, which they refuse, so it serves as the refusing hole in the cases below.
        kv::test::setHoleSequence(*h1, "DDDDB");
        kv::test::setHoleSequence(*h2, "DDDDB");
        kv::test::setHoleSequence(*h3, "RDB");
        // The crew has to walk in before a case starts, because many cases pick diggers up from
        // their waiting places. Reaching the start dialog within 3000 ms is the proof that they
        // arrived; if it fails, the setup stops here.
        level->recallWorkers(LevelSite::StateCrewWalksIn);
        frames(*level, 3000);
        ASSERT_EQ(level->state, LevelSite::StateDayStartDialog);
        level->closeDialog("DIALOG_STAGESTART");
        level->setState(LevelSite::StatePlaying);
        // The thief stays home unless a case brings him out.
        level->gneaugood->stopActions();
        level->gneaugood->activeToday = false;
        lucy = level->lucy;
        hannah = level->hannah;
        ASSERT_NE(level->clickHandler, nullptr);
    }
    // Lucy's hole is cleared first because a case may have pointed it at one of the level's holes
    // by hand. The level is then released while the base fixture is still set up.
    void TearDown() override
    {
        stopInput();
        lucy->currentHole = nullptr;
        level = nullptr;
        CampTest::TearDown();
    }

    KVClickHandler& h() { return *level->clickHandler; }
    void run(int ms) { frames(*level, ms); }
    KavrinWorker* worker(int i) { return level->workers[i]; }
    // Both halves matter: a character can be walking to somewhere else, and a target alone does
    // not show that the walk has begun.
    bool walksTo(KavrinCharacter* who, ClickObject* where)
    {
        return who->state == KavrinCharacter::StateWalking && who->currentTarget.get() == where;
    }
    // The checkmarks on a hole, by picture.
    static int markers(ClickObject* hole, const char* picture)
    {
        // Looks at the hole's direct children only. A child marked obsolete can still be linked in
        // the list, so it is skipped; otherwise a check already taken away would be counted.
        int count = 0;
        for (QZ2::GameNode* n = hole->firstChild; n; n = n->nextSibling) {
            auto* sprite = dynamic_cast<QZ2::Sprite*>(n);
            if (sprite && !n->obsolete && sprite->getImage() == siteImage(picture))
                ++count;
        }
        return count;
    }
    // Gives null when the table is missing, has no child of that name, or the child is not an
    // item.
    KavrinItem* toolItem(const char* name)
    {
        QZ2::Sprite* table = level->findComponent("TABLE_HANNAH");
        return table ? dynamic_cast<KavrinItem*>(table->findChild(name, false)) : nullptr;
    }

    // The plain pointers below borrow objects of this level and are good only as long as it is
    // held.
    SmartPtr<SceneGame> level;
    KavrinHole* h1 = nullptr;
    KavrinHole* h2 = nullptr;
    KavrinHole* h3 = nullptr;
    Lucy* lucy = nullptr;
    Hannah* hannah = nullptr;
};

// A failed ASSERT inside a row returns from that row's lambda only, which is enough here because
// nothing follows the call.
TEST_P(CampClicks, Case) { GetParam().run(*this); }

const Case cases[] = {
    {"AHoleWithLucySelectedSendsHannah",
     [](CampClicks& t) {
         // The handler has to change the selection itself: a digging hole is Hannah's work, even
         // when Lucy was the one selected.
         t.h().selectedCharacter = t.lucy;
         EXPECT_TRUE(t.h().handleClick(t.h1));
         EXPECT_EQ(t.h().selectedCharacter, t.hannah);
         EXPECT_TRUE(t.walksTo(t.hannah, t.h1));
         EXPECT_EQ(CampClicks::markers(t.h1, "OBJ_CHECKMARK_HANNAH"), 1);
     }},
    {"HannahsCheckJoinsLucysOnceAFindShows",
     [](CampClicks& t) {
         QZ2::BasicProperties& k = *QZ2::BasicProperties::instance;
         // The two places are set to clearly different points, so the check's position tells which
         // pair was used: (17, 12) before the find shows and (95, 28) after.
         k.setInt("CHECKMARK_HANNAH_HOLE_X", 17);
         k.setInt("CHECKMARK_HANNAH_HOLE_Y", 12);
         k.setInt("CHECKMARK_HANNAH_FIND_X", 95);
         k.setInt("CHECKMARK_HANNAH_FIND_Y", 28);
         // Without a live check the answer is (-1, -1), which matches neither place, so the
         // comparison fails with a readable value.
         const auto where = [&t]() -> std::pair<float, float> {
             for (QZ2::GameNode* n = t.h1->firstChild; n; n = n->nextSibling)
                 if (auto* sprite = dynamic_cast<QZ2::Sprite*>(n);
                     sprite && !n->obsolete && sprite->getImage() == siteImage("OBJ_CHECKMARK_HANNAH"))
                     return {sprite->getX(), sprite->getY()};
             return {-1.0f, -1.0f};
         };
         t.h().selectedCharacter = t.hannah;
         EXPECT_TRUE(t.h().handleClick(t.h1));
         EXPECT_EQ(where(), std::make_pair(17.0f, 12.0f)) << "a worker's need: on the rim between the places";
         t.h1->revealArtifact();
         EXPECT_EQ(where(), std::make_pair(95.0f, 28.0f)) << "beside the find, under Lucy's";
     }},
    {"ABalloonStandsForItsHole",
     [](CampClicks& t) {
         EXPECT_TRUE(t.h().handleClick(t.h2->balloon.get()));
         EXPECT_TRUE(t.walksTo(t.hannah, t.h2));
     }},
    {"AHoleToSurveyCallsLucy",
     [](CampClicks& t) {
         // The state is written straight to the hole, so no digging is needed to reach the survey.
         // Nobody is selected beforehand; the hole's need alone decides that Lucy goes.
         t.h3->holeState = KavrinHole::Survey;
         EXPECT_TRUE(t.h().handleClick(t.h3));
         EXPECT_EQ(t.h().selectedCharacter, t.lucy);
         EXPECT_TRUE(t.walksTo(t.lucy, t.h3));
         EXPECT_EQ(CampClicks::markers(t.h3, "OBJ_CHECKMARK_LUCY"), 1);
     }},
    {"WhileHannahWalksASecondHoleIsQueued",
     [](CampClicks& t) {
         EXPECT_TRUE(t.h().handleClick(t.h1));
         EXPECT_TRUE(t.h().handleClick(t.h2));
         EXPECT_TRUE(t.walksTo(t.hannah, t.h1));
         // The first hole is Hannah's current target and is not in the queue, so two clicks leave
         // one entry, the second hole. Both holes carry a check all the same.
         ASSERT_EQ(t.hannah->taskQueue.size(), 1);
         EXPECT_EQ(t.hannah->taskQueue[0], t.h2);
         EXPECT_EQ(CampClicks::markers(t.h1, "OBJ_CHECKMARK_HANNAH"), 1);
         EXPECT_EQ(CampClicks::markers(t.h2, "OBJ_CHECKMARK_HANNAH"), 1);
         // The repeated click still counts as handled, but adds no second entry.
         EXPECT_TRUE(t.h().handleClick(t.h2)) << "queued once";
         EXPECT_EQ(t.hannah->taskQueue.size(), 1);
     }},
    {"AfterTimeUpHannahOnlyGoesToLucysHole",
     [](CampClicks& t) {
         // Setting the elapsed time equal to the limit makes the time up at once, without running
         // the day.
         t.level->clock->elapsedTime = t.level->clock->timeLimit;
         // Lucy is put at the hole by pointer alone, with a single wish in slot 0 and a count of 1
         // to match. TearDown clears the pointer again.
         t.lucy->currentHole = t.h2;
         t.lucy->wantedRequests[0] = RequestSifter;
         t.lucy->wantedCount = 1;
         t.h().selectedCharacter = t.hannah;
         // With nothing Lucy wants Hannah goes nowhere, not even to Lucy.
         EXPECT_TRUE(t.h().handleClick(t.h2));
         EXPECT_TRUE(t.h().handleClick(t.lucy));
         EXPECT_NE(t.hannah->state, KavrinCharacter::StateWalking);
         // With her tool: only to Lucy's hole.
         t.hannah->addCarriedItem(t.toolItem("ITEM_SIFTER"));
         // The tool in her hands does not open other holes: this click is answered true yet sends
         // her nowhere, so the answer alone cannot show the refusal.
         EXPECT_TRUE(t.h().handleClick(t.h1));
         EXPECT_NE(t.hannah->state, KavrinCharacter::StateWalking);
         EXPECT_TRUE(t.h().handleClick(t.h2));
         EXPECT_TRUE(t.walksTo(t.hannah, t.h2));
     }},
    {"NoClickOutsideStatesSevenToTen",
     [](CampClicks& t) {
         for (int state : {LevelSite::StateDayStartDialog, LevelSite::StateHannahClearsHands}) {
             // Written to the field and not through setState, so only the state seen by the
             // handler changes.
             t.level->state = state;
             EXPECT_FALSE(t.h().handleClick(t.h1)) << state;
         }
         EXPECT_NE(t.hannah->state, KavrinCharacter::StateWalking);
     }},
    {"AHeldWorkerGoesToTheHoleMeantOrBack",
     [](CampClicks& t) {
         // Puts one worker in the hand and clicks once. The hand must be empty afterwards whatever
         // was clicked; the expected answer is true except where a hole refuses the worker.
         const auto drop = [&t](KavrinWorker* held, ClickObject* clicked, bool used = true) {
             SCOPED_TRACE(clicked->name);
             t.level->setHeldWorker(held);
             EXPECT_EQ(t.h().handleClick(clicked), used);
             EXPECT_EQ(t.level->heldWorker, nullptr);
         };
         drop(t.worker(0), t.h1);
         EXPECT_EQ(t.worker(0)->hole.get(), t.h1);
         drop(t.worker(1), t.h2->balloon.get());
         EXPECT_EQ(t.worker(1)->hole.get(), t.h2);
         // Relies on the first drop: worker 0 already belongs to the first hole, so clicking him
         // leads there, and worker 2 gets the place with index 1.
         drop(t.worker(2), t.worker(0)); // a worker at a hole stands for it
         EXPECT_EQ(t.worker(2)->hole.get(), t.h1);
         EXPECT_EQ(t.h1->workerPlaces[1].get(), t.worker(2));
         drop(t.worker(3), t.level->cook); // anything else: back to its slot
         EXPECT_EQ(t.worker(3)->hole.get(), nullptr);
         EXPECT_TRUE(t.worker(3)->isInWaitArea());
         EXPECT_NE(t.hannah->state, KavrinCharacter::StateWalking) << "nobody was ordered";
         drop(t.worker(3), t.h3, false); // the rock refuses a digger
         EXPECT_TRUE(t.worker(3)->isInWaitArea());
         // Workers 0, 1 and 2 were placed, which matches the 3; the two drops that sent worker 3
         // back add nothing.
         EXPECT_EQ(t.level->funds, 3);
     }},
    {"AClickOnAWaitingWorkerHoldsItUntilAClickOnAHole",
     [](CampClicks& t) {
         t.startInput(*t.level);
         // Carries one worker from his slot to a hole with two clicks. With oneFrame set, press
         // and release arrive together, and the release of the first click must not put him down
         // again.
         const auto place = [&t](KavrinWorker* w, KavrinHole* hole, bool oneFrame) {
             SCOPED_TRACE(oneFrame ? "press and release in one frame" : "a frame each");
             ASSERT_TRUE(w->isAtHome());
             t.click(kv::daybot::centreOf(w), oneFrame);
             ASSERT_EQ(t.level->heldWorker, w) << "held after its own click";
             const QZ2::PointF at = kv::daybot::holePoint(hole);
             // Stops short of the hole's point so that following the mouse shows apart from being
             // placed. He is centred on the pointer: with the hole at x 300 the pointer is at 280,
             // and a worker 68 wide would stand at 280 - 34 = 246.
             t.moveTo({at.x - 20, at.y - 10});
             EXPECT_EQ(w->getX(), at.x - 20 - w->getWidth() * 0.5f) << "it follows the mouse";
             t.click(at, oneFrame);
             EXPECT_EQ(t.level->heldWorker, nullptr);
             EXPECT_EQ(w->hole.get(), hole);
         };
         place(t.worker(0), t.h1, true);
         place(t.worker(1), t.h2, false);
         EXPECT_NE(t.hannah->state, KavrinCharacter::StateWalking) << "nobody else was ordered";
     }},
    {"AWorkerOnHisWayToAHoleHoldsThatPlaceOnly",
     [](CampClicks& t) {
         KavrinWorker* w = t.worker(0);
         EXPECT_FALSE(t.h().handleClick(w));
         ASSERT_TRUE(t.h().handleClick(t.h1));
         ASSERT_EQ(w->activity, KavrinWorker::ActivityWalkingToHole);
         // No frame has run since the order, so he is still at his slot although he already
         // belongs to a hole. Position alone therefore cannot decide whether he may be picked up.
         ASSERT_TRUE(w->isAtHome()) << "still on the wait line, where a press picks waiting workers up";
         t.startInput(*t.level);
         t.click(kv::daybot::centreOf(w));
         EXPECT_EQ(t.level->heldWorker, nullptr) << "a worker sent to a hole is no longer waiting";
         t.click(kv::daybot::holePoint(t.h2));
         // Counts his places at one hole, from 0 to 2, so a double booking shows up as well as a
         // missing one.
         const auto places = [w](KavrinHole* hole) {
             return int(hole->workerPlaces[0].get() == w) + int(hole->workerPlaces[1].get() == w);
         };
         EXPECT_EQ(places(t.h1), 1);
         EXPECT_EQ(places(t.h2), 0);
         EXPECT_EQ(t.h2->workerCount(), 0);
         EXPECT_EQ(w->hole.get(), t.h1);
         // Steps in 16 ms frames until he arrives. The 3000 ms limit keeps a walk that never ends
         // from hanging the test; the check on digging then fails instead.
         for (int ms = 0; ms < 3000 && w->state == KavrinCharacter::StateWalking; ms += 16)
             t.run(16);
         EXPECT_EQ(w->activity, KavrinWorker::ActivityDigging) << "he goes on to the first hole";
         EXPECT_EQ(places(t.h1), 1);
         EXPECT_EQ(places(t.h2), 0);
     }},
    {"AHeldWorkerClickedElsewhereOrOnAHoleThatRefusesItGoesBack",
     [](CampClicks& t) {
         t.startInput(*t.level);
         KavrinWorker* w = t.worker(2);
         const QZ2::PointF home = kv::daybot::centreOf(w);
         const float slotX = w->getX();
         // The same worker goes through both rounds, and his home point is taken only once. The
         // second pick-up thus works only if the first refusal put him back in his own slot.
         for (const QZ2::PointF& elsewhere : {kv::daybot::holePoint(t.h3), QZ2::PointF{700, 300}}) {
             t.click(home);
             ASSERT_EQ(t.level->heldWorker, w);
             t.click(elsewhere); // the rock refuses a digger; open ground takes nobody
             EXPECT_EQ(t.level->heldWorker, nullptr);
             EXPECT_EQ(w->hole.get(), nullptr);
             EXPECT_EQ(w->getX(), slotX);
             EXPECT_TRUE(w->isInWaitArea());
         }
         EXPECT_NE(t.hannah->state, KavrinCharacter::StateWalking) << "the click was not an order";
     }},
    {"AWorkerDraggedOntoAHoleIsPlaced",
     [](CampClicks& t) {
         t.startInput(*t.level);
         KavrinWorker* w = t.worker(3);
         const QZ2::PointF from = kv::daybot::centreOf(w);
         const QZ2::PointF to = kv::daybot::holePoint(t.h1);
         // The move comes before the press so that the pointer is already over him. No release
         // follows until he is over the hole, so here it is the release that places him, not a
         // second click.
         t.queue(from.x, from.y, QZ2::MessageType::MouseMove);
         t.queue(from.x, from.y, QZ2::MessageType::LeftDown);
         t.frame();
         t.moveTo(to);
         t.queue(to.x, to.y, QZ2::MessageType::LeftUp);
         t.frame();
         EXPECT_EQ(t.level->heldWorker, nullptr);
         EXPECT_EQ(w->hole.get(), t.h1);
     }},
    {"AHeldWorkerStandsOnARingUntilHeIsPutDown",
     [](CampClicks& t) {
         t.startInput(*t.level);
         // Looks the ring up anew at every call, because it exists only while somebody is held and
         // an older pointer could outlive it.
         const auto mark = [&t] { return dynamic_cast<QZ2::Sprite*>(t.level->findChild("HELD_MARK", true)); };
         ASSERT_EQ(mark(), nullptr) << "nobody held yet";
         // Taken by the first hole; refused by the rock.
         for (const auto& [w, hole] : {std::pair{t.worker(0), t.h1}, std::pair{t.worker(1), t.h3}}) {
             SCOPED_TRACE(hole->name);
             t.click(kv::daybot::centreOf(w));
             ASSERT_EQ(t.level->heldWorker, w);
             const QZ2::PointF at = kv::daybot::holePoint(hole);
             t.moveTo({at.x - 30, at.y - 40});
             t.run(16);
             QZ2::Sprite* ring = mark();
             ASSERT_NE(ring, nullptr) << "a ring while he is held";
             EXPECT_TRUE(ring->visible);
             EXPECT_EQ(QZ2::GameNode::getPreviousSibling(w), ring) << "drawn right under him";
             // Compares centres, so the ring's own size drops out. For a ring 72 by 28 its corner
             // lies about 2 left of the worker's position (34 - 36) and 14 above it.
             const QZ2::PointF middle{ring->getX() + ring->getWidth() / 2, ring->getY() + ring->getHeight() / 2};
             EXPECT_NEAR(middle.x, w->getX() + 34, 1) << "under his feet, where he follows the mouse";
             EXPECT_NEAR(middle.y, w->getY(), 1);
             t.click(at);
             t.run(16);
             EXPECT_EQ(t.level->heldWorker, nullptr);
             EXPECT_EQ(mark(), nullptr) << "gone once he is put down";
         }
         EXPECT_EQ(t.worker(0)->hole.get(), t.h1);
         EXPECT_TRUE(t.worker(1)->isInWaitArea());
     }},
    {"AnItemQueuesItselfForItsCarrier",
     [](CampClicks& t) {
         KavrinItem* sifter = t.toolItem("ITEM_SIFTER");
         ASSERT_NE(sifter, nullptr);
         EXPECT_FALSE(t.h().handleClick(sifter)) << "not shown yet";
         sifter->setVisible(true);
         // Queued, not yet picked up: the item answers false.
         EXPECT_FALSE(t.h().handleClick(sifter));
         EXPECT_EQ(t.h().selectedCharacter, t.hannah);
         EXPECT_TRUE(t.hannah->taskQueue.contains(sifter));
         EXPECT_EQ(t.hannah->state, KavrinCharacter::StateWalking) << "off to the tool table";
     }},
    {"AWaitingWorkerIsSelectedAndSentIfTheHoleTakesIt",
     [](CampClicks& t) {
         KavrinWorker* w = t.worker(0);
         // A digger is selected by its click, which then counts as refused.
         EXPECT_FALSE(t.h().handleClick(w));
         EXPECT_EQ(t.h().selectedCharacter, w);
         // A selected digger refused by the rock still gives true, whereas a held one dropped
         // there gives false. He stays selected, so the next click on a hole sends him.
         EXPECT_TRUE(t.h().handleClick(t.h3));
         EXPECT_EQ(w->hole.get(), nullptr) << "a rock is no digger's work";
         EXPECT_NE(w->state, KavrinCharacter::StateWalking);
         EXPECT_TRUE(t.h().handleClick(t.h1));
         EXPECT_EQ(w->hole.get(), t.h1);
         EXPECT_EQ(w->activity, KavrinWorker::ActivityWalkingToHole);
         EXPECT_EQ(w->state, KavrinCharacter::StateWalking);
         EXPECT_EQ(CampClicks::markers(t.h1, "OBJ_CHECKMARK_HANNAH"), 0) << "markers are the bosses'";
         for (int ms = 0; ms < 3000 && w->state == KavrinCharacter::StateWalking; ms += 16)
             t.run(16);
         EXPECT_EQ(w->activity, KavrinWorker::ActivityDigging);
         EXPECT_EQ(t.level->funds, 1);
     }},
    {"AWorkerAtAHoleStandsForIt",
     [](CampClicks& t) {
         // Places him through the level and not by a click, so the handler's selection is
         // untouched before the click under test.
         t.level->setHeldWorker(t.worker(0));
         ASSERT_TRUE(t.level->placeHeldWorkerAtHole(t.h2));
         t.h().selectedCharacter = t.hannah;
         EXPECT_TRUE(t.h().handleClick(t.worker(0)));
         EXPECT_EQ(t.h().selectedCharacter, t.hannah) << "a busy worker is not selected";
         EXPECT_TRUE(t.walksTo(t.hannah, t.h2));
     }},
    {"TheSelectedDiggerClickedAgainAndBossesAreRefused",
     [](CampClicks& t) {
         EXPECT_FALSE(t.h().handleClick(t.worker(1)));
         EXPECT_EQ(t.h().selectedCharacter, t.worker(1));
         EXPECT_FALSE(t.h().handleClick(t.worker(1)));
         EXPECT_EQ(t.h().selectedCharacter, t.worker(1));
         // Clicking a boss does not take the selection over from a digger.
         EXPECT_FALSE(t.h().handleClick(t.hannah));
         EXPECT_EQ(t.h().selectedCharacter, t.worker(1)) << "a worker's selection stays";
     }},
    {"TheThiefIsStunnedAndTheSelectionStays",
     [](CampClicks& t) {
         Gneaugood& thief = *t.level->gneaugood;
         // Undoes the setup that keeps him at home, then gives him a place, makes him visible and
         // puts him between deeds, so that the click finds him ready to be stunned.
         thief.activeToday = true;
         thief.setPosition(400.0f, 300.0f);
         thief.setVisible(true);
         thief.behaviour = Gneaugood::BetweenDeeds;
         t.h().selectedCharacter = t.lucy;
         EXPECT_TRUE(t.h().handleClick(&thief));
         EXPECT_EQ(thief.behaviour, Gneaugood::Stunned);
         EXPECT_EQ(thief.clicksThisTrip, 1);
         EXPECT_EQ(t.h().selectedCharacter, t.lucy);
         EXPECT_FALSE(thief.isStunnable()) << "not again while stunned";
     }},
    {"AThiefOutOfSightTakesNoClickOrPress",
     [](CampClicks& t) {
         // Gone between two deeds, he still stands where the last one was: over a
         // hole, then over a waiting worker. Clicks there are the player's orders.
         Gneaugood& thief = *t.level->gneaugood;
         thief.activeToday = true;
         thief.behaviour = Gneaugood::BetweenDeeds;
         // Places him so that the point lies 10 right of and 20 above his position: for (300, 200)
         // he stands at (290, 220). The hit test while he is visible proves the overlap, so the
         // later clicks pass him by because he is hidden and not because he is elsewhere.
         const auto hideOver = [&thief](QZ2::PointF at) {
             thief.setVisible(true);
             thief.setPosition(at.x - 10.0f, at.y + 20.0f);
             ASSERT_TRUE(thief.hitTest(at.x, at.y)) << "seen, he would be under the pointer";
             thief.setVisible(false);
         };
         t.startInput(*t.level);
         const QZ2::PointF hole = kv::daybot::holePoint(t.h1);
         hideOver(hole);
         t.click(hole);
         EXPECT_TRUE(t.walksTo(t.hannah, t.h1)) << "the hole took the click";

         KavrinWorker* w = t.worker(2);
         const QZ2::PointF home = kv::daybot::centreOf(w);
         hideOver(home);
         t.click(home);
         EXPECT_EQ(t.level->heldWorker, w) << "the press picked the worker up";
         // Covers both clicks, the one over the hole and the one over the worker.
         EXPECT_EQ(thief.clicksThisTrip, 0);
     }},
};

// Names each test after its row instead of its index, so a failure or a filter points at the case
// itself.
INSTANTIATE_TEST_SUITE_P(Table, CampClicks, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
