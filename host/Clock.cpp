/*
 * Sends the program's clock readings and sleeps through one replaceable source, consulted on each
 * call, and falls back to the steady clock and a real thread sleep while none is installed.
 */
#include "host/Clock.h"

#include <chrono>
#include <thread>

namespace kv::host {

namespace {

const std::chrono::steady_clock::time_point g_start = std::chrono::steady_clock::now();
TimeSource* g_source = nullptr;

} // namespace

uint32_t milliseconds()
{
    if (g_source)
        return g_source->now();
    const auto elapsed = std::chrono::steady_clock::now() - g_start;
    // The cast keeps the low 32 bits: the count returns to 0 after 4294967296 ms, about 49.7 days.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

uint32_t systemMilliseconds()
{
    if (g_source)
        return g_source->now();
    const auto sinceBoot = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceBoot).count());
}

void sleepMilliseconds(uint32_t ms)
{
    if (g_source) {
        g_source->sleep(ms);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TimeSource* setTimeSource(TimeSource* source)
{
    TimeSource* previous = g_source;
    g_source = source;
    return previous;
}

} // namespace kv::host
