// Hole workers: the need clock and its schedule, deliveries and recovery, arrival
// scores, impatience, the areas of the camp, the pick-up press.
#include <gtest/gtest.h>

#include <vector>

#include "framework/core/PropertyNode.h"
#include "framework/core/Rand.h"
#include "framework/platform/Message.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinWorker.h"
#include "game/objects/SiteAssets.h"
#include "tests/game/objects/SiteTestSupport.h"

namespace {

using QZ2::SmartPtr;

// Fixed answers for the test worker, kept apart so that a result shows where it came from. Hunger
// times fall in 1001 to 1049 and thirst times in 2001 to 2059, so the timer alone tells which kind
// was drawn, and the two dizzy delays differ for the same reason.
constexpr int kWaitLine = 420;
constexpr int kHungerBase = 1000;
constexpr int kHungerRange = 50;
constexpr int kThirstBase = 2000;
constexpr int kThirstRange = 60;
constexpr int kHungerDizzy = 5000;
constexpr int kThirstDizzy = 6000;

// A worker with the kind's answers fixed by the test; it logs looks and strokes.
class TestWorker : public KavrinWorker {
public:
    TestWorker() : KavrinWorker(0.0f, 0.0f) {}

    // Counts the call and then hands this worker's constants to the base class, so the draw under
    // test is the real one. The first argument plays no part here.
    void scheduleNeed(int, LevelSite* scene) override
    {
        ++schedules;
        drawNextNeed(scene, kHungerBase, kHungerRange, kThirstBase, kThirstRange);
    }
    // The base class chooses between the two delays by the open need.
    int getDizzyDelay() override { return dizzyDelayFor(kHungerDizzy, kThirstDizzy); }
    // Logs the number and changes no picture, so the tests compare looks by number.
    void setLook(int look) override { looks.push_back(look); }
    int getWaitLineY() override { return kWaitLine; }
    // Home is the waiting area, which is what a press on the worker depends on later.
    bool isAtHome() override { return isInWaitArea(); }
    bool isColourPartner() override { return colourPartner; }
    bool hasWorkAtHole() override { return workLeft; }
    // Logs the start flag and does no work, so the tests can see when work was called and whether
    // it was to begin anew.
    void work(bool start) override { strokes.push_back(start); }

    std::vector<int> looks;
    std::vector<bool> strokes;
    int schedules = 0;
    // These two are answers the test gives for the worker: whether it matches the colour at its
    // hole, and whether work is left there.
    bool colourPartner = false;
    bool workLeft = true;
};

class Worker : public sitetest::SiteTest {
protected:
    void SetUp() override
    {
        SiteTest::SetUp();
        resources = std::make_unique<sitetest::SiteResources>();
        resources->picture("WORKER_LOOK", 20, 40);
        constants->setInt("WORKER_WAITAREA_X", 100);
        constants->setInt("WORKER_WAITAREA_WIDTH", 400);
        constants->setInt("DIGGER_WAITAREA_Y", kWaitLine);
        constants->setInt("DIGGER_HOLDAREA_X", 760);
        constants->setInt("DIGGER_WAITAREA_DELTA_X", 40);
        level->diggerHungerChance = 0.5f;
    }
    void TearDown() override
    {
        // The holes give up their parts while the resources and the level still exist; the rest is
        // then taken down in the reverse order of SetUp.
        for (KavrinHole* hole : holes)
            hole->dropParts();
        holes.clear();
        resources.reset();
        SiteTest::TearDown();
    }

    TestWorker* worker()
    {
        auto* w = add<TestWorker>();
        // The top of the 40 high picture goes on the wait line, while getY is measured at the feet
        // and so gives 460.
        w->initLook("WORKER_LOOK", 200, kWaitLine, 100);
        return w;
    }
    // A hole the worker stands at (the worker holds it; the test breaks the link).
    KavrinHole* holeFor(KavrinWorker* w)
    {
        const SmartPtr<QZ2::PropertyNode> node(new QZ2::PropertyNode("HOLE1", "KavrinHole"));
        auto* hole = add<KavrinHole>(node.get());
        // Remembered so that TearDown can drop the hole's parts.
        holes.push_back(hole);
        w->hole = hole;
        w->setPosition(300.0f, 200.0f); // off the wait line
        // Kept in step with the position by hand, since the worker did not walk here.
        w->groundPoint = {w->getX(), w->getY()};
        return hole;
    }

    // Declared before the resources, so it is built before them and destroyed after them.
    kv::test::RenderServices render{true};
    std::unique_ptr<sitetest::SiteResources> resources;
    std::vector<KavrinHole*> holes;
};

// A placement puts a near need off; an open need stays (it is met or leads to
// dizziness), given the same moment before dizziness, and a dizzy worker stays dizzy.
TEST_F(Worker, PlacementPutsOffANearNeedButKeepsAnOpenOne)
{
    constants->setInt("WORKER_MIN_HUNGER_AFTER_PLACEMENT", 3000);
    struct Case {
        int timer;
        int request;
        int activity;
        int timerAfter;
    };
    // The minimum raises a timer and does not lower one: 2999 becomes 3000, while 8000 stays. The
    // dizzy row keeps even its -20, because a postponement must not count as a cure.
    const Case cases[] = {
        {-1, 0, KavrinWorker::ActivityNone, 3000},      // due: put off
        {2999, 0, KavrinWorker::ActivityNone, 3000},    // just under the minimum
        {1500, 8, KavrinWorker::ActivityAsking, 3000},  // asking: the need stays, with a moment to meet it
        {3000, 9, KavrinWorker::ActivityAsking, 3000},  // at the minimum: untouched
        {8000, 0, KavrinWorker::ActivityNone, 8000},
        {-20, 8, KavrinWorker::ActivityDizzy, -20},     // dizzy: only a meal cures it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timer);
        // A plain worker outside the level is enough, as the result depends on its timer, its
        // activity and the one constant.
        SmartPtr<KavrinWorker> w(new KavrinWorker(10.0f, 20.0f));
        w->needTimer = c.timer;
        w->request = c.request;
        w->activity = c.activity;
        w->postponeNeed();
        EXPECT_EQ(w->needTimer, c.timerAfter);
        EXPECT_EQ(w->request, c.request);
        EXPECT_EQ(w->activity, c.activity);
    }
}

TEST_F(Worker, WorkingMeansAtAHoleAndNotDizzyHypnotisedCelebratingOrLeaving)
{
    TestWorker* w = worker();
    w->activity = KavrinWorker::ActivityDigging;
    // Digging alone does not count as working; the same activity gives true further down, once
    // there is a hole.
    EXPECT_FALSE(w->isWorking()); // no hole
    holeFor(w);
    const std::pair<int, bool> cases[] = {
        {KavrinWorker::ActivityNone, true},        {KavrinWorker::ActivityWalkingToHole, true},
        {KavrinWorker::ActivityDigging, true},     {KavrinWorker::ActivityPicking, true},
        {KavrinWorker::ActivityAsking, true},      {KavrinWorker::ActivityEating, true},
        {KavrinWorker::ActivityPanicking, true},   {KavrinWorker::ActivityDone, true},
        {KavrinWorker::ActivityDizzy, false},      {KavrinWorker::ActivityHypnotized, false},
        {KavrinWorker::ActivityCelebrating, false}, {KavrinWorker::ActivityLeavingHole, false},
        {KavrinWorker::ActivityBreakOver, false},
    };
    for (const auto& [activity, working] : cases) {
        w->activity = activity;
        EXPECT_EQ(w->isWorking(), working) << activity;
    }
    // Starting values that neither answer contains, so the check fails if getDirection leaves them
    // alone.
    int dx = 5;
    int dy = 5;
    w->getDirection(dx, dy);
    EXPECT_EQ(std::make_pair(dx, dy), std::make_pair(0, -1));
    // Without a hole the worker faces along the x axis instead of up towards the hole.
    w->hole = nullptr;
    w->getDirection(dx, dy);
    EXPECT_EQ(std::make_pair(dx, dy), std::make_pair(1, 0));
    EXPECT_EQ(w->getKindLetter(), 'O');
    EXPECT_EQ(w->getGender(), 1);
}

// --- the schedule -----------------------------------------------------------------------------

TEST_F(Worker, TheChanceOfFoodMovesAwayFromTheKindJustDrawn)
{
    // Find a seed whose draws give food, food, drink from 0.5 (each schedule draws
    // a float, then the time).
    uint32_t seed = 1;
    // Tries seeds until the three floats fall on the wanted sides of 0.5, 0.3 and 0.1. The integer
    // draws are thrown away, but they keep the floats in step with what scheduleNeed will take.
    for (;; ++seed) {
        QZ2::Random probe(seed);
        const float r1 = probe.nextFloat(0.0f, 1.0f);
        probe.nextInt(1, kHungerRange);
        const float r2 = probe.nextFloat(0.0f, 1.0f);
        probe.nextInt(1, kHungerRange);
        const float r3 = probe.nextFloat(0.0f, 1.0f);
        if (r1 < 0.5f && r2 < 0.3f && r3 >= 0.1f)
            break;
        // Ends the search with a failure instead of letting it run on if no early seed fits.
        ASSERT_LT(seed, 10000u);
    }
    random = new QZ2::Random(seed);
    QZ2::Random::instance = random.get();
    TestWorker* w = worker();
    EXPECT_FLOAT_EQ(w->hungerChance, -1.0f); // the day starts from the level's value
    const bool food[] = {true, true, false};
    // Two foods take the chance from 0.5 to 0.3 and then 0.1; the drink brings it back up to 0.3.
    const float after[] = {0.3f, 0.1f, 0.3f};
    for (int i = 0; i < 3; ++i) {
        w->scheduleNeed(1, nullptr);
        EXPECT_EQ(w->nextNeedIsFood, food[i]) << i;
        EXPECT_FLOAT_EQ(w->hungerChance, after[i]) << i;
        if (food[i]) {
            EXPECT_GE(w->needTimer, kHungerBase + 1);
            // The range's upper bound is left out of the draw, so the longest hunger time is 1000
            // + 49.
            EXPECT_LT(w->needTimer, kHungerBase + kHungerRange);
        } else {
            EXPECT_GE(w->needTimer, kThirstBase + 1);
            EXPECT_LT(w->needTimer, kThirstBase + kThirstRange);
        }
    }
}

TEST_F(Worker, AChanceOutsideZeroToOneRestartsFromTheLevel)
{
    struct Case {
        float chance;
        float levelChance;
        bool food;
        float after;
    };
    // The level's chance is the opposite extreme in each row, so using the wrong one changes the
    // kind drawn. A chance of 1.1 is replaced by 0, which gives a drink and rises to 0.2; had it
    // been kept, food would have been certain.
    const Case cases[] = {
        {1.1f, 0.0f, false, 0.2f}, // replaced before the draw
        {-0.1f, 1.0f, true, 0.8f},
        {0.0f, 1.0f, false, 0.2f}, // in range: kept
        {1.0f, 0.0f, true, 0.8f},
    };
    TestWorker* w = worker();
    level->diggerHungerVariation = 7;
    level->diggerThirstVariation = -9;
    for (const Case& c : cases) {
        w->hungerChance = c.chance;
        level->diggerHungerChance = c.levelChance;
        w->scheduleNeed(1, nullptr);
        EXPECT_EQ(w->nextNeedIsFood, c.food) << c.chance;
        EXPECT_FLOAT_EQ(w->hungerChance, c.after) << c.chance;
        // The level's variation is added to the drawn time and may be negative: the least times
        // are 1000 + 1 + 7 = 1008 for food and 2000 + 1 - 9 = 1992 for drink.
        const int low = c.food ? kHungerBase + 1 + 7 : kThirstBase + 1 - 9;
        EXPECT_GE(w->needTimer, low) << c.chance;
    }
}

TEST_F(Worker, AnEmptyRangeGivesItsMinimum)
{
    TestWorker* w = worker();
    // Food is certain at 1, and a drink is certain at 0 below. The other kind gets zeros for its
    // base and range, so a wrong choice would give a time close to 0.
    w->hungerChance = 1.0f;
    // Between 1 and 1 there is nothing to choose, so the draw gives 1 and the time is 701. The
    // range of 0 below ends the same way, at 901.
    w->drawNextNeed(nullptr, 700, 1, 0, 0);
    EXPECT_EQ(w->needTimer, 701);
    w->hungerChance = 0.0f;
    w->drawNextNeed(nullptr, 0, 0, 900, 0);
    EXPECT_EQ(w->needTimer, 901);
}

// --- the clock --------------------------------------------------------------------------------

TEST_F(Worker, TheNeedClockRunsOnlyWhileWalkingToOrWorkingAtAHole)
{
    struct Case {
        const char* what;
        int activity;
        int state;
        bool paused;
        bool clock;
        int elapsed;
        int limit;
        int request;
        bool atHole;
        bool runs;
    };
    // Digging, picking and walking to a hole run the clock, and so does asking as long as there is
    // a hole. An elapsed time of 1000 out of 1000 stops it unless a need is already open. A limit
    // of 0 means no limit, so 5000 ms are fine there.
    const Case cases[] = {
        {"digging", 2, 7, false, false, 0, 0, 0, true, true},
        {"walking to a hole", 1, 7, false, true, 100, 1000, 0, false, true},
        {"picking, no limit", 3, 7, false, true, 5000, 0, 0, true, true},
        {"paused", 2, 7, true, false, 0, 0, 0, true, false},
        {"before the day", 2, 5, false, false, 0, 0, 0, true, false},
        {"time up", 2, 7, false, true, 1000, 1000, 0, true, false},
        {"time up with a need", 2, 7, false, true, 1000, 1000, 8, true, true},
        {"asking at a hole", 4, 7, false, false, 0, 0, 9, true, true},
        {"asking, paused", 4, 7, true, false, 0, 0, 9, true, false},
        {"asking without a hole", 4, 7, false, false, 0, 0, 9, false, false},
        {"waiting", 0, 7, false, false, 0, 0, 0, false, false},
        {"eating", 6, 7, false, false, 0, 0, 0, true, false},
        {"dizzy", 8, 7, false, false, 0, 0, 8, true, false},
        {"hypnotised", 9, 7, false, false, 0, 0, 0, true, false},
        {"panicking", 10, 7, false, false, 0, 0, 0, true, false},
    };
    TestWorker* w = worker();
    holeFor(w);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One hole serves all the rows; just the worker's link to it is set or cleared.
        w->hole = c.atHole ? holes[0] : nullptr;
        w->activity = c.activity;
        w->request = c.request;
        level->state = c.state;
        level->paused = c.paused;
        level->hasClock = c.clock;
        level->clockElapsed = c.elapsed;
        level->clockLimit = c.limit;
        // Far above the 40 ms of the update, so no need can arise and the timer shows nothing but
        // whether the clock ran.
        w->needTimer = 5000;
        EXPECT_EQ(w->isNeedClockRunning(), c.runs);
        w->update(40);
        EXPECT_EQ(w->needTimer, c.runs ? 4960 : 5000);
    }
    w->hole = nullptr;
}

TEST_F(Worker, ANeedArisesWhenTheTimerRunsOutAndTheOvershootCountsAgainstTheDizzyDelay)
{
    struct Case {
        bool food;
        int variation;
        int request;
        int timerAfter;
    };
    // The timer stands at 10 and the update takes 40, which leaves -30. The dizzy delay is added
    // to that and does not replace it: 5000 - 30 = 4970, or 5220 with a variation of 250. Time
    // lost in a long frame is not given back to the worker.
    for (const Case& c : {Case{true, 0, 8, kHungerDizzy - 30}, Case{false, 0, 9, kThirstDizzy - 30},
                          Case{true, 250, 8, kHungerDizzy + 250 - 30}}) {
        TestWorker* w = worker();
        KavrinHole* hole = holeFor(w);
        w->activity = KavrinWorker::ActivityDigging;
        w->nextNeedIsFood = c.food;
        level->diggerDizzyVariation = c.variation;
        w->needTimer = 10;
        w->update(40);
        EXPECT_EQ(w->request, c.request);
        if (c.food) {
            // A wish for food is one of two details, chosen at random; a drink has the single
            // detail 102.
            EXPECT_TRUE(w->requestDetail == 100 || w->requestDetail == 101) << w->requestDetail;
        } else {
            EXPECT_EQ(w->requestDetail, 102);
        }
        EXPECT_EQ(w->activity, KavrinWorker::ActivityAsking);
        EXPECT_EQ(w->needTimer, c.timerAfter);
        EXPECT_EQ(w->looks.back(), 2);
        EXPECT_FALSE(w->isFlipped());
        EXPECT_EQ(w->hole.get(), hole);

        // Unmet for the whole delay: dizzy, looping the dizzy look at its hole.
        w->update(c.timerAfter);
        // The second update took exactly the time that was left, so a timer that reaches 0 has
        // already run out; it need not go below.
        EXPECT_EQ(w->activity, KavrinWorker::ActivityDizzy);
        EXPECT_EQ(w->looks.back(), 10);
        EXPECT_TRUE(w->hasActivityAnimation());
        ASSERT_FALSE(level->introAdvances.empty());
        EXPECT_EQ(level->introAdvances.back(), nullptr);
        w->hole = nullptr;
    }
}

TEST_F(Worker, ANeedIsPutOffWhileTheTutorialHoldsTheGameUnlessItForcedOne)
{
    TestWorker* w = worker();
    holeFor(w);
    w->activity = KavrinWorker::ActivityDigging;
    level->tutorialGating = true;
    w->needTimer = 10;
    w->update(40);
    // The need that came due was not raised but scheduled again, which is why the timer is above 0
    // once more.
    EXPECT_EQ(w->request, 0);
    EXPECT_EQ(w->schedules, 1);
    EXPECT_GT(w->needTimer, 0);

    // A need forced from outside passes the same gate. Its kind and detail are taken as given,
    // without a draw, and the pending request is cleared so that it is raised once.
    w->pendingRequest = 8;
    w->pendingDetail = 100;
    w->needTimer = 10;
    w->update(40);
    EXPECT_EQ(w->request, 8);
    EXPECT_EQ(w->requestDetail, 100);
    EXPECT_EQ(w->pendingRequest, 0);
    EXPECT_EQ(w->activity, KavrinWorker::ActivityAsking);
    w->hole = nullptr;
}

// --- deliveries and recovery --------------------------------------------------------------

TEST_F(Worker, AFedWorkerEatsThenGoesBackToWorkAndADizzyOneScoresThePenalty)
{
    struct Case {
        int activity;
        int request;
        int look;
        int eating;
        int loops;
    };
    // No loops at all still plays the meal once.
    for (const Case& c : {Case{8, 8, 11, 6, 2}, Case{4, 9, 12, 7, 0}}) {
        SCOPED_TRACE(c.activity);
        // Both turns share one level, so the scores of the turn before have to go.
        level->scores.clear();
        TestWorker* w = worker();
        holeFor(w);
        w->activity = c.activity;
        w->request = c.request;
        w->requestDetail = c.request == 8 ? 100 : 102;
        w->eatDrinkLoops = c.loops;
        w->eatDrinkFrameTime = 50;
        // The first case is a dizzy worker given food, the second an asking worker given a drink.
        w->consumeDelivery();
        ASSERT_EQ(level->scores.size(), 1u);
        EXPECT_EQ(level->scores[0].kind, 5);
        // The delivery scores either way, and the penalty flag tells whether the worker was
        // already dizzy when it came. It must be read before the meal changes the activity.
        EXPECT_EQ(level->scores[0].penalty, c.activity == KavrinWorker::ActivityDizzy);
        EXPECT_EQ(w->looks.back(), c.look);
        EXPECT_EQ(w->activity, c.eating);
        // The need and its detail are cleared as the meal begins, not when it ends.
        EXPECT_EQ(w->request, 0);
        EXPECT_EQ(w->requestDetail, 0);
        EXPECT_TRUE(w->hasActivityAnimation());
        // Work must wait for the end of the meal.
        EXPECT_TRUE(w->strokes.empty());
        // Gives the meal up to 20 steps of 50 ms and stops at the first sign of work, so the exact
        // length of the animation does not matter.
        for (int i = 0; i < 20 && w->strokes.empty(); ++i)
            tick(50);
        // The end of the meal calls work once, with the start flag set.
        ASSERT_EQ(w->strokes, std::vector<bool>{true});
        EXPECT_FALSE(w->hasActivityAnimation());
        // The next need is scheduled once per meal; without that the timer would still hold the
        // old dizzy countdown.
        EXPECT_EQ(w->schedules, 1);
        w->hole = nullptr;
    }
}

TEST_F(Worker, RecoveryResumesTheNeedByItsDetail)
{
    struct Case {
        int detail;
        int request;
        int activity;
    };
    // The detail alone decides what comes back: 100 and 101 are food, 102 is drink, and 0 means
    // that no need was open.
    for (const Case& c : {Case{0, 0, 0}, Case{100, 8, 4}, Case{101, 8, 4}, Case{102, 9, 4}}) {
        TestWorker* w = worker();
        holeFor(w);
        w->hypnotize();
        EXPECT_EQ(w->activity, KavrinWorker::ActivityHypnotized);
        EXPECT_EQ(w->looks.back(), 13);
        ASSERT_NE(w->spiral.get(), nullptr);
        EXPECT_TRUE(w->spiral->visible);
        // The spiral sits at the top of the worker: the feet at 200 less the height of 40 gives
        // 160.
        EXPECT_FLOAT_EQ(w->spiral->getY(), w->getY() - w->getHeight());
        EXPECT_FALSE(w->isNeedClockRunning());
        // The request is still 0 here, so recover has to rebuild it from the detail.
        w->requestDetail = c.detail;
        w->showHypnoSpiral(false);
        // Work is called once in either case. Its start flag is true when no need was left, and
        // false when the worker goes back to asking.
        w->recover();
        EXPECT_FALSE(w->spiral->visible);
        EXPECT_EQ(w->request, c.request) << c.detail;
        EXPECT_EQ(w->activity, c.activity) << c.detail;
        EXPECT_FALSE(w->hasActivityAnimation());
        // Back to work only without an open need.
        EXPECT_EQ(w->strokes, std::vector<bool>{c.request == 0}) << c.detail;
        w->hole = nullptr;
    }
}

// --- arriving ---------------------------------------------------------------------------------

TEST_F(Worker, APlacementFromTheWaitingAreaScoresAndAMoveBetweenHolesDoesNot)
{
    struct Case {
        const char* what;
        bool fromWaitArea;
        bool impatient;
        bool colourPartner;
        std::vector<std::pair<int, bool>> scores;
    };
    // Kind 0 is scored for the placement itself and carries the penalty when the worker had grown
    // impatient. Kind 1 comes on top for a matching colour. The last row has both conditions set
    // and still scores nothing, because the worker came from another hole.
    const Case cases[] = {
        {"patient", true, false, false, {{0, false}}},
        {"impatient", true, true, false, {{0, true}}},
        {"colour partner", true, false, true, {{0, false}, {1, false}}},
        {"from another hole", false, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        level->scores.clear();
        TestWorker* w = worker();
        KavrinHole* hole = holeFor(w);
        // The flag is false for a worker that is still to be scored as coming from the waiting
        // area, hence the negation.
        w->movedFromWaitArea = !c.fromWaitArea;
        w->impatientWhenPlaced = c.impatient;
        w->colourPartner = c.colourPartner;
        w->activity = KavrinWorker::ActivityWalkingToHole;
        EXPECT_TRUE(w->onArrival());
        std::vector<std::pair<int, bool>> scored;
        for (const auto& s : level->scores)
            scored.emplace_back(s.kind, s.penalty);
        EXPECT_EQ(scored, c.scores);
        if (!c.scores.empty()) {
            // The placement is scored on the worker, the matching colour on the hole.
            EXPECT_EQ(level->scores[0].object, w);
        }
        if (c.colourPartner && c.fromWaitArea) {
            EXPECT_EQ(level->scores[1].object, hole);
        }
        // Arriving sets this flag and clears the impatience, so the next move between holes scores
        // nothing and carries no old penalty along.
        EXPECT_TRUE(w->movedFromWaitArea);
        EXPECT_FALSE(w->impatientWhenPlaced);
        EXPECT_EQ(w->activity, KavrinWorker::ActivityNone);
        // The arrival goes straight on into the work, with the start flag set.
        EXPECT_EQ(w->strokes, std::vector<bool>{true});
        EXPECT_EQ(w->state, KavrinCharacter::StateArrived);
        EXPECT_EQ(level->introAdvances.back(), w);
        w->hole = nullptr;
    }
}

TEST_F(Worker, ArrivalsOutsideTheDay)
{
    // The crew walking in counts arrivals; a worker sent off its hole takes a break,
    // then walks on to the waiting area.
    constants->setInt("TIME_DIGGER_WORK_BREAK", 300);
    TestWorker* w = worker();
    level->state = LevelSite::StateCrewWalksIn;
    EXPECT_TRUE(w->onArrival());
    // While the crew walks in, an arrival is reported to the level's count and the worker takes
    // the waiting look.
    EXPECT_EQ(level->startArrivals, 1);
    EXPECT_EQ(w->looks.back(), 1);

    level->state = LevelSite::StatePlaying;
    w->activity = KavrinWorker::ActivityLeavingHole;
    w->onArrival();
    // One millisecond short of the 300 ms break, so the worker must still be standing there; the
    // next tick takes it to 301.
    tick(299);
    EXPECT_TRUE(level->walkedToWaitArea.empty());
    tick(2);
    EXPECT_EQ(level->walkedToWaitArea, std::vector<KavrinWorker*>{w});
    // The break counts as over from the moment the worker is sent on, and the activity keeps
    // saying so during the walk.
    EXPECT_EQ(w->activity, KavrinWorker::ActivityBreakOver);
}

// --- waiting ----------------------------------------------------------------------------------

TEST_F(Worker, ImpatienceCountsFromTheWaitStart)
{
    struct Case {
        int levelPatience;
        int constantPatience;
        int waited;
        bool clock;
        bool impatient;
    };
    // The wait has to be longer than the patience: 3000 ms is still patient, 3001 is not.
    const Case cases[] = {
        {3000, 9000, 3001, true, true},
        {3000, 9000, 3000, true, false},
        {0, 9000, 8000, true, false}, // the constant stands in for 0
        {0, 9000, 9001, true, true},
        {0, 9000, 50000, false, false}, // without a clock the wait is 0
    };
    TestWorker* w = worker();
    for (const Case& c : cases) {
        level->timeUntilDiggerImpatient = c.levelPatience;
        constants->setInt("TIME_UNTIL_DIGGER_IMPATIENT", c.constantPatience);
        level->hasClock = c.clock;
        // The wait starts at 1000 and not at 0, so a check that used the clock's own reading
        // instead of the difference would fail: 1000 + 3000 must still be patient.
        level->clockElapsed = 1000;
        w->markWaitStart();
        EXPECT_EQ(w->waitStart, c.clock ? 1000 : 0);
        level->clockElapsed = 1000 + c.waited;
        EXPECT_EQ(w->isImpatient(), c.impatient) << c.waited;
    }
}

TEST_F(Worker, TheWaitingAndHoldingAreasNeedTheExactWaitLine)
{
    // Four workers at 40 pixels each take 160, so the holding area begins at 760 - 160 = 600.
    level->numDiggersMale = 2;
    level->numDiggersFemale = 1;
    level->numPickers = 1; // holding area 600 .. 760
    struct Case {
        float x;
        float topY;
        bool waiting;
        bool holding;
    };
    // Both ends of each area belong to it: 100 and 500, 600 and 760. The height allows no
    // tolerance, and half a pixel off the line puts the worker outside.
    const Case cases[] = {
        {100, kWaitLine, true, false},  {500, kWaitLine, true, false}, {500.5f, kWaitLine, false, false},
        {99.5f, kWaitLine, false, false}, {300, kWaitLine + 0.5f, false, false}, {600, kWaitLine, false, true},
        {760, kWaitLine, false, true},  {761, kWaitLine, false, false}, {700, kWaitLine - 1, false, false},
    };
    TestWorker* w = worker();
    EXPECT_TRUE(w->isInWaitArea()); // initLook puts the top on the wait line
    for (const Case& c : cases) {
        // The position is given at the feet, so the height is added to bring the top to the wanted
        // line.
        w->setPosition(c.x, c.topY + w->getHeight());
        EXPECT_EQ(w->isInWaitArea(), c.waiting) << c.x << "," << c.topY;
        EXPECT_EQ(w->isInHoldArea(), c.holding) << c.x << "," << c.topY;
    }
}

TEST_F(Worker, LeavingAndReturningToTheWaitSlot)
{
    TestWorker* w = worker();
    // A new worker has no slot, and leaving then reports nothing to the level.
    w->leaveWaitSlot();
    EXPECT_TRUE(level->freedSlots.empty());
    w->waitSlot = 3;
    w->leaveWaitSlot();
    // The level gets the slot together with the kind letter. The worker's own number then goes to
    // -1, so a second call would not free the slot twice.
    EXPECT_EQ(level->freedSlots, (std::vector<std::pair<int, char>>{{3, 'O'}}));
    EXPECT_EQ(w->waitSlot, -1);

    w->waitSlot = 2;
    w->setPosition(600, 100);
    w->returnToWaitArea();
    EXPECT_FLOAT_EQ(w->getX(), 120); // the test level's slot 2
    // The feet go one picture height below the line, so the top meets it exactly and the worker
    // counts as being in the waiting area again.
    EXPECT_FLOAT_EQ(w->getY(), kWaitLine + 40);
    EXPECT_EQ(w->state, KavrinCharacter::StateIdle);
    EXPECT_TRUE(w->isInWaitArea());
}

TEST_F(Worker, IdleLooksDependOnPlaceAndWork)
{
    constants->setInt("TIME_UNTIL_DIGGER_IMPATIENT", 1000);
    level->hasClock = true;
    struct Case {
        const char* what;
        bool atHole;
        bool on;
        bool holeAccepts;
        int activity;
        int waited;
        int look;
    };
    // While waiting, the worker asks if some hole can take it and the flag is on, and otherwise
    // shows the plain look 1. At a hole the look without the flag is 2, even for a panicking
    // worker. Waiting longer than 1000 ms turns 2 into 19, and panic comes before impatience.
    const Case cases[] = {
        {"waiting, work ready", false, true, true, 0, 0, 2},
        {"waiting, work ready, impatient", false, true, true, 0, 2000, 19},
        {"waiting, nothing to do", false, true, false, 0, 2000, 1},
        {"waiting, pass over", false, false, true, 0, 2000, 1},
        {"at work", true, true, true, 2, 0, 2},
        {"at work, impatient", true, true, true, 2, 2000, 19},
        {"panicking", true, true, true, 10, 2000, 15},
        {"at work, pass over", true, false, true, 10, 2000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestWorker* w = worker();
        if (c.atHole)
            holeFor(w);
        level->holesAcceptWorkers = c.holeAccepts;
        w->activity = c.activity;
        // The wait is marked at 0 before the clock moves on, so the time waited is exactly the
        // row's number.
        level->clockElapsed = 0;
        w->markWaitStart();
        level->clockElapsed = c.waited;
        w->setIdleLook(c.on);
        EXPECT_EQ(w->looks.back(), c.look);
        // Blinking is for workers without a hole, whatever look was chosen.
        EXPECT_EQ(w->usesBlinkAnimation(), !c.atHole);
        w->hole = nullptr;
    }
}

// --- the mouse --------------------------------------------------------------------------------

TEST_F(Worker, APressPicksUpAWaitingWorker)
{
    struct Case {
        const char* what;
        int state;
        bool paused;
        bool thiefOver;
        bool atHome;
        float x;
        bool taken;
    };
    // Each refused row spoils one condition of the first row. State 5, before the day starts,
    // still allows a pick-up, while state 8 does not.
    const Case cases[] = {
        {"waiting, on the worker", 7, false, false, true, 205, true},
        {"before the day starts", 5, false, false, true, 205, true},
        {"beside the worker", 7, false, false, true, 250, false},
        {"time up", 8, false, false, true, 205, false},
        {"paused", 7, true, false, true, 205, false},
        {"the thief over it", 7, false, true, true, 205, false},
        {"at a hole", 7, false, false, false, 205, false},
    };
    sitetest::ThiefFigure* thief = add<sitetest::ThiefFigure>();
    // The thief needs a picture so that it covers an area the press can fall into.
    thief->setImage(siteImage("WORKER_LOOK"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A worker picked up in an earlier row would otherwise still be held.
        level->held = nullptr;
        level->pickedUp = 0;
        level->state = c.state;
        level->paused = c.paused;
        // The figure stands in the same place in every row; this pointer decides whether the level
        // knows of a thief.
        level->thief = c.thiefOver ? thief : nullptr;
        thief->setPosition(190, kWaitLine);
        TestWorker* w = worker();
        // One pixel off the wait line is enough to be away from home, because the line has to be
        // met exactly.
        if (!c.atHome)
            w->setY(w->getY() + 1);
        // Halfway down the 40 high figure, so x alone decides whether the press hits: 205 is on
        // the worker, 250 is beside it.
        QZ2::MouseMessageData press(c.x, kWaitLine + 20, QZ2::MouseMessageData::LeftHeld, false);
        EXPECT_EQ(w->onMouseDown(&press), c.taken);
        EXPECT_EQ(level->pickedUp, c.taken ? 1 : 0);
        // A refused press must leave nothing held, just as it adds nothing to the count.
        EXPECT_EQ(level->held, c.taken ? w : nullptr);
        // The held worker does not glow. The release of its own press, where it stood,
        // ends that click and is taken (it stays on the mouse); no later one is.
        QZ2::MouseMessageData release(c.x, kWaitLine + 20, 0, false);
        if (c.taken) {
            EXPECT_FALSE(w->glowsOnHover());
            EXPECT_TRUE(w->onMouseUp(&release));
            EXPECT_FALSE(w->onMouseUp(&release));
        }
        // The next row puts a new worker in the same place, so this one is marked as finished
        // with.
        w->setObsolete(true);
    }
    level->thief = nullptr;
}

} // namespace
