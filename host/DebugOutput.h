#pragma once
// Diagnostic text for the developer: written to stderr as given (no line end is
// added). A test can capture it with a sink. Any thread: lines never mix.
#include <functional>
#include <string>
#include <string_view>

namespace kv::host {

void debugOutput(std::string_view text);

using DebugSink = std::function<void(std::string_view)>;
// Replaces the output (an empty function restores stderr); returns the previous sink.
DebugSink setDebugSink(DebugSink sink);

} // namespace kv::host
