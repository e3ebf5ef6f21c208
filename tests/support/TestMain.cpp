// Test entry: every test program runs against its own temporary home, so saved
// settings, players and scores never touch the developer's real files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "tests/support/TestEnvironment.h"

namespace {

// The folder the scratch folder is made in: the one a parent hands down in
// KAVRIN_TEST_ROOT (the test runner's wrapper, or this program when a death test
// runs it anew), so that whoever made that folder removes ours with it even when
// we crash; otherwise the system's temporary folder.
std::filesystem::path scratchParent()
{
    std::error_code ignored;
    if (const char* parent = std::getenv("KAVRIN_TEST_ROOT"); parent && std::filesystem::is_directory(parent, ignored))
        return parent;
    return std::filesystem::temp_directory_path();
}

class TemporaryHome : public ::testing::Environment {
public:
    void SetUp() override
    {
        std::string pattern = (scratchParent() / "kavrin-test-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        root_ = pattern;
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "HOME"}) {
            const std::filesystem::path dir = root_ / var;
            std::filesystem::create_directories(dir);
            setenv(var, dir.c_str(), 1);
        }
        setenv("KAVRIN_TEST_ROOT", root_.c_str(), 1);
        kv::test::setTemporaryRoot(root_);
    }

    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

private:
    std::filesystem::path root_;
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new TemporaryHome); // gtest owns it
    return RUN_ALL_TESTS();
}
