#include "host/ShellOpen.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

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

TEST(ShellOpen, StartsTheOpenerWithOneArgument)
{
    const auto dir = kv::test::makeTempDir("opener");
    const auto script = dir / "fake-open";
    const auto out = dir / "args.txt";
    {
        std::ofstream s(script);
        s << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > '" << out.string() << ".tmp'\nmv '"
          << out.string() << ".tmp' '" << out.string() << "'\n";
    }
    chmod(script.c_str(), 0755);
    const std::string previous = setShellOpener(script.string());

    EXPECT_EQ(shellOpen("https://example.org/?q=$(touch${IFS}x);rm&b='c'"), ShellOpenResult::Started);
    EXPECT_EQ(waitForFile(out), "[https://example.org/?q=$(touch${IFS}x);rm&b='c']");

    setShellOpener(dir.string() + "/no-such-program");
    EXPECT_EQ(shellOpen("https://example.org/"), ShellOpenResult::Failed);
    setShellOpener(previous);
}

} // namespace
