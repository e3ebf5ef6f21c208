#pragma once
// The system's millisecond clock under the names the framework's callers use.
//
// timeGetTime is the system's own millisecond count (since it started, wrapping
// like a 32-bit counter; a test's time source when one is installed). A reading
// taken for frame timing is wrapped in timeBeginPeriod(1) / timeEndPeriod(1),
// which ask for a timer of that resolution around it: our host clock always counts
// whole milliseconds, so a request changes nothing but is kept, and each begin
// must be matched by an end of the same period. Main thread only.
#include <cstdint>

namespace QZ2 {

inline constexpr uint32_t kTimerNoError = 0;
// A period of 0, or an end without a begin of that period.
inline constexpr uint32_t kTimerNoCanDo = 97;

uint32_t timeGetTime();
uint32_t timeBeginPeriod(uint32_t periodMs);
uint32_t timeEndPeriod(uint32_t periodMs);
// How many begun periods are still waiting for their end.
int openTimerPeriods();

} // namespace QZ2
