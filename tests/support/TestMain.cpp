// Test entry: every test program runs against its own temporary home, so saved
// settings, players and scores never touch the developer's real files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "tests/support/TestEnvironment.h"

namespace {

class TemporaryHome : public ::testing::Environment {
public:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kavrin-test-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        root_ = pattern;
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "HOME"}) {
            const std::filesystem::path dir = root_ / var;
            std::filesystem::create_directories(dir);
            setenv(var, dir.c_str(), 1);
        }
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
