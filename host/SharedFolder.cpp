#include "host/SharedFolder.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace kv::host {

namespace {

// An XDG base folder: the variable when it holds an absolute path (the XDG rule),
// else the fallback below $HOME.
std::string xdgFolder(const char* variable, const char* fallbackBelowHome)
{
    if (const char* value = std::getenv(variable); value && value[0] == '/')
        return value;
    const std::string home = homeFolder();
    return home.empty() ? std::string() : home + "/" + fallbackBelowHome;
}

// The process id a temporary file name of ours holds ("<name>.tmp<pid>-<serial>"), 0 for other names.
pid_t temporaryOwner(const std::string& name)
{
    const size_t mark = name.rfind(".tmp");
    if (mark == std::string::npos || mark == 0)
        return 0;
    const size_t dash = name.find('-', mark + 4);
    if (dash == std::string::npos || dash == mark + 4 || dash + 1 == name.size())
        return 0;
    const auto digits = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            if (name[i] < '0' || name[i] > '9')
                return false;
        return to - from < 10;
    };
    if (!digits(mark + 4, dash) || !digits(dash + 1, name.size()))
        return 0;
    return static_cast<pid_t>(std::stol(name.substr(mark + 4, dash - mark - 4)));
}

bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

} // namespace

std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return home;
    // Without $HOME the password database knows the user's home, as the XDG rules expect.
    const long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(bufferSize > 0 ? size_t(bufferSize) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

std::string commonAppDataFolder() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }

std::string userConfigFolder() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }

std::string temporaryFileName(const std::string& path, unsigned serial)
{
    return path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial);
}

void removeStaleTemporaryFiles(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const pid_t owner = temporaryOwner(it->path().filename().string());
        // Our own process may be saving on another thread; a running owner is still writing.
        if (owner <= 0 || owner == ::getpid() || ::kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        std::error_code ignored;
        if (it->is_regular_file(ignored))
            fs::remove(it->path(), ignored);
    }
}

namespace {

bool fileHolds(const std::string& path, std::string_view data)
{
    std::error_code error;
    if (std::filesystem::file_size(path, error) != data.size() || error)
        return false;
    std::ifstream in(path, std::ios::binary);
    std::string bytes(data.size(), '\0');
    return in.read(bytes.data(), std::streamsize(bytes.size())) && bytes == data;
}

} // namespace

bool replaceFileContents(const std::string& path, std::string_view data, std::string* error)
{
    const auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    if (path.empty())
        return fail("no file name");
    const size_t slash = path.rfind('/');
    removeStaleTemporaryFiles(slash == std::string::npos ? std::string() : path.substr(0, slash + 1));
    // The same bytes are there already (saves at start-up rewrite what they read):
    // nothing to write and no wait for the disk.
    if (fileHolds(path, data))
        return true;
    // A name of our own with O_EXCL rather than mkstemp: the file is created with
    // the ordinary permissions (0666 less the umask) instead of a private mode.
    static std::atomic<unsigned> counter{0};
    int fd = -1;
    std::string temporary;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporaryFileName(path, counter++);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // The scratch name means nothing to the player: the causes name the file
        // being saved, or its folder.
        if (fd < 0 && errno != EEXIST)
            return fail("cannot write in the folder " + (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) +
                        ": " + std::strerror(errno));
    }
    if (fd < 0)
        return fail("no free temporary name beside " + path);
    std::string why;
    if (!writeAll(fd, data) || ::fsync(fd) != 0)
        why = std::string("cannot write ") + path + ": " + std::strerror(errno);
    if (::close(fd) != 0 && why.empty())
        why = std::string("cannot write ") + path + ": " + std::strerror(errno);
    if (why.empty() && std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    if (why.empty())
        why = std::string("cannot replace ") + path + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return fail(why);
}

} // namespace kv::host
