#include "host/SharedFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/TestEnvironment.h"

namespace {

std::string contents(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SharedFolder, FoldersFollowXdgVariables)
{
    EXPECT_EQ(kv::host::commonAppDataFolder(), std::getenv("XDG_DATA_HOME"));
    EXPECT_EQ(kv::host::userConfigFolder(), std::getenv("XDG_CONFIG_HOME"));
}

TEST(SharedFolder, ReplaceWritesWholeFileAndLeavesNoTemporary)
{
    const auto dir = kv::test::makeTempDir("replace");
    const auto file = dir / "saved.xml";
    ASSERT_TRUE(kv::host::replaceFileContents(file.string(), "first"));
    ASSERT_TRUE(kv::host::replaceFileContents(file.string(), std::string("se\0cond", 7)));
    EXPECT_EQ(contents(file), std::string("se\0cond", 7));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

TEST(SharedFolder, FailedReplaceKeepsOldFile)
{
    const auto dir = kv::test::makeTempDir("replace-fail");
    const auto file = dir / "saved.xml";
    ASSERT_TRUE(kv::host::replaceFileContents(file.string(), "old"));
    // A folder where the file should go cannot be replaced by a file.
    std::filesystem::create_directory(dir / "blocked");
    std::ofstream(dir / "blocked" / "inside") << "x";
    EXPECT_FALSE(kv::host::replaceFileContents((dir / "blocked").string(), "new"));
    EXPECT_FALSE(kv::host::replaceFileContents((dir / "missing" / "x").string(), "new"));
    EXPECT_EQ(contents(file), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2);
}

} // namespace
