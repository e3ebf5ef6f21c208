/*
 * Drives the frame loop with a hand-moved clock, so that sleeps and elapsed times can be compared
 * exactly. Tasks log their start, update and stop calls in one shared list. The pacing tests go
 * through stampTime and runFrame, which take the elapsed time from the clock; the ordering tests
 * call tick with a time of their choice.
 */
#include "framework/platform/TaskmanagerTimed.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/Clock.h"

namespace {

using namespace QZ2;
using kv::host::ManualClock;

struct LogTask : iTask {
    // The tick passes over a task that is not active, so the flag is set here.
    LogTask(std::vector<std::string>& log_, std::string name_) : log(log_), name(std::move(name_)) { active = true; }
    void start() override { log.push_back(name + ".start"); }
    void update(int elapsed) override
    {
        log.push_back(name + ":" + std::to_string(elapsed));
        if (action)
            action();
    }
    void stop() override { log.push_back(name + ".stop"); }
    std::vector<std::string>& log;
    std::string name;
    std::function<void()> action;
};

class Pacing : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = TaskmanagerTimed::createInstance();
        // Makes the clock's present value the last reading, so that advancing by 5 means a frame
        // of exactly 5 ms.
        manager->now = clock.peek();
    }
    void TearDown() override
    {
        // A test that releases the manager itself has to null the pointer, or it would be released
        // twice.
        if (manager)
            manager->release();
    }
    // One pass of the main loop that finds no window event.
    void frame()
    {
        manager->stampTime();
        manager->runFrame();
    }
    SmartPtr<LogTask> task(const std::string& name)
    {
        SmartPtr<LogTask> t = new LogTask(log, name);
        manager->addTask(t);
        return t;
    }

    ManualClock clock{10000};
    // Declared after the clock it points to, so it is destroyed first and the source is
    // uninstalled while the clock still exists.
    kv::host::ScopedTimeSource scope{&clock};
    TaskmanagerTimed* manager = nullptr;
    std::vector<std::string> log;
};

TEST_F(Pacing, ShortFrameSleepsTheRestOfThePeriod)
{
    auto a = task("a");
    clock.advance(5); // the frame's work took 5 ms
    frame();
    // 16 - 5 = 11 ms are left to sleep. The sleep moves the manual clock on, so the task sees the
    // full 16.
    EXPECT_EQ(clock.sleeps, (std::vector<uint32_t>{11}));
    EXPECT_EQ(log, (std::vector<std::string>{"a.start", "a:16"}));
    EXPECT_EQ(TaskManager::instance, manager);
}

TEST_F(Pacing, StallIsCappedAt100)
{
    auto a = task("a");
    clock.advance(2000);
    frame();
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_EQ(log.back(), "a:100");
}

TEST_F(Pacing, ClockWrapGivesNoTimeAndSleepsAtMostOnePeriod)
{
    auto a = task("a");
    // The reading 3 then looks like time running backwards. The elapsed time has to become 0, and
    // the sleep must stay within one period, or the loop would wait for most of the clock's 49-day
    // range.
    manager->now = 0xFFFFFFF0LL; // the last reading before the 32-bit clock wrapped
    clock.set(3);
    frame();
    ASSERT_EQ(clock.sleeps.size(), 1u);
    EXPECT_LE(clock.sleeps[0], 16u);
    EXPECT_EQ(log.back(), "a:0");
}

TEST_F(Pacing, FramePeriodFromMaxFps)
{
    // The period is 1000 / fps rounded down: 1000 / 60 gives 16. Zero and negative rates fall back
    // to 16, and 5000, which would give 0, is raised to 1.
    EXPECT_EQ(TaskmanagerTimed::periodForFps(60), 16);
    EXPECT_EQ(TaskmanagerTimed::periodForFps(30), 33);
    EXPECT_EQ(TaskmanagerTimed::periodForFps(0), 16);
    EXPECT_EQ(TaskmanagerTimed::periodForFps(-5), 16);
    EXPECT_EQ(TaskmanagerTimed::periodForFps(1000), 1);
    EXPECT_EQ(TaskmanagerTimed::periodForFps(5000), 1);
}

TEST_F(Pacing, TasksRunInOrderAndChangesWaitForTheNextFrame)
{
    auto a = task("a");
    auto b = task("b");
    SmartPtr<LogTask> late = new LogTask(log, "late");
    a->action = [&] {
        manager->addTask(late);
        manager->removeTask(b); // b still completes this frame
    };
    manager->tick(16);
    EXPECT_EQ(log, (std::vector<std::string>{"a.start", "a:16", "b.start", "b:16"}));
    log.clear();
    a->action = nullptr;
    manager->tick(16);
    // late starts and updates in the same tick. b is gone without a stop call; removal alone does
    // not make one.
    EXPECT_EQ(log, (std::vector<std::string>{"a:16", "late.start", "late:16"}));
}

TEST_F(Pacing, FlagsDecideWhatRuns)
{
    auto removed = task("removed");
    auto disabled = task("disabled");
    auto inactive = task("inactive");
    auto moved = task("moved");
    auto last = task("last");
    removed->removeRequested = true;
    disabled->setEnabled(false);
    inactive->active = false;
    manager->addTask(moved); // already listed: moves to the end
    manager->tick(7);
    EXPECT_EQ(log, (std::vector<std::string>{"last.start", "last:7", "moved.start", "moved:7"}));
    // Only the task with removeRequested leaves the list. Disabled and inactive ones are skipped
    // but stay listed, so 5 - 1 = 4.
    EXPECT_EQ(manager->tasks.count, 4);

    // Started once only, even across disabling.
    log.clear();
    moved->setEnabled(false);
    manager->tick(1);
    moved->setEnabled(true);
    manager->tick(2);
    EXPECT_EQ(log, (std::vector<std::string>{"last:1", "last:2", "moved:2"}));
}

TEST_F(Pacing, DestructionStopsEveryTaskInOrder)
{
    auto a = task("a");
    auto b = task("b");
    manager->release();
    manager = nullptr;
    // No tick has run, so stop is called even for tasks that were never started.
    EXPECT_EQ(log, (std::vector<std::string>{"a.stop", "b.stop"}));
    EXPECT_FALSE(a->active);
    EXPECT_EQ(TaskManager::instance, nullptr);
    EXPECT_EQ(a->refCount(), 1);
}

TEST_F(Pacing, ATaskRemovingItselfSurvivesItsUpdate)
{
    SmartPtr<LogTask> self = new LogTask(log, "self");
    manager->addTask(self);
    LogTask* raw = self.get();
    // From here the manager holds the only reference, so removing the task inside its own update
    // must not destroy it before update returns.
    self.reset();
    raw->action = [&] { manager->removeTask(raw); };
    manager->tick(3);
    manager->tick(3);
    EXPECT_EQ(log, (std::vector<std::string>{"self.start", "self:3"}));
    EXPECT_EQ(manager->tasks.count, 0);
}

} // namespace
