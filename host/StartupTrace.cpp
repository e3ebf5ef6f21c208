/*
 * Writes start-up timings to the debug output, with every entry point returning early when tracing
 * is off. A StartupStep measures its own scope from constructor to destructor, while the two free
 * functions report totals up to the moment of the call.
 */
#include "host/StartupTrace.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "host/DebugOutput.h"
#include "host/System.h"

namespace kv::host {

bool startupTraceOn()
{
    // Read once at the first call, so a step's constructor and destructor agree; a variable set to
    // an empty value still counts as on.
    static const bool on = std::getenv("KAVRIN_STARTUP_TRACE") != nullptr;
    return on;
}

void traceTimeSinceStart(const char* name)
{
    if (!startupTraceOn())
        return;
    // Read before any output, so writing the first line isn't counted.
    const int since = millisecondsSinceStart();
    char line[160];
    const StartReadings readings = startReadings();
    // An unknown stamp reads -1, so 0 still names the stamp.
    std::snprintf(line, sizeof line, "start clock: creation %.1f stamp %.1f ms before loading; counted from the %s\n",
                  readings.sinceCreation, readings.sinceStamp, readings.sinceStamp >= 0 ? "stamp" : "creation");
    debugOutput(line);
    std::snprintf(line, sizeof line, "startup %-32s %8.1f ms  (until %d ms)\n", name, double(since), since);
    debugOutput(line);
}

void traceCpuSoFar(const char* name)
{
    if (!startupTraceOn())
        return;
    // 1 s and 250,000,000 ns give 1250.0; a failed read gives -1.0.
    const auto ms = [](clockid_t clock) {
        timespec now{};
        return clock_gettime(clock, &now) == 0 ? double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6 : -1.0;
    };
    char line[160];
    std::snprintf(line, sizeof line, "startup-cpu %s thread %.1f ms process %.1f ms\n", name,
                  ms(CLOCK_THREAD_CPUTIME_ID), ms(CLOCK_PROCESS_CPUTIME_ID));
    debugOutput(line);
}

StartupStep::StartupStep(std::string name) : m_name(startupTraceOn() ? std::move(name) : std::string())
{
    if (startupTraceOn())
        m_begin = std::chrono::steady_clock::now();
}

StartupStep::~StartupStep()
{
    if (!startupTraceOn())
        return;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_begin).count();
    char line[160];
    // A step running from 120 to 150 ms prints 30.0 and "until 150".
    std::snprintf(line, sizeof line, "startup %-32s %8.1f ms  (until %d ms)\n", m_name.c_str(), ms,
                  millisecondsSinceStart());
    debugOutput(line);
}

} // namespace kv::host
