#pragma once
// How long a test that plays the real game waits for it to move on before it calls
// the run stuck. The game waits in two kinds of time: its animations and timers run
// on the test's clock, one step a frame, while the loader decodes on its own thread
// in wall time however fast or slow the frames go. A wait runs out only when both
// the frames a step may take and a generous wall time have gone by, so a slow or
// busy machine (a sanitizer's slowdown, other work) only makes a run slower.
#include <chrono>

namespace kv::test {

class Patience {
public:
    using Clock = std::chrono::steady_clock;

    explicit Patience(int frames, Clock::duration wall = std::chrono::seconds(300))
        : m_frames(frames), m_wall(wall)
    {
    }

    // The run moved on: the wait starts again.
    void reset()
    {
        m_waited = 0;
        m_since = Clock::now();
    }

    // One more frame without progress; true once the wait has run out.
    bool runOut()
    {
        return ++m_waited > m_frames && Clock::now() - m_since > m_wall;
    }

private:
    int m_frames;
    Clock::duration m_wall;
    int m_waited = 0;
    Clock::time_point m_since = Clock::now();
};

} // namespace kv::test
