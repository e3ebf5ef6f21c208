#include "tests/support/TestEnvironment.h"

#include <atomic>
#include <cstdlib>
#include <string>

namespace kv::test {

namespace {
std::filesystem::path g_root;
std::atomic<int> g_counter{0};
}

const std::filesystem::path& temporaryRoot() { return g_root; }
void setTemporaryRoot(const std::filesystem::path& root) { g_root = root; }

std::filesystem::path makeTempDir(const char* prefix)
{
    std::filesystem::path dir = g_root / (std::string(prefix) + "-" + std::to_string(++g_counter));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::filesystem::path sourceDir()
{
    const char* dir = std::getenv("KAVRIN_SOURCE_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::current_path();
}

std::filesystem::path binaryDir()
{
    const char* dir = std::getenv("KAVRIN_BINARY_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::current_path();
}

} // namespace kv::test
