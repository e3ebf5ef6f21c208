#pragma once
// The single-instance guard, held for as long as this object holds it (the
// kernel drops both parts when the process ends, however it ends):
// - a name in the kernel's abstract socket space, made of the user and the lock
//   file's path: no file can be replaced, emptied or locked out of reach to
//   break it, so a second start is refused whatever became of the lock file;
// - an exclusive flock on a lock file named after the game, beside the saved
//   data it protects ($XDG_DATA_HOME or ~/.local/share, under "Quillmoor"),
//   holding the holder's process id. A lock file that cannot be used (a folder,
//   unreadable, a dangling link) leaves the guard to the name, with a warning.
// Descriptors are close-on-exec, so programs we start never inherit them.
//
// The name's socket also carries a second start's request to bring the window
// forward (requestRaise), which the holder's main loop picks up
// (takeRaiseRequest). Nothing system-wide is changed. Main thread only.
#include <filesystem>
#include <string>
#include <string_view>

namespace kv::host {

class InstanceLock {
public:
    enum class Result { Acquired, HeldElsewhere, Failed };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock named `name` (any text; unsafe characters are replaced).
    // Acquiring again while held releases the old lock first.
    [[nodiscard]] Result acquire(std::string_view name);
    void release();
    [[nodiscard]] bool held() const { return m_socket >= 0; }
    // True once per request that another start sent since the last call.
    [[nodiscard]] bool takeRaiseRequest();
    // Asks the holder of the lock `name` to bring its window forward; false when nobody listens.
    static bool requestRaise(std::string_view name);
    // The lock file of the last acquire; empty before.
    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }
    // Why the last acquire failed; empty after success.
    [[nodiscard]] const std::string& error() const { return m_error; }
    // What was wrong with the lock file when the guard was acquired without it.
    [[nodiscard]] const std::string& warning() const { return m_warning; }

    static std::filesystem::path lockFolder();
    static std::string safeName(std::string_view name);

private:
    static std::string abstractName(const std::filesystem::path& lockPath);

    int m_fd = -1;
    int m_socket = -1;
    std::filesystem::path m_path;
    std::string m_error;
    std::string m_warning;
};

} // namespace kv::host
