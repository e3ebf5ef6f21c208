/*
 * Runs the listed tasks once per frame. stampTime must come before runFrame, which turns the gap
 * between the last two clock readings into elapsed milliseconds for tick. While tick walks the
 * list, addTask and removeTask only queue their changes, and the outermost tick applies them at
 * its end. The timed variant also waits and limits the elapsed time.
 */
#include "framework/platform/TaskManager.h"

#include "framework/platform/SystemTime.h"
#include "framework/platform/TaskmanagerTimed.h"
#include "host/Clock.h"

namespace QZ2 {

TaskManager::~TaskManager()
{
    // A newer manager that has taken over as the instance stays in place.
    if (instance == this)
        instance = nullptr;
    for (int i = 0; i < tasks.count; ++i) {
        // This reference keeps the task alive through stop().
        SmartPtr<iTask> task = tasks[i];
        task->active = false;
        task->stop();
    }
    tasks.clear();
    pendingChanges.clear();
}

void TaskManager::runFrame() { tick(static_cast<int>(now - previous)); }

int64_t TaskManager::frameTime()
{
    const TaskManager* manager = instance;
    return manager ? manager->now.load() : 0;
}

int64_t TaskManager::readClock()
{
    timeBeginPeriod(1);
    const uint32_t reading = timeGetTime();
    timeEndPeriod(1);
    return static_cast<int64_t>(reading);
}

void TaskManager::stampTime()
{
    previous = now;
    now = readClock();
}

void TaskManager::addNow(const SmartPtr<iTask>& task)
{
    // Adding a listed task again moves it to the end, so it never runs twice a frame.
    for (int i = 0; i < tasks.count; ++i) {
        if (tasks[i] == task) {
            tasks.remove(i);
            break;
        }
    }
    tasks.pushBack(task);
}

void TaskManager::removeNow(const SmartPtr<iTask>& task)
{
    for (int i = 0; i < tasks.count; ++i) {
        if (tasks[i] == task) {
            tasks.remove(i);
            return;
        }
    }
}

void TaskManager::addTask(SmartPtr<iTask> task)
{
    if (!task)
        return;
    if (tickDepth > 0)
        pendingChanges.pushBack({true, task});
    else
        addNow(task);
}

void TaskManager::removeTask(SmartPtr<iTask> task)
{
    if (!task)
        return;
    if (tickDepth > 0)
        pendingChanges.pushBack({false, task});
    else
        removeNow(task);
}

void TaskManager::tick(int elapsedMs)
{
    ++tickDepth;
    const int count = tasks.count;
    for (int i = 0; i < count && i < tasks.count; ++i) {
        // Held for the call: a task may drop its last other reference while it runs.
        SmartPtr<iTask> task = tasks[i];
        if (task->removeRequested) {
            // Only queued here, since tickDepth is above 0; removing at once would shift the next
            // task into this index and skip it.
            removeTask(task);
        } else if (task->enabled && task->active) {
            if (!task->started) {
                task->start();
                task->started = true;
            }
            task->update(elapsedMs);
        }
    }
    --tickDepth;
    if (tickDepth == 0 && pendingChanges.count > 0) {
        // Applied in order of request: an add followed by a removal of the same task leaves it
        // out.
        QZVector<std::pair<bool, SmartPtr<iTask>>> changes = std::move(pendingChanges);
        pendingChanges.clear();
        for (const auto& [add, task] : changes) {
            if (add)
                addNow(task);
            else
                removeNow(task);
        }
    }
}

TaskmanagerTimed* TaskmanagerTimed::createInstance()
{
    auto* manager = new TaskmanagerTimed();
    instance = manager;
    manager->addRef();
    return manager;
}

int64_t TaskmanagerTimed::periodForFps(int maxFps)
{
    // Division rounds down: 60 gives 16 ms, 144 gives 6 ms.
    if (maxFps <= 0)
        maxFps = 60;
    // Above 1000 frames per second the period would be 0; it stays positive.
    return maxFps > 1000 ? 1 : 1000 / maxFps;
}

void TaskmanagerTimed::runFrame()
{
    // The 32-bit clock wraps after about 49.7 days: a negative step counts as no time.
    int64_t elapsed = now - previous;
    if (elapsed < 0)
        elapsed = 0;
    if (elapsed < period) {
        kv::host::sleepMilliseconds(static_cast<uint32_t>(period - elapsed));
        // With period 16 and 5 ms gone, the sleep asks for 11; reading again measures the time
        // really slept and gives the next frame its starting point.
        now = readClock();
        elapsed = now - previous;
        if (elapsed < 0)
            elapsed = 0;
    }
    // `now` keeps the real time, so the excess is dropped, not carried into the next frame.
    if (elapsed > kMaxElapsed)
        elapsed = kMaxElapsed;
    tick(static_cast<int>(elapsed));
}

} // namespace QZ2
