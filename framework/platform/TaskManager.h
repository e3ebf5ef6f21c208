#pragma once
// Runs the per-frame tasks in list order. The manager holds a reference on every
// task. Tasks added or removed while a frame runs take effect when it ends: an
// added task first runs in the next frame, at the end of the list; a removed one
// completes the current frame. One global instance (TaskManager::instance),
// created by the application's "taskmanager" command. Main thread only, but for
// the frame time stamp and the instance, which the loader thread reads too.
#include <atomic>
#include <cstdint>
#include <utility>

#include "framework/core/BaseObject.h"
#include "framework/core/QZVector.h"
#include "framework/core/SharedInstance.h"
#include "framework/core/SmartPtr.h"
#include "framework/core/TypeRecords.h"
#include "framework/platform/iTask.h"

namespace QZ2 {

class TaskManager : public BaseObject, public iSharedInstance<TaskManager> {
    QZ2_OBJECT(types::TaskManager)
public:
    TaskManager() = default;
    // Clears `active` and calls stop on every task in order, then releases them.
    ~TaskManager() override;
    TaskManager(const TaskManager&) = delete;
    TaskManager& operator=(const TaskManager&) = delete;

    // Base: tick with now - previous.
    virtual void runFrame();

    void addTask(SmartPtr<iTask> task);
    void removeTask(SmartPtr<iTask> task);
    // Runs one frame of the tasks with the elapsed milliseconds.
    void tick(int elapsedMs);
    // The main loop's time stamp: previous = now, now = the millisecond clock.
    void stampTime();
    // The millisecond clock as the frame time stamps read it.
    static int64_t readClock();
    // The instance's time stamp, 0 without an instance; any thread.
    static int64_t frameTime();

    std::atomic<int64_t> now{0}; // written by the main thread, read by the loader too
    int64_t previous = 0;
    int64_t period = 0;
    QZVector<SmartPtr<iTask>> tasks;
    QZVector<std::pair<bool, SmartPtr<iTask>>> pendingChanges;
    int tickDepth = 0;

private:
    void addNow(const SmartPtr<iTask>& task);
    void removeNow(const SmartPtr<iTask>& task);
};

} // namespace QZ2
