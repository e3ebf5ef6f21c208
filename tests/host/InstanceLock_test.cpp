#include "host/InstanceLock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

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

TEST(InstanceLock, SafeNamesStayInsideTheFolder)
{
    EXPECT_EQ(InstanceLock::safeName("Dig Camp: 2"), "Dig_Camp__2");
    EXPECT_EQ(InstanceLock::safeName(".."), "_..");
    EXPECT_EQ(InstanceLock::safeName(""), "_");
}

} // namespace
