/*
 * Checks where shared data and settings are kept and how a file is replaced as a whole. The
 * replacing tests work in temporary directories and judge from outside: by the bytes read back,
 * the inode number and the entries left in the directory. Where a changed environment or an ended
 * process is needed, a forked child provides it and is waited for first.
 */
#include "host/SharedFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TestEnvironment.h"

namespace {

// Binary mode keeps zero bytes as they are. A missing file reads as an empty string, just as an
// empty one does.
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

TEST(SharedFolder, WithoutHomeThePasswordDatabaseGivesIt)
{
    const pid_t pid = fork();
    if (pid == 0) {
        unsetenv("HOME");
        unsetenv("XDG_DATA_HOME");
        const passwd* user = getpwuid(getuid());
        _exit(user && kv::host::commonAppDataFolder() == std::string(user->pw_dir) + "/.local/share" ? 0 : 1);
    }
    // Read as a wait status, -1 is no normal exit, so a failed waitpid fails the test too.
    int status = -1;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(SharedFolder, ReplaceWritesWholeFileAndLeavesNoTemporary)
{
    const auto dir = kv::test::makeTempDir("replace");
    const auto file = dir / "saved.xml";
    ASSERT_TRUE(kv::host::replaceFileContents(file.string(), "first"));
    // The length is given because a plain literal would end at the zero byte, after two of the
    // seven characters.
    ASSERT_TRUE(kv::host::replaceFileContents(file.string(), std::string("se\0cond", 7)));
    EXPECT_EQ(contents(file), std::string("se\0cond", 7));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

// Saves at start-up rewrite what they read: the same bytes cost no write.
TEST(SharedFolder, ReplaceWithTheSameBytesLeavesTheFileAlone)
{
    const auto dir = kv::test::makeTempDir("replace-same");
    const auto file = dir / "scores.xml";
    // The inode number tells a new file under the same name from the old one left alone; 0 stands
    // for a failed stat.
    const auto fileId = [&file] {
        struct stat info {};
        return ::stat(file.c_str(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    ASSERT_TRUE(kv::host::replaceFileContents(file.string(), "rows"));
    const ino_t first = fileId();
    ASSERT_TRUE(kv::host::replaceFileContents(file.string(), "rows"));
    EXPECT_EQ(fileId(), first);
    // Each text replaces the one before it. "rowz" is as long as "rows", so comparing sizes alone
    // would miss the change.
    for (const char* other : {"rowz", "rows and more", ""}) {
        const ino_t before = fileId();
        ASSERT_TRUE(kv::host::replaceFileContents(file.string(), other));
        EXPECT_NE(fileId(), before) << other;
        EXPECT_EQ(contents(file), other);
    }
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
    // Just saved.xml and blocked: a temporary file left here by a failed call would make three.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2);
}

// A save killed half-way leaves its temporary file; the next save in that folder
// removes it, but never the file of a process still running.
TEST(SharedFolder, NextSaveRemovesTemporaryFilesOfEndedProcesses)
{
    const auto dir = kv::test::makeTempDir("stale");
    const auto file = dir / "players.xml";
    const pid_t pid = fork();
    if (pid == 0) {
        // The stream is a temporary object that closes at the end of this statement, so the text
        // is on file before _exit, which runs no destructors.
        std::ofstream(kv::host::temporaryFileName(file.string(), 7)) << "half";
        _exit(0);
    }
    int status = 0;
    // Until it is waited for, an ended child still holds its process number and could pass for
    // running.
    waitpid(pid, &status, 0);
    const std::string running = kv::host::temporaryFileName((dir / "other.xml").string(), 1);
    std::ofstream(running) << "writing";
    std::ofstream(dir / "notes.tmp12-x") << "not ours";
    ASSERT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 3);

    ASSERT_TRUE(kv::host::replaceFileContents((dir / "scores.xml").string(), "saved"));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        left.push_back(entry.path().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{(dir / "notes.tmp12-x").string(), running, (dir / "scores.xml").string()}));
}

} // namespace
