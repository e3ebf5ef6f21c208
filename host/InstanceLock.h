#pragma once
// The single-instance guard: an exclusive lock on a file named after the game,
// held with flock for as long as this object holds it (the kernel drops it when
// the process ends, however it ends).
//
// The file lives beside the saved data it protects, in the user's data folder
// ($XDG_DATA_HOME or ~/.local/share, under "Quillmoor"); never in a shared
// world-writable folder. The descriptor is
// close-on-exec, so programs we start never inherit the lock.
//
// The holder also listens on a private socket beside the lock file: a second
// start asks the holder through it to bring its window forward (requestRaise),
// and the holder's main loop picks the request up (takeRaiseRequest). Nothing
// system-wide is changed for it. Main thread only.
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
    [[nodiscard]] bool held() const { return m_fd >= 0; }
    // True once per request that another start sent since the last call.
    [[nodiscard]] bool takeRaiseRequest();
    // Asks the holder of the lock `name` to bring its window forward; false when nobody listens.
    static bool requestRaise(std::string_view name);
    // The lock file of the last acquire; empty before.
    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }
    // Why the last acquire failed; empty after success.
    [[nodiscard]] const std::string& error() const { return m_error; }

    static std::filesystem::path lockFolder();
    static std::string safeName(std::string_view name);

private:
    static std::filesystem::path socketPath(const std::filesystem::path& lockPath);

    int m_fd = -1;
    int m_socket = -1;
    std::filesystem::path m_path;
    std::string m_error;
};

} // namespace kv::host
