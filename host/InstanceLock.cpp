#include "host/InstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

InstanceLock::Result InstanceLock::acquire(std::string_view name)
{
    release();
    m_error.clear();
    const fs::path folder = lockFolder();
    if (folder.empty()) {
        m_error = "no folder for the instance lock (neither XDG_DATA_HOME nor a home folder is known)";
        return Result::Failed;
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    m_path = folder / (safeName(name) + ".instance.lock");

    const int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_error = "cannot open " + m_path.string() + ": " + std::strerror(errno);
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            return Result::HeldElsewhere;
        m_error = "cannot lock " + m_path.string() + ": " + std::strerror(err);
        return Result::Failed;
    }
    // The file's text names the holder, for whoever looks.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0 && ::write(fd, pid.data(), pid.size()) < 0) {
        // The content is informative only; the lock itself is held.
    }
    m_fd = fd;

    // Only the lock's holder gets here, so a socket file left by a crashed run is stale.
    const fs::path socket = socketPath(m_path);
    sockaddr_un address{};
    if (socket.native().size() < sizeof(address.sun_path)) {
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socket.c_str());
        ::unlink(socket.c_str());
        m_socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_socket >= 0 && ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(m_socket);
            m_socket = -1;
        }
    }
    return Result::Acquired;
}

fs::path InstanceLock::socketPath(const fs::path& lockPath)
{
    fs::path socket = lockPath;
    socket.replace_extension(".raise");
    return socket;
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
    const fs::path socket = socketPath(folder / (safeName(name) + ".instance.lock"));
    sockaddr_un address{};
    if (socket.native().size() >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const char byte = 1;
    const bool sent =
        ::sendto(fd, &byte, 1, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 1;
    ::close(fd);
    return sent;
}

void InstanceLock::release()
{
    if (m_socket >= 0) {
        ::unlink(socketPath(m_path).c_str());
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
