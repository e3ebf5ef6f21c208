#pragma once
// The millisecond clock and the sleep of the whole program.
//
// milliseconds() counts from program start on a monotonic clock and wraps like a
// 32-bit counter. Tests and the driven main loop install their own TimeSource
// (ManualClock) so frame times are exact and sleeps take no real time. The
// source is process-wide; install and remove it on the main thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kv::host {

class TimeSource {
public:
    virtual ~TimeSource() = default;
    virtual uint32_t now() = 0;
    virtual void sleep(uint32_t ms) = 0;
};

uint32_t milliseconds();
void sleepMilliseconds(uint32_t ms);
// The system's own millisecond count (since it started, wrapping like a 32-bit
// counter): unlike milliseconds() it differs from run to run, so it seeds what must
// not repeat between runs. With a source installed, the source's reading.
uint32_t systemMilliseconds();

// Installs `source` (not owned; null restores the real clock). Returns the previous one.
TimeSource* setTimeSource(TimeSource* source);

// A clock that only moves when told: sleeping advances it by the sleep, and every
// reading first adds `stepPerRead` (the simulated cost of the work between reads).
class ManualClock : public TimeSource {
public:
    // The sleeps `sleeps` keeps: the first ones, for the checks that read them. A clock
    // that drives whole days (a frame sleeps about once) would otherwise keep a record
    // that grows with every frame for as long as it runs.
    static constexpr size_t kKeptSleeps = 1024;

    explicit ManualClock(uint32_t start = 1000) : m_now(start) {}

    uint32_t now() override
    {
        m_now += stepPerRead;
        return m_now;
    }
    void sleep(uint32_t ms) override
    {
        if (sleeps.size() < kKeptSleeps)
            sleeps.push_back(ms);
        ++sleepCount;
        m_now += ms;
    }
    void advance(uint32_t ms) { m_now += ms; }
    void set(uint32_t value) { m_now = value; }
    [[nodiscard]] uint32_t peek() const { return m_now; }

    uint32_t stepPerRead = 0;
    std::vector<uint32_t> sleeps; // the first kKeptSleeps sleeps, in order
    uint64_t sleepCount = 0;      // every sleep

private:
    uint32_t m_now;
};

// Installs a source for the lifetime of the guard.
class ScopedTimeSource {
public:
    explicit ScopedTimeSource(TimeSource* source) : m_previous(setTimeSource(source)) {}
    ~ScopedTimeSource() { setTimeSource(m_previous); }
    ScopedTimeSource(const ScopedTimeSource&) = delete;
    ScopedTimeSource& operator=(const ScopedTimeSource&) = delete;

private:
    TimeSource* m_previous;
};

} // namespace kv::host
