/*
 * Passes the host clock through and keeps a process-wide list of begun timer periods, from which a
 * matching end removes one entry.
 */
#include "framework/platform/SystemTime.h"

#include <algorithm>
#include <vector>

#include "host/Clock.h"

namespace QZ2 {

namespace {

std::vector<uint32_t>& openPeriods()
{
    static std::vector<uint32_t> periods;
    return periods;
}

} // namespace

uint32_t timeGetTime() { return kv::host::systemMilliseconds(); }

uint32_t timeBeginPeriod(uint32_t periodMs)
{
    if (periodMs == 0)
        return kTimerNoCanDo;
    openPeriods().push_back(periodMs);
    return kTimerNoError;
}

uint32_t timeEndPeriod(uint32_t periodMs)
{
    std::vector<uint32_t>& periods = openPeriods();
    const auto found = std::find(periods.rbegin(), periods.rend(), periodMs);
    if (periodMs == 0 || found == periods.rend())
        return kTimerNoCanDo;
    // base() points one past a reverse iterator's element, hence the extra step: ending 1 in {1,
    // 5, 1} erases index 2.
    periods.erase(std::next(found).base());
    return kTimerNoError;
}

int openTimerPeriods() { return static_cast<int>(openPeriods().size()); }

} // namespace QZ2
