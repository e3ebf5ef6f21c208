// Hole workers: the need put off at placement, what counts as working, and the
// base answers the digger and picker build on.
#include <gtest/gtest.h>

#include "framework/core/PropertyNode.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinWorker.h"
#include "tests/game/objects/SiteTestSupport.h"

namespace {

using QZ2::SmartPtr;

class Worker : public sitetest::SiteTest {};

TEST_F(Worker, PlacementPutsOffANearNeedAndClearsIt)
{
    constants->setInt("WORKER_MIN_HUNGER_AFTER_PLACEMENT", 3000);
    struct Case {
        int timer;
        int request;
        int timerAfter;
        int requestAfter;
    };
    const Case cases[] = {
        {-1, 8, 3000, 0},   // due (or asking): put off, the need dropped
        {2999, 0, 3000, 0}, // just under the minimum
        {3000, 9, 3000, 9}, // at the minimum: untouched
        {8000, 0, 8000, 0},
    };
    for (const Case& c : cases) {
        SmartPtr<KavrinWorker> worker(new KavrinWorker(10.0f, 20.0f));
        worker->needTimer = c.timer;
        worker->request = c.request;
        worker->postponeNeed();
        EXPECT_EQ(worker->needTimer, c.timerAfter) << c.timer;
        EXPECT_EQ(worker->request, c.requestAfter) << c.timer;
    }
}

TEST_F(Worker, WorkingMeansAtAHoleAndNotDizzyHypnotisedCelebratingOrLeaving)
{
    const SmartPtr<QZ2::PropertyNode> node(new QZ2::PropertyNode("HOLE1", "KavrinHole"));
    SmartPtr<KavrinHole> hole(new KavrinHole(node.get()));
    SmartPtr<KavrinWorker> worker(new KavrinWorker(0.0f, 0.0f));
    worker->activity = KavrinWorker::ActivityDigging;
    EXPECT_FALSE(worker->isWorking()); // no hole
    worker->hole = hole;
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
        worker->activity = activity;
        EXPECT_EQ(worker->isWorking(), working) << activity;
    }
    int dx = 5;
    int dy = 5;
    worker->getDirection(dx, dy);
    EXPECT_EQ(std::make_pair(dx, dy), std::make_pair(0, -1));
    worker->hole = nullptr; // the worker and hole hold each other; break it here
    worker->getDirection(dx, dy);
    EXPECT_EQ(std::make_pair(dx, dy), std::make_pair(1, 0));
    EXPECT_EQ(worker->getKindLetter(), 'O');
    EXPECT_EQ(worker->getGender(), 1);
}

} // namespace
