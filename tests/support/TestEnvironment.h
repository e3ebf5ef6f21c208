#pragma once
// Helpers shared by the test programs.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kv::test {

// The per-process temporary folder that holds the XDG folders of the run.
const std::filesystem::path& temporaryRoot();
void setTemporaryRoot(const std::filesystem::path& root);

// A fresh empty folder below the temporary root, unique per call. It is removed
// when the scope it was made in ends, passed or failed: the test, the test suite
// (made in a suite's set-up) or the program. Any thread may call it.
std::filesystem::path makeTempDir(const char* prefix = "dir");

// Scopes of makeTempDir's folders, opened and closed by the test entry's listener.
void openFolderScope();
void closeFolderScope();

// Runs `closer` after the last test, before the program checks that no thread of
// its own is left running (the test GL context registers its close here). The
// last registered runs first. Main thread only.
void atEnd(std::function<void()> closer);
void runEndClosers();

// An environment variable as the test wants it (null: unset), put back as it was
// when the scope ends.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;
    // Sets it again within the scope (null: unset).
    void set(const char* value) const;

private:
    std::string m_name;
    std::optional<std::string> m_before;
};

// The source tree (for fixtures under tests/) and the build tree.
std::filesystem::path sourceDir();
std::filesystem::path binaryDir();

} // namespace kv::test
