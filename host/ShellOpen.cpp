/*
 * Hands a web address or an existing file to the desktop's opener program and does not wait for
 * it. The target is checked first, and anything else is refused before a process is started.
 * Started means only that the opener was launched, not that it could show the target.
 */
#include "host/ShellOpen.h"
#include "host/System.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <thread>
#include <vector>

namespace kv::host {

namespace {

std::string g_opener = "xdg-open";

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        // Only `text` is folded to lower case, so `prefix` must be given in lower case.
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

bool isWebAddress(std::string_view target)
{
    size_t schemeLength = 0;
    if (startsWithNoCase(target, "http://"))
        schemeLength = 7;
    else if (startsWithNoCase(target, "https://"))
        schemeLength = 8;
    else
        return false;
    if (target.size() == schemeLength)
        return false;
    // Blanks and control characters are turned away, while bytes from 0x80 up pass. The unsigned
    // type matters: as a signed char those bytes would be negative and fail the test.
    for (unsigned char c : target) {
        if (c <= 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

bool isExistingFile(std::string_view target)
{
    // A zero byte would end the path early in the system call, so a different file would be
    // tested.
    if (target.empty() || target.find('\0') != std::string_view::npos)
        return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(target), ec);
}

} // namespace

bool isShellOpenTarget(std::string_view target) { return isWebAddress(target) || isExistingFile(target); }

ShellOpenResult shellOpen(const std::string& target)
{
    std::string argument;
    if (isWebAddress(target)) {
        argument = target;
    } else if (isExistingFile(target)) {
        // A path that starts with '-' would read as an option of the opener.
        argument = std::filesystem::absolute(target).string();
    } else {
        return ShellOpenResult::Refused;
    }

    std::vector<std::string> args = {g_opener, argument};
    std::vector<char*> argv;
    // argv points into the strings of `args`, which must not be changed or moved until the spawn
    // has returned.
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The opener and what it starts get the user's environment, not the game's own settings.
    std::vector<char*> environment = environmentForChildren();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environment.data()) != 0)
        return ShellOpenResult::Failed;
    // Someone has to wait for the child or it stays a zombie after it exits. A detached thread
    // does so, with its own copy of the pid, and repeats the wait when a signal interrupts it.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return ShellOpenResult::Started;
}

std::string setShellOpener(std::string program)
{
    // The old program is returned so that a caller can put it back later.
    std::string previous = std::move(g_opener);
    g_opener = std::move(program);
    return previous;
}

} // namespace kv::host
