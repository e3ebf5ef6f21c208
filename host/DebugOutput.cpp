#include "host/DebugOutput.h"

#include <cstdio>
#include <mutex>

namespace kv::host {

namespace {
DebugSink g_sink;
// The loader thread reports too; a sink may itself write (hence recursive).
std::recursive_mutex g_lock;
} // namespace

void debugOutput(std::string_view text)
{
    std::lock_guard lock(g_lock);
    if (g_sink) {
        g_sink(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

DebugSink setDebugSink(DebugSink sink)
{
    std::lock_guard lock(g_lock);
    DebugSink previous = std::move(g_sink);
    g_sink = std::move(sink);
    return previous;
}

} // namespace kv::host
