#pragma once
// Opens a web address or a file with the desktop's default program.
//
// Only http and https addresses and existing regular files are accepted; the
// opener ("xdg-open" unless replaced) is started with posix_spawn and an argument
// vector, never through a shell, and reaped in the background. Main thread only.
#include <string>
#include <string_view>

namespace kv::host {

enum class ShellOpenResult { Started, Refused, Failed };

// Whether `target` may be handed to the opener: an http(s) address without
// spaces or control characters, or the path of an existing regular file.
bool isShellOpenTarget(std::string_view target);

ShellOpenResult shellOpen(const std::string& target);

// Replaces the opener program (a name looked up in PATH, or a path); returns the old one.
std::string setShellOpener(std::string program);

} // namespace kv::host
