/*
 * Checks which targets may be opened and what the opener program receives. The table test asks
 * only for a verdict on the acceptable targets, so it opens nothing. The other tests install a
 * script with setShellOpener, keep the previous opener to put back at the end, and learn what the
 * script saw from a file it writes.
 */
#include "host/ShellOpen.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "host/System.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace kv::host;

TEST(ShellOpen, AcceptsWebAddressesAndExistingFilesOnly)
{
    const auto dir = kv::test::makeTempDir("open");
    const auto file = dir / "readme.txt";
    std::ofstream(file) << "x";

    struct Case {
        std::string target;
        bool accepted;
    };
    // Capitals in the scheme do not matter, but something must follow it, without blanks or line
    // breaks. A path must name an existing file: the folder itself is refused.
    const Case cases[] = {
        {"http://example.org/more", true},
        {"HTTPS://example.org/a?b=c&d=e", true},
        {"https://", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n--help", false},
        {"ftp://example.org/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"", false},
        {file.string(), true},
        {(dir / "missing.txt").string(), false},
        {dir.string(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isShellOpenTarget(c.target), c.accepted) << c.target;
        if (!c.accepted) {
            EXPECT_EQ(shellOpen(c.target), ShellOpenResult::Refused) << c.target;
        }
    }
}

// Waits up to 1000 times 10 ms, about ten seconds; if the file never appears the answer is empty
// and the caller's comparison fails.
std::string waitForFile(const std::filesystem::path& path)
{
    // The opener runs in its own process; give it ample time to write.
    for (int i = 0; i < 1000 && !std::filesystem::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A stand-in opener in `dir` whose shell command `report` writes what it saw to the
// returned file (whole, once the command is through).
std::filesystem::path writeOpener(const std::filesystem::path& dir, const std::string& report)
{
    const auto script = dir / "fake-open";
    const auto out = dir / "seen.txt";
    {
        // The inner block closes the script before it is run: Linux refuses to execute a file
        // still open for writing.
        std::ofstream s(script);
        // The redirection follows `report` directly, so that must be a single command or loop.
        // Renaming the finished file means that waitForFile cannot find it half written.
        s << "#!/bin/sh\n" << report << " > '" << out.string() << ".tmp'\nmv '" << out.string() << ".tmp' '"
          << out.string() << "'\n";
    }
    chmod(script.c_str(), 0755);
    return out;
}

TEST(ShellOpen, StartsTheOpenerWithOneArgument)
{
    const auto dir = kv::test::makeTempDir("opener");
    // The brackets mark where each argument begins and ends, so an address split in two would show
    // as two pairs.
    const auto out = writeOpener(dir, "for a in \"$@\"; do printf '[%s]' \"$a\"; done");
    const std::string previous = setShellOpener((dir / "fake-open").string());

    EXPECT_EQ(shellOpen("https://example.org/?q=$(touch${IFS}x);rm&b='c'"), ShellOpenResult::Started);
    EXPECT_EQ(waitForFile(out), "[https://example.org/?q=$(touch${IFS}x);rm&b='c']");

    setShellOpener(dir.string() + "/no-such-program");
    EXPECT_EQ(shellOpen("https://example.org/"), ShellOpenResult::Failed);
    setShellOpener(previous);
}

// The rasteriser thread count the game sets for itself stays out of the opener (and the
// browser it starts); one the user set is passed on.
TEST(ShellOpen, TheOpenerGetsTheUsersEnvironmentNotTheGamesOwn)
{
    const kv::test::ScopedVariable threads("LP_NUM_THREADS", nullptr);
    {
        VideoSubsystem video;
        ASSERT_TRUE(video.ok()) << video.error();
    }
    if (!std::getenv("LP_NUM_THREADS"))
        GTEST_SKIP() << "the game leaves the count to the driver on this machine";

    const auto dir = kv::test::makeTempDir("opener-env");
    // The shell puts in "unset" only if the variable is missing; an empty one would give "[]".
    const auto out = writeOpener(dir, "printf '[%s]' \"${LP_NUM_THREADS-unset}\"");
    const std::string previous = setShellOpener((dir / "fake-open").string());

    EXPECT_EQ(shellOpen("https://example.org/"), ShellOpenResult::Started);
    EXPECT_EQ(waitForFile(out), "[unset]");
    // Otherwise the second wait would return at once with the first answer.
    std::filesystem::remove(out);
    threads.set("1");
    EXPECT_EQ(shellOpen("https://example.org/"), ShellOpenResult::Started);
    EXPECT_EQ(waitForFile(out), "[1]");
    setShellOpener(previous);
}

} // namespace
