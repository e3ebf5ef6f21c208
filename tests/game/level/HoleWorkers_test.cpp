// The workers and requests of a dig hole on a working camp: which workers a hole
// takes, how they leave, what its balloon asks for, and what Lucy and carried items
// can do there.
#include <gtest/gtest.h>

#include <string>

#include "CampFixture.h"
#include "HoleTestSupport.h"
#include "framework/core/PropertyValue.h"
#include "framework/scene/Sprite.h"
#include "game/objects/Gneaugood.h"
#include "game/objects/KavrinDigger.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinItem.h"
#include "game/objects/KavrinPicker.h"
#include "game/objects/KavrinReqBalloon.h"
#include "game/objects/Lucy.h"

namespace {

using kv::test::CampOptions;
using QZ2::SmartPtr;

using TestDigger = kv::test::WillingDigger;
using TestPicker = kv::test::WillingPicker;

// Puts hired workers into one hole, takes them out again, and checks what follows: places and
// their stand blocks, the hole's state, the artifact and the balloon. The workers' readiness is a
// flag of the test, and states, activities and requests are written straight into the objects, so
// a rule can be tried without playing up to it. The tests that look at the balloon call
// refreshRequest after such a change, because plain assignments do not redraw it. Links made by
// hand to Lucy or the thief are undone before the test ends.
class HoleWorkers : public kv::test::CampTest {
protected:
    void SetUp() override
    {
        CampTest::SetUp();
        CampOptions options;
        // The thief is asked for because one test points his targetHole at this hole.
        options.gneaugood = true;
        level = makeCamp(options);
        hole = level->getHole(1, false);
        ASSERT_NE(hole, nullptr);
        // Leaves the hole active at step 0, a D layer. Step 4 is the B, so a test moves to the
        // artifact by setting stepIndex to 4.
        setSequence("DDDDB");
    }

    void TearDown() override
    {
        hole = nullptr;
        level = nullptr;
        CampTest::TearDown();
    }

    void setSequence(const std::string& letters) { kv::test::setHoleSequence(*hole, letters); }

    template <class Worker>
    Worker* hire()
    {
        // The level's crew holds the worker; the pointer handed back is for use only and must not
        // be deleted by the test.
        return kv::test::hireWorker<Worker>(*level);
    }

    // Each place has its own path finder block, reached through the index kept in standBlocks; it
    // is enabled while a worker holds the place.
    bool standBlockOn(int place) const { return level->pathFinder.block(hole->standBlocks[place]).enabled; }

    SmartPtr<SceneGame> level;
    KavrinHole* hole = nullptr;
};

} // namespace

namespace {

TEST_F(HoleWorkers, TwoOfAKindAtAHoleTheyCanWorkAt)
{
    TestDigger* digger = hire<TestDigger>();
    TestDigger* second = hire<TestDigger>();
    TestDigger* third = hire<TestDigger>();
    TestPicker* picker = hire<TestPicker>();

    // acceptsWorker has to consult canWorkAt, which returns this flag. An empty hole alone is not
    // enough.
    digger->willing = false;
    EXPECT_FALSE(hole->acceptsWorker(digger)) << "no work for it here";
    digger->willing = true;
    EXPECT_TRUE(hole->acceptsWorker(digger));
    EXPECT_FALSE(hole->acceptsWorker(nullptr));

    hole->addWorker(picker);
    EXPECT_FALSE(hole->acceptsWorker(digger)) << "a digger does not join a picker";
    hole->removeWorker(picker);

    hole->addWorker(digger);
    EXPECT_TRUE(hole->acceptsWorker(second));
    EXPECT_FALSE(hole->acceptsWorker(picker));
    hole->addWorker(second);
    EXPECT_FALSE(hole->acceptsWorker(third)) << "two places only";
    // Adding to a full hole is ignored: nobody is pushed out, and the third worker gets no link to
    // the hole.
    hole->addWorker(third);
    EXPECT_EQ(hole->workerCount(), 2);
    EXPECT_EQ(third->hole, nullptr);
    // -1 means that no place is free, so the result must be checked before it is used as an index.
    EXPECT_EQ(hole->freeWorkerPlace(), -1);
}

TEST_F(HoleWorkers, PlacesBlocksAndPartners)
{
    TestDigger* left = hire<TestDigger>();
    TestDigger* right = hire<TestDigger>();
    TestDigger* stranger = hire<TestDigger>();
    EXPECT_FALSE(standBlockOn(0));
    EXPECT_FALSE(standBlockOn(1));

    hole->addWorker(left);
    EXPECT_EQ(hole->workerPlaces[0].get(), left);
    EXPECT_EQ(left->hole.get(), hole);
    EXPECT_TRUE(standBlockOn(0));
    EXPECT_FALSE(standBlockOn(1));
    EXPECT_EQ(hole->freeWorkerPlace(), 1);
    // A lone worker has no partner. Further down, a worker who is not at the hole gets null as
    // well, rather than one of the two who are.
    EXPECT_EQ(hole->otherWorker(left), nullptr);

    hole->addWorker(right);
    EXPECT_TRUE(standBlockOn(1));
    EXPECT_EQ(hole->otherWorker(left), right);
    EXPECT_EQ(hole->otherWorker(right), left);
    EXPECT_EQ(hole->otherWorker(stranger), nullptr);
    EXPECT_FALSE(hole->isMirroredPlace(left));
    // Place 1 is the mirrored one, but only once its worker stands there.
    EXPECT_TRUE(hole->isMirroredPlace(right));
    right->state = 1;
    EXPECT_FALSE(hole->isMirroredPlace(right)) << "not while it walks";

    // A stranger's leaving changes nothing, not even the balloon.
    hole->balloon->setPosition(-7.0f, -9.0f);
    hole->removeWorker(stranger);
    EXPECT_EQ(hole->workerCount(), 2);
    EXPECT_EQ(hole->balloon->getX(), -7.0f);

    hole->removeWorker(left);
    EXPECT_EQ(left->hole, nullptr);
    EXPECT_FALSE(standBlockOn(0));
    EXPECT_TRUE(standBlockOn(1));
    // The remaining worker keeps place 1 and its block instead of moving up, so the next one to
    // come gets place 0.
    EXPECT_EQ(hole->freeWorkerPlace(), 0);
    EXPECT_NE(hole->balloon->getX(), -7.0f) << "the request is refreshed";
}

TEST_F(HoleWorkers, TheLastWorkerLeavingAtAnArtifactRevealsIt)
{
    TestDigger* a = hire<TestDigger>();
    TestDigger* b = hire<TestDigger>();
    hole->stepIndex = 4; // at the bronze artifact
    hole->holeState = KavrinHole::Worked;
    hole->addWorker(a);
    hole->addWorker(b);
    // With a partner still digging, leaving must change neither the state nor the artifact; the
    // reveal belongs to the last one out.
    hole->removeWorker(a);
    EXPECT_EQ(hole->artifactSprite, nullptr) << "one worker still there";
    EXPECT_EQ(hole->holeState, KavrinHole::Worked);

    hole->removeWorker(b);
    EXPECT_EQ(hole->holeState, KavrinHole::Active);
    ASSERT_NE(hole->artifactSprite, nullptr);
    EXPECT_FALSE(standBlockOn(1));
    const QZ2::Sprite* shown = hole->artifactSprite.get();
    const int picture = hole->artifactPicture;
    // A second reveal must be harmless: it keeps the same sprite and draws no new picture number.
    hole->revealArtifact();
    EXPECT_EQ(hole->artifactSprite.get(), shown);
    EXPECT_EQ(hole->artifactPicture, picture);
}

TEST_F(HoleWorkers, WorkerPlacesAskForTheirNeeds)
{
    TestDigger* left = hire<TestDigger>();
    TestDigger* right = hire<TestDigger>();
    hole->addWorker(left);
    hole->addWorker(right);
    struct Case {
        int activity, request, detail;
        int shown; // what the left place asks for
    };
    // The icon comes from the request's detail, not its kind: food with a sandwich shows the
    // sandwich. The hypnotised one is the exception and shows medicine whatever it wanted before.
    const Case cases[] = {
        {KavrinWorker::ActivityDigging, 0, 0, 0},
        {KavrinWorker::ActivityAsking, RequestFood, RequestSandwich, RequestSandwich},
        {KavrinWorker::ActivityDizzy, RequestDrink, RequestCanteen, RequestCanteen},
        {KavrinWorker::ActivityNone, RequestFood, RequestApple, RequestApple},
        {KavrinWorker::ActivityHypnotized, RequestFood, RequestApple, RequestMedicine},
        {KavrinWorker::ActivityEating, RequestFood, RequestApple, 0},
        {KavrinWorker::ActivityPanicking, RequestFood, RequestApple, 0},
    };
    // The right place asks for a canteen throughout. That keeps refreshRequest true in the rows
    // where the left shows nothing, and proves that the places do not disturb each other.
    right->activity = KavrinWorker::ActivityAsking;
    right->request = RequestDrink;
    right->requestDetail = RequestCanteen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.activity);
        left->activity = c.activity;
        left->request = c.request;
        left->requestDetail = c.detail;
        EXPECT_TRUE(hole->refreshRequest());
        EXPECT_EQ(hole->balloon->iconShown[0], c.shown != 0);
        if (c.shown != 0) {
            std::string icon;
            ASSERT_TRUE(requestIconName(c.shown, icon));
            EXPECT_EQ(hole->balloon->icons[0]->getImage(), resources->getImage(icon, "kavrin"));
        }
        EXPECT_TRUE(hole->balloon->iconShown[1]);
    }

    // The thief at the hole silences both places; once he leaves they ask again.
    level->gneaugood->targetHole = hole;
    // The right worker still wants its canteen, so the false comes from the thief's presence and
    // not from a lack of requests.
    EXPECT_FALSE(hole->refreshRequest());
    EXPECT_FALSE(hole->balloon->visible);
    level->gneaugood->targetHole = nullptr;
    EXPECT_TRUE(hole->refreshRequest());
    EXPECT_TRUE(hole->balloon->visible);
}

TEST_F(HoleWorkers, AnIdleHoleAsksForWorkUntilTheTimeIsUp)
{
    level->state = LevelSite::StatePlaying;
    // Nobody stands here and the layer is a D, so the hole calls for a digger with the shovel
    // icon.
    EXPECT_TRUE(hole->refreshRequest());
    EXPECT_EQ(hole->balloon->getImage(), resources->getImage("REQ_SPEECH_HOLE", "kavrin"));
    EXPECT_EQ(hole->balloon->icons[0]->getImage(), resources->getImage("REQ_SHOVEL", "kavrin"));

    level->state = LevelSite::StateTimeUp;
    EXPECT_FALSE(hole->refreshRequest());
    EXPECT_FALSE(hole->balloon->visible);

    // An artifact hole that Lucy has queued keeps asking for her, which no balloon draws.
    hole->stepIndex = 4;
    level->lucy->taskQueue.pushBack(hole);
    // False means that no balloon is shown, not that there is no request: the picture has been set
    // to Lucy's all the same. The level is still in its time-up state here.
    EXPECT_FALSE(hole->refreshRequest());
    EXPECT_EQ(hole->balloon->getImage(), resources->getImage("REQ_LUCY", "kavrin"));
    level->lucy->taskQueue.clear();
}

TEST_F(HoleWorkers, WhenAHoleWaitsForLucy)
{
    TestDigger* digger = hire<TestDigger>();
    struct Case {
        KavrinHole::State state;
        int step;
        bool waits;
    };
    // A hole waits in two situations: during the survey at any step, or when active at the
    // artifact. At step 4 the states Worked and Finished do not count.
    for (const Case& c : {Case{KavrinHole::Survey, 0, true}, Case{KavrinHole::Active, 4, true},
                          Case{KavrinHole::Active, 0, false}, Case{KavrinHole::Worked, 4, false},
                          Case{KavrinHole::Finished, 4, false}, Case{KavrinHole::Inactive, 0, false}}) {
        SCOPED_TRACE(std::to_string(c.state) + " at " + std::to_string(c.step));
        hole->holeState = c.state;
        hole->stepIndex = c.step;
        EXPECT_EQ(hole->waitsForLucy(), c.waits);
        EXPECT_EQ(hole->needsSurveyor(), c.waits);
        int which = -1;
        // Lucy herself is passed as the thing delivered. No tool request is involved, so which
        // must keep its -1.
        EXPECT_EQ(hole->acceptsDelivery(level->lucy, which), c.waits);
        EXPECT_EQ(which, -1);
        hole->addWorker(digger);
        EXPECT_FALSE(hole->waitsForLucy()) << "not while a worker stands there";
        // The last worker's leaving at step 4 can reveal the artifact and change the state, which
        // is why both state and step are set anew for each row.
        hole->removeWorker(digger);
    }

    // Lucy on her way, with the hole queued, or working there: no further call.
    hole->holeState = KavrinHole::Survey;
    level->lucy->setCurrentTarget(hole);
    EXPECT_FALSE(hole->needsSurveyor());
    level->lucy->setCurrentTarget(nullptr);
    level->lucy->taskQueue.pushBack(hole);
    EXPECT_FALSE(hole->needsSurveyor());
    level->lucy->taskQueue.clear();
    // With the target and the queue cleared, the call comes back, so the two refusals above came
    // from Lucy's plans and not from the hole.
    EXPECT_TRUE(hole->needsSurveyor());
}

TEST_F(HoleWorkers, LucysHoleTakesOnlyTheToolsSheWants)
{
    KavrinItem* sifter = dynamic_cast<KavrinItem*>(level->findComponent("TABLE_HANNAH")->findChild("ITEM_SIFTER", false));
    KavrinItem* brush = dynamic_cast<KavrinItem*>(level->findComponent("TABLE_HANNAH")->findChild("ITEM_BRUSH", false));
    ASSERT_NE(sifter, nullptr);
    ASSERT_NE(brush, nullptr);
    Lucy* lucy = level->lucy;
    lucy->currentHole = hole;
    // The wishes stand in the opposite order to the deliveries below, since either slot may match.
    // which receives the request's number, not the slot's.
    lucy->wantedRequests[0] = RequestBrush;
    lucy->wantedRequests[1] = RequestSifter;
    int which = -1;
    EXPECT_TRUE(hole->acceptsDelivery(sifter, which));
    EXPECT_EQ(which, RequestSifter);
    EXPECT_TRUE(hole->acceptsDelivery(brush, which));
    EXPECT_EQ(which, RequestBrush);
    lucy->wantedRequests[0] = RequestSifter;
    lucy->wantedRequests[1] = 0;
    EXPECT_FALSE(hole->acceptsDelivery(brush, which));
    // getInteraction must agree with acceptsDelivery: 0 for the brush she no longer wants,
    // something else for the sifter.
    EXPECT_EQ(hole->getInteraction(brush), 0);
    EXPECT_NE(hole->getInteraction(sifter), 0);

    // While she waits for tools the balloon shows her wishes.
    lucy->activity = Lucy::ActivityWaitingForTools;
    lucy->wantedRequests[1] = RequestBrush;
    EXPECT_TRUE(hole->refreshRequest());
    EXPECT_EQ(hole->balloon->getImage(), resources->getImage("REQ_SPEECH_LUCY_2ITEM", "kavrin"));
    // Both wishes are still set, so it is her activity that decides whether they are shown.
    lucy->activity = Lucy::ActivityTakingNotes;
    EXPECT_FALSE(hole->refreshRequest());
    lucy->currentHole = nullptr;
}

TEST_F(HoleWorkers, PanicSparesTheDizzyAndTheHypnotised)
{
    TestDigger* calm = hire<TestDigger>();
    TestDigger* dizzy = hire<TestDigger>();
    hole->addWorker(calm);
    hole->addWorker(dizzy);
    calm->activity = KavrinWorker::ActivityDigging;
    dizzy->activity = KavrinWorker::ActivityDizzy;
    // The alert count leaves out the dizzy and the hypnotised but includes a panicking worker, so
    // it stays 1 after the panic starts.
    EXPECT_EQ(hole->alertWorkerCount(), 1);
    hole->panicWorkers(true);
    EXPECT_EQ(calm->activity, KavrinWorker::ActivityPanicking);
    EXPECT_EQ(dizzy->activity, KavrinWorker::ActivityDizzy);
    EXPECT_EQ(hole->alertWorkerCount(), 1);
    calm->activity = KavrinWorker::ActivityHypnotized;
    EXPECT_EQ(hole->alertWorkerCount(), 0);

    // The panic's end reaches only the panicking.
    calm->activity = KavrinWorker::ActivityPanicking;
    // The variable's name no longer fits: this worker is now eating, and so the next panic does
    // reach it.
    dizzy->activity = KavrinWorker::ActivityEating;
    hole->panicWorkers(true);
    EXPECT_EQ(dizzy->activity, KavrinWorker::ActivityPanicking);
    hole->panicWorkers(false);
    EXPECT_EQ(dizzy->idleModifier, nullptr);
}

TEST_F(HoleWorkers, AHandOverStartsAFreshRound)
{
    // The flags are set by hand to stand for a round that was left open. Both the beginning and
    // the end clear them, because a leftover flag would make a place miss its item.
    hole->servedThisRound[0] = hole->servedThisRound[1] = true;
    hole->beginHandOver();
    EXPECT_FALSE(hole->servedThisRound[0]);
    EXPECT_FALSE(hole->servedThisRound[1]);
    hole->servedThisRound[1] = true;
    hole->endHandOver();
    EXPECT_FALSE(hole->servedThisRound[1]);
}

TEST_F(HoleWorkers, CelebrationsSendTheWorkersAwayTogether)
{
    TestDigger* a = hire<TestDigger>();
    TestDigger* b = hire<TestDigger>();
    hole->stepIndex = 4;
    hole->addWorker(a);
    hole->addWorker(b);
    // The first call only counts one celebration. The second brings the count to the number of
    // workers, 2, and then both leave and the counter returns to 0.
    hole->onCelebrationDone();
    EXPECT_EQ(hole->workerCount(), 2);
    hole->onCelebrationDone();
    EXPECT_EQ(hole->workerCount(), 0);
    EXPECT_EQ(hole->celebrationsDone, 0);
    EXPECT_EQ(hole->holeState, KavrinHole::Active);
    // The hole is at its artifact, so the departure of the last worker reveals it, just as with
    // removeWorker.
    EXPECT_NE(hole->artifactSprite, nullptr);
}

TEST_F(HoleWorkers, TheLevelGoesWithWorkersAtHolesAndAnArtifactOut)
{
    TestDigger* a = hire<TestDigger>();
    TestDigger* b = hire<TestDigger>();
    hole->addWorker(a);
    // A second hole is used so that the teardown meets links at more than one; nothing is removed
    // by hand on purpose.
    level->getHole(2, false)->addWorker(b);
    hole->stepIndex = 4;
    hole->revealArtifact();
    ASSERT_NE(hole->artifactSprite, nullptr);
    // The leak check at the end of the program sees what the teardown left.
}

} // namespace
