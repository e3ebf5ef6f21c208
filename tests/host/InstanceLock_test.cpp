#include "host/InstanceLock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

#include "tests/support/TestEnvironment.h"

namespace {

using kv::host::InstanceLock;

// Runs `body` in a child process and returns its exit code.
template <class F>
int inChild(F body)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(InstanceLock, SecondProcessFindsTheLockHeld)
{
    InstanceLock lock;
    ASSERT_EQ(lock.acquire("Kavrin Final"), InstanceLock::Result::Acquired);
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(lock.path().parent_path(), std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Quillmoor");

    const int held = inChild([] {
        InstanceLock other;
        return other.acquire("Kavrin Final") == InstanceLock::Result::HeldElsewhere ? 0 : 1;
    });
    EXPECT_EQ(held, 0);

    lock.release();
    const int free = inChild([] {
        InstanceLock other;
        return other.acquire("Kavrin Final") == InstanceLock::Result::Acquired ? 0 : 1;
    });
    EXPECT_EQ(free, 0);
}

TEST(InstanceLock, SecondStartAsksTheHolderToComeForward)
{
    EXPECT_FALSE(InstanceLock::requestRaise("Raise Test")); // nobody holds it
    InstanceLock lock;
    ASSERT_EQ(lock.acquire("Raise Test"), InstanceLock::Result::Acquired);
    EXPECT_FALSE(lock.takeRaiseRequest());
    const int asked = inChild([] { return InstanceLock::requestRaise("Raise Test") ? 0 : 1; });
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(lock.takeRaiseRequest());
    EXPECT_FALSE(lock.takeRaiseRequest());
    lock.release();
    EXPECT_FALSE(InstanceLock::requestRaise("Raise Test"));
}

TEST(InstanceLock, DifferentNamesDoNotMeet)
{
    InstanceLock a;
    InstanceLock b;
    EXPECT_EQ(a.acquire("one"), InstanceLock::Result::Acquired);
    EXPECT_EQ(b.acquire("two"), InstanceLock::Result::Acquired);
}

// Two starts that see the same data folder share one lock, whether or not a
// runtime folder is set.
TEST(InstanceLock, LockLivesBesideTheData)
{
    InstanceLock lock;
    ASSERT_EQ(lock.acquire("../evil/name"), InstanceLock::Result::Acquired);
    EXPECT_EQ(lock.path().filename(), "_.._evil_name.instance.lock");
    const int withoutRuntime = inChild([] {
        unsetenv("XDG_RUNTIME_DIR");
        InstanceLock other;
        return other.acquire("../evil/name") == InstanceLock::Result::HeldElsewhere ? 0 : 1;
    });
    EXPECT_EQ(withoutRuntime, 0);
}

// A data home the user cannot write: the folder for the lock cannot be made, and
// the warning names that cause, not the "no such file" the open adds after it.
TEST(InstanceLock, AFolderThatCannotBeMadeIsTheCauseTold)
{
    namespace fs = std::filesystem;
    // Where the user can reach but not write: the scratch folders are private to root.
    char base[] = "/tmp/kavrin-closed-home-XXXXXX";
    ASSERT_NE(::mkdtemp(base), nullptr);
    fs::permissions(base, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    const fs::path home = fs::path(base) / "closed";
    fs::create_directories(home);
    fs::permissions(home, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const int told = inChild([&home] {
        // Root writes anywhere: the child becomes an ordinary user first.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return 2;
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
        InstanceLock lock;
        if (lock.acquire("Closed Home") != InstanceLock::Result::Acquired)
            return 3;
        const std::string& warning = lock.warning();
        // In plain words: what it means for the player is that nothing changes.
        const bool namesCause = warning.find("cannot be made: Permission denied") != std::string::npos &&
                                warning.find("No such file") == std::string::npos &&
                                warning.find("; a second copy of the game is still kept from starting") !=
                                    std::string::npos;
        if (!namesCause)
            std::fprintf(stderr, "warning: %s\n", warning.c_str());
        return namesCause ? 0 : 1;
    });
    fs::permissions(home, fs::perms::owner_all);
    fs::remove_all(base);
    EXPECT_EQ(told, 0);
}

TEST(InstanceLock, SafeNamesStayInsideTheFolder)
{
    EXPECT_EQ(InstanceLock::safeName("Dig Camp: 2"), "Dig_Camp__2");
    EXPECT_EQ(InstanceLock::safeName(".."), "_..");
    EXPECT_EQ(InstanceLock::safeName(""), "_");
}

// Whatever the lock file has become, before the first start or while it runs,
// a second start is refused, and once the first has gone the next one starts.
TEST(InstanceLock, ASecondStartIsRefusedWhateverTheLockFileHasBecome)
{
    namespace fs = std::filesystem;
    const fs::path file = InstanceLock::lockFolder() / (InstanceLock::safeName("Tamper Test") + ".instance.lock");
    fs::create_directories(file.parent_path());
    const auto clear = [&file] {
        std::error_code ignored;
        fs::permissions(file, fs::perms::owner_all, fs::perm_options::replace | fs::perm_options::nofollow, ignored);
        fs::remove_all(file, ignored);
    };
    struct Case {
        const char* what;
        std::function<void()> make;
        bool usable; // the lock file itself can still be held
    };
    const Case cases[] = {
        {"absent", [] {}, true},
        {"an ordinary file", [&file] { std::ofstream(file) << "4242\n"; }, true},
        {"a folder", [&file] { fs::create_directories(file / "inside"); }, false},
        {"unreadable",
         [&file] {
             std::ofstream(file) << "4242\n";
             fs::permissions(file, fs::perms::none);
         },
         ::geteuid() == 0},
        {"a dangling link", [&file] { fs::create_symlink(file.string() + ".nowhere", file); }, false},
        {"a named pipe", [&file] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, true},
    };
    for (const bool whileHeld : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (whileHeld ? ", made while held" : ", made before"));
            clear();
            if (!whileHeld)
                c.make();
            InstanceLock first;
            ASSERT_EQ(first.acquire("Tamper Test"), InstanceLock::Result::Acquired) << first.error();
            EXPECT_EQ(first.warning().empty(), whileHeld || c.usable) << first.warning();
            if (whileHeld) {
                clear();
                c.make();
            }
            const int refused = inChild([] {
                InstanceLock second;
                return second.acquire("Tamper Test") == InstanceLock::Result::HeldElsewhere && !second.held() ? 0 : 1;
            });
            EXPECT_EQ(refused, 0);
            first.release();
            const int started = inChild([] {
                InstanceLock second;
                return second.acquire("Tamper Test") == InstanceLock::Result::Acquired ? 0 : 1;
            });
            EXPECT_EQ(started, 0);
        }
    }
    clear();
}

} // namespace
