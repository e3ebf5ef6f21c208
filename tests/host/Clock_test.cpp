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
