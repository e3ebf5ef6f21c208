#pragma once
// The task manager that paces frames: each frame first sleeps out the rest of the
// frame period, then runs the tasks with the elapsed time capped at 100 ms, so a
// stall never makes the game jump. The clock and the sleep are the host's (a test
// drives them with a ManualClock). Main thread only.
#include "framework/platform/TaskManager.h"

namespace QZ2 {

class TaskmanagerTimed : public TaskManager {
    QZ2_OBJECT(types::TaskmanagerTimed)
public:
    static constexpr int64_t kDefaultPeriod = 16;
    static constexpr int64_t kMaxElapsed = 100;

    TaskmanagerTimed() { period = kDefaultPeriod; }

    // Creates the timed manager with a 16 ms period, makes it the global task manager and retains it.
    static TaskmanagerTimed* createInstance();
    // The frame period for a "max_fps" value: 1000 / fps (at least 1), 60 frames for 0 or less.
    static int64_t periodForFps(int maxFps);

    void runFrame() override;
};

} // namespace QZ2
