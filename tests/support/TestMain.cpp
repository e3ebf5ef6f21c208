// Test entry: every test program runs against its own temporary home, so saved
// settings, players and scores never touch the developer's real files; each test's
// scratch folders go when the test ends; and after the last test no thread of the
// program may still be running.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>

#include "tests/support/TestEnvironment.h"

#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif
#else
constexpr bool kThreadSanitizer = false;
#endif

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

// The game learns where its files live once per process: a repetition of the
// tests in the same process (--gtest_repeat) finds its home at the same place,
// empty again (the home of the repetition before is removed at its end).
class TemporaryHome : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (root_.empty()) {
            std::string pattern = (scratchParent() / "kavrin-test-XXXXXX").string();
            if (!mkdtemp(pattern.data()))
                std::abort();
            root_ = pattern;
        }
        std::filesystem::create_directories(root_);
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all);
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

// The threads of this process by id, with their names, as the kernel lists them:
// a thread that has been joined is gone from the list (a zombie on its way out
// is left out too).
std::map<std::string, std::string> runningThreads()
{
    std::map<std::string, std::string> threads;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", ignored)) {
        const std::string id = entry.path().filename().string();
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // "<id> (<name>) <state> ...": the name may hold spaces and parentheses.
        const size_t close = line.rfind(')');
        const size_t open = line.find('(');
        if (close == std::string::npos || open == std::string::npos || close + 2 >= line.size())
            continue;
        const char state = line[close + 2];
        if (state == 'Z' || state == 'X')
            continue;
        threads[id] = line.substr(open + 1, close - open - 1);
    }
    return threads;
}

// The threads started since the program began (the main one and those that ran
// before the first test, a sanitizer's own, are not ours to end), each with the
// test after which it was first seen.
struct ThreadLog {
    std::set<std::string> before;
    std::map<std::string, std::string> firstSeen;

    bool ours(const std::string& id) const { return id != std::to_string(::getpid()) && !before.count(id); }
};

ThreadLog& threadLog()
{
    static ThreadLog log;
    return log;
}

class ThreadsSeen : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        for (const auto& [id, name] : runningThreads())
            if (threadLog().ours(id))
                threadLog().firstSeen.emplace(id, std::string(test.test_suite_name()) + "." + test.name());
    }
};

// Fails the run when a thread started by a test (the loader, the mixer's output,
// a window's, the GL driver's) is still running after the last test and the
// closers the tests registered.
class ThreadsAtExit : public ::testing::Environment {
public:
    void SetUp() override
    {
        // ThreadSanitizer starts a thread of its own with the program's first
        // thread: one started and joined here lets it run before the list is taken.
        // Elsewhere no thread may start this early: one that frees memory fixes the
        // allocator's count of heaps before a test sets it (the one-heap tests in a
        // fresh process).
        if (kThreadSanitizer)
            std::thread([] {}).join();
        for (const auto& [id, name] : runningThreads())
            threadLog().before.insert(id);
        threadLog().before.erase(std::to_string(::getpid()));
    }

    void TearDown() override
    {
        kv::test::runEndClosers();
        // A thread just joined may still be listed for a moment while the kernel
        // takes it down; one that is still there after a second was not joined.
        std::map<std::string, std::string> left;
        for (int attempt = 0; attempt < 100; ++attempt) {
            left.clear();
            for (const auto& [id, name] : runningThreads())
                if (threadLog().ours(id))
                    left.emplace(id, name);
            if (left.empty())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        for (const auto& [id, name] : left) {
            const auto seen = threadLog().firstSeen.find(id);
            ADD_FAILURE() << "thread " << id << " \"" << name << "\" still running after the last test; first seen after "
                          << (seen == threadLog().firstSeen.end() ? std::string("the last test") : seen->second);
        }
    }
};

// Opens a scope for makeTempDir's folders around each test suite and each test,
// and removes the scope's folders when it ends, whatever its result.
class FolderScopes : public ::testing::EmptyTestEventListener {
public:
    void OnTestSuiteStart(const ::testing::TestSuite&) override { kv::test::openFolderScope(); }
    void OnTestStart(const ::testing::TestInfo&) override { kv::test::openFolderScope(); }
    void OnTestEnd(const ::testing::TestInfo&) override { kv::test::closeFolderScope(); }
    void OnTestSuiteEnd(const ::testing::TestSuite&) override { kv::test::closeFolderScope(); }
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // gtest owns the environments and listeners. The thread check is set up first
    // and torn down last, after the home is gone.
    ::testing::AddGlobalTestEnvironment(new ThreadsAtExit);
    ::testing::AddGlobalTestEnvironment(new TemporaryHome);
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    listeners.Append(new FolderScopes);
    listeners.Append(new ThreadsSeen);
    return RUN_ALL_TESTS();
}
