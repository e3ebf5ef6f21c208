/*
 * Holds the process-wide state behind the test programs' scratch folders and closing actions, and
 * sets environment variables for a while. The root has to be set before makeTempDir is called;
 * each folder made is noted in the innermost open scope, and closeFolderScope deletes what that
 * scope noted. A mutex guards the scopes and the counter is atomic, while the root and the closers
 * have no lock.
 */
#include "tests/support/TestEnvironment.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace kv::test {

namespace {
std::filesystem::path g_root;
std::atomic<int> g_counter{0};

// Folders made per open scope, innermost last; folders made outside any scope go
// with the root.
std::mutex g_scopesLock;
std::vector<std::vector<std::filesystem::path>> g_scopes;

std::vector<std::function<void()>> g_closers;
}

const std::filesystem::path& temporaryRoot() { return g_root; }
void setTemporaryRoot(const std::filesystem::path& root) { g_root = root; }

std::filesystem::path makeTempDir(const char* prefix)
{
    std::filesystem::path dir = g_root / (std::string(prefix) + "-" + std::to_string(++g_counter));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::lock_guard lock(g_scopesLock);
    if (!g_scopes.empty())
        g_scopes.back().push_back(dir);
    return dir;
}

void openFolderScope()
{
    const std::lock_guard lock(g_scopesLock);
    g_scopes.emplace_back();
}

void closeFolderScope()
{
    std::vector<std::filesystem::path> folders;
    {
        const std::lock_guard lock(g_scopesLock);
        if (g_scopes.empty())
            return;
        // The list is taken out under the lock and deleted after it is released, so slow file work
        // does not hold up makeTempDir in other threads.
        folders = std::move(g_scopes.back());
        g_scopes.pop_back();
    }
    for (const auto& folder : folders) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

void atEnd(std::function<void()> closer) { g_closers.push_back(std::move(closer)); }

void runEndClosers()
{
    while (!g_closers.empty()) {
        const std::function<void()> closer = std::move(g_closers.back());
        // Removed before it runs, so a closer may register another, which then runs next.
        g_closers.pop_back();
        closer();
    }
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

ScopedVariable::ScopedVariable(const char* name, const char* value) : m_name(name)
{
    // Copied at once, since a later setenv may invalidate the pointer; an empty optional means the
    // variable was unset, not blank.
    if (const char* before = std::getenv(name))
        m_before = before;
    set(value);
}

ScopedVariable::~ScopedVariable() { set(m_before ? m_before->c_str() : nullptr); }

void ScopedVariable::set(const char* value) const
{
    if (value)
        setenv(m_name.c_str(), value, 1);
    else
        unsetenv(m_name.c_str());
}

} // namespace kv::test
