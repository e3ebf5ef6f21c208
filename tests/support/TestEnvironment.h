#pragma once
// Helpers shared by the test programs.
#include <filesystem>

namespace kv::test {

// The per-process temporary folder that holds the XDG folders of the run.
const std::filesystem::path& temporaryRoot();
void setTemporaryRoot(const std::filesystem::path& root);

// A fresh empty folder below the temporary root, unique per call.
std::filesystem::path makeTempDir(const char* prefix = "dir");

// The source tree (for fixtures under tests/) and the build tree.
std::filesystem::path sourceDir();
std::filesystem::path binaryDir();

} // namespace kv::test
