#include "host/InstanceLock.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "host/SharedFolder.h"

namespace kv::host {

namespace fs = std::filesystem;

InstanceLock::~InstanceLock() { release(); }

fs::path InstanceLock::lockFolder()
{
    // Beside the saved data it protects: two starts that see the same data folder
    // meet on one lock, whatever else differs in their environment.
    const std::string data = commonAppDataFolder();
    return data.empty() ? fs::path() : fs::path(data) / "Quillmoor";
}

std::string InstanceLock::safeName(std::string_view name)
{
    std::string safe;
    for (char c : name) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_' || c == '.';
        safe += keep ? c : '_';
    }
    if (safe.empty() || safe.front() == '.')
        safe.insert(safe.begin(), '_');
    return safe;
}

std::string InstanceLock::abstractName(const fs::path& lockPath)
{
    // Per user and per lock file path, so that starts meeting on one data folder
    // meet here too; the leading NUL puts it outside every file system.
    // FNV-1a: the same number from every build that may meet here.
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : lockPath.string())
        hash = (hash ^ c) * 1099511628211ull;
    return std::string(1, '\0') + "quillmoor-instance/" + std::to_string(::getuid()) + "/" + std::to_string(hash);
}

namespace {

// Binds a datagram socket to the abstract name; -1 with errno set when that fails.
int bindAbstract(const std::string& name)
{
    sockaddr_un address{};
    if (name.size() > sizeof(address.sun_path))
        return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.data(), name.size());
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + name.size());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

} // namespace

InstanceLock::Result InstanceLock::acquire(std::string_view name)
{
    release();
    m_error.clear();
    const fs::path folder = lockFolder();
    if (folder.empty()) {
        m_error = "no folder for the instance lock (neither XDG_DATA_HOME nor a home folder is known)";
        return Result::Failed;
    }
    // A folder that cannot be made is the cause of the lock file's failure below:
    // its error is kept, as the open would only add "no such file".
    std::error_code folderError;
    fs::create_directories(folder, folderError);
    m_path = folder / (safeName(name) + ".instance.lock");

    // The name the kernel keeps for the holder: whatever becomes of the lock
    // file (a folder, unreadable, a dangling link, deleted), a second start finds
    // it taken. It also carries the requests to come forward.
    m_socket = bindAbstract(abstractName(m_path));
    if (m_socket < 0) {
        const int err = errno;
        if (err == EADDRINUSE)
            return Result::HeldElsewhere;
        m_error = "cannot take the instance name for " + m_path.string() + ": " + std::strerror(err);
        return Result::Failed;
    }

    // The lock file as well: starts that do not share the kernel's names (other
    // network namespaces) still meet on it, and its text names the holder.
    const int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        const int err = errno;
        const std::string cause = folderError ? "its folder " + folder.string() + " cannot be made: " +
                                                    std::strerror(folderError.value())
                                              : std::string(std::strerror(err));
        m_warning = "the lock file " + m_path.string() + " cannot be used (" + cause +
                    "); a second copy of the game is still kept from starting";
        return Result::Acquired;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            release();
            return Result::HeldElsewhere;
        }
        m_warning = "the lock file " + m_path.string() + " cannot be locked (" + std::strerror(err) +
                    "); a second copy of the game is still kept from starting";
        return Result::Acquired;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0 && ::write(fd, pid.data(), pid.size()) < 0) {
        // The content is informative only; the lock itself is held.
    }
    m_fd = fd;
    return Result::Acquired;
}

bool InstanceLock::takeRaiseRequest()
{
    if (m_socket < 0)
        return false;
    char byte = 0;
    bool requested = false;
    while (::recv(m_socket, &byte, 1, 0) >= 0)
        requested = true;
    return requested;
}

bool InstanceLock::requestRaise(std::string_view name)
{
    const fs::path folder = lockFolder();
    if (folder.empty())
        return false;
    const std::string target = abstractName(folder / (safeName(name) + ".instance.lock"));
    sockaddr_un address{};
    if (target.size() > sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, target.data(), target.size());
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const char byte = 1;
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + target.size());
    const bool sent = ::sendto(fd, &byte, 1, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&address), length) == 1;
    ::close(fd);
    return sent;
}

void InstanceLock::release()
{
    m_warning.clear();
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

} // namespace kv::host
