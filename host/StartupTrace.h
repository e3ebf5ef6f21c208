#pragma once
// Timings of the start-up's steps for the developer: with KAVRIN_STARTUP_TRACE set
// in the environment, each traced step writes its length and its end (milliseconds
// since the program was loaded) to the debug output; otherwise it does nothing.
// Main thread.
#include <chrono>
#include <string>

namespace kv::host {

[[nodiscard]] bool startupTraceOn();

// Writes the time from the process's creation to now as a step of that length.
void traceTimeSinceStart(const char* name);

// Writes the CPU time the calling thread and the whole process have used so far,
// as "startup-cpu <name> thread N ms process M ms".
void traceCpuSoFar(const char* name);

class StartupStep {
public:
    explicit StartupStep(std::string name);
    ~StartupStep();
    StartupStep(const StartupStep&) = delete;
    StartupStep& operator=(const StartupStep&) = delete;

private:
    std::string m_name;
    std::chrono::steady_clock::time_point m_begin;
};

} // namespace kv::host
