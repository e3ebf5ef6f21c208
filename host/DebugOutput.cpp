#include "host/DebugOutput.h"

#include <cstdio>

namespace kv::host {

namespace {
DebugSink g_sink;
}

void debugOutput(std::string_view text)
{
    if (g_sink) {
        g_sink(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

DebugSink setDebugSink(DebugSink sink)
{
    DebugSink previous = std::move(g_sink);
    g_sink = std::move(sink);
    return previous;
}

} // namespace kv::host
