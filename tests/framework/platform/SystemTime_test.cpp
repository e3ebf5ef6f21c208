#include "framework/platform/SystemTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "framework/platform/TaskManager.h"
#include "host/Clock.h"

namespace {

using namespace QZ2;

// The system's count since it started, not the time since our own start: it
// differs from run to run (which seeds depend on), and a test's source replaces it.
TEST(SystemTime, TimeGetTimeIsTheSystemsCountOrTheInstalledSource)
{
    const auto sinceBoot = std::chrono::steady_clock::now().time_since_epoch();
    const auto expected = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceBoot).count());
    // Unsigned difference: right across the counter's wrap too.
    EXPECT_LT(timeGetTime() - expected, 60000u) << "the system's millisecond count";

    kv::host::ManualClock clock(5000);
    const kv::host::ScopedTimeSource installed(&clock);
    EXPECT_EQ(timeGetTime(), 5000u);
    clock.advance(16);
    EXPECT_EQ(timeGetTime(), 5016u);
}

TEST(SystemTime, EveryBegunPeriodEndsOnceAndAPeriodOfZeroIsRefused)
{
    const struct {
        bool begin;
        uint32_t period;
        uint32_t answer;
        int open;
    } steps[] = {
        {true, 1, kTimerNoError, 1},   {true, 5, kTimerNoError, 2},  {false, 1, kTimerNoError, 1},
        {false, 1, kTimerNoCanDo, 1},  {true, 0, kTimerNoCanDo, 1},  {false, 0, kTimerNoCanDo, 1},
        {false, 5, kTimerNoError, 0},  {false, 5, kTimerNoCanDo, 0}, {true, 1, kTimerNoError, 1},
        {true, 1, kTimerNoError, 2},   {false, 1, kTimerNoError, 1}, {false, 1, kTimerNoError, 0},
    };
    ASSERT_EQ(openTimerPeriods(), 0);
    int index = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(index++);
        EXPECT_EQ(step.begin ? timeBeginPeriod(step.period) : timeEndPeriod(step.period), step.answer);
        EXPECT_EQ(openTimerPeriods(), step.open);
    }
}

// A source that notes how many timer periods were open at each reading.
class WatchingClock : public kv::host::ManualClock {
public:
    uint32_t now() override
    {
        openAtReading.push_back(openTimerPeriods());
        return ManualClock::now();
    }
    std::vector<int> openAtReading;
};

TEST(SystemTime, TheFrameClockIsReadInsideAOneMillisecondPeriod)
{
    WatchingClock clock;
    clock.set(123456);
    const kv::host::ScopedTimeSource installed(&clock);
    EXPECT_EQ(TaskManager::readClock(), 123456);
    EXPECT_EQ(clock.openAtReading, std::vector<int>{1});
    EXPECT_EQ(openTimerPeriods(), 0) << "the period ends after the reading";
}

} // namespace
