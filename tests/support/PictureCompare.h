#pragma once
// Read-back pictures checked against PNG files kept in the repository. When a
// picture differs (or the expected file is missing), the actual picture is
// written beside the expected one as "<name>.actual.png", so it can be looked at
// and, when right, copied over the expected file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace kv::test {

// ARGB pixels, row 0 at the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

bool writePng(const std::filesystem::path& path, const Picture& picture);
// False when the file is missing or not a PNG.
bool readPng(const std::filesystem::path& path, Picture& picture);

// Every channel of every pixel within `tolerance` of the expected picture; the
// alpha channel only when `withAlpha` (a back buffer's alpha means nothing).
::testing::AssertionResult picturesMatch(const Picture& actual, const std::filesystem::path& expected,
                                         int tolerance, bool withAlpha = false);

// A file under tests/ of the source tree.
std::filesystem::path testDataPath(const std::filesystem::path& relative);

} // namespace kv::test
