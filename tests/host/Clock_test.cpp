#include "host/Clock.h"

#include <gtest/gtest.h>

namespace {

using kv::host::ManualClock;

TEST(Clock, ManualClockServesReadingsAndSleeps)
{
    ManualClock clock(500);
    kv::host::ScopedTimeSource scope(&clock);
    EXPECT_EQ(kv::host::milliseconds(), 500u);
    kv::host::sleepMilliseconds(16);
    EXPECT_EQ(kv::host::milliseconds(), 516u);
    clock.stepPerRead = 5;
    EXPECT_EQ(kv::host::milliseconds(), 521u);
    EXPECT_EQ(clock.sleeps, (std::vector<uint32_t>{16}));
    EXPECT_EQ(clock.sleepCount, 1u);
}

// A clock that drives frame after frame keeps the same record however long it runs:
// the first sleeps, in order, and the count of all; the time still moves by each.
TEST(Clock, ManualClockKeepsTheFirstSleepsAndCountsTheRest)
{
    ManualClock clock(0);
    kv::host::ScopedTimeSource scope(&clock);
    constexpr uint32_t kSleeps = ManualClock::kKeptSleeps * 4;
    uint32_t slept = 0;
    for (uint32_t i = 0; i < kSleeps; ++i) {
        kv::host::sleepMilliseconds(i % 3);
        slept += i % 3;
    }
    ASSERT_EQ(clock.sleeps.size(), ManualClock::kKeptSleeps);
    for (size_t i = 0; i < clock.sleeps.size(); ++i)
        ASSERT_EQ(clock.sleeps[i], i % 3) << i;
    const size_t held = clock.sleeps.capacity();
    kv::host::sleepMilliseconds(1);
    EXPECT_EQ(clock.sleeps.capacity(), held);
    EXPECT_EQ(clock.sleepCount, uint64_t{kSleeps} + 1);
    EXPECT_EQ(clock.peek(), slept + 1);
}

TEST(Clock, ScopeRestoresTheRealClock)
{
    ManualClock clock(7);
    {
        kv::host::ScopedTimeSource scope(&clock);
        EXPECT_EQ(kv::host::milliseconds(), 7u);
    }
    // The real clock never goes backwards and never reads the fake value by accident.
    const uint32_t a = kv::host::milliseconds();
    kv::host::sleepMilliseconds(2);
    const uint32_t b = kv::host::milliseconds();
    EXPECT_GE(b, a + 2);
    EXPECT_TRUE(clock.sleeps.empty());
}

} // namespace
