#pragma once
// Files that other programs write (zip, oggenc, sox, python3), made at test time
// by those programs; scripts/install-deps.sh installs them.
#include <filesystem>
#include <string>

namespace kv::test {

// Runs a command line through /bin/sh; true when it exits with status 0. A failure
// adds a test failure naming the command and its output.
bool runTool(const std::string& commandLine);

// The path in single quotes for a shell command line.
std::string shellQuoted(const std::filesystem::path& path);

} // namespace kv::test
