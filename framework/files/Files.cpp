#include "framework/files/Files.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>

#include "framework/core/BasicProperties.h"
#include "framework/core/Platform.h"
#include "framework/core/StringUtils.h"
#include "framework/files/FileArchive.h"
#include "host/SharedFolder.h"

namespace fs = std::filesystem;

namespace QZ2 {

namespace {

// Device names a file name must not be; checked in this order, case-sensitive.
constexpr const char* kReservedNames[] = {
    "CON",  "PRN",  "AUX",  "CLOCK$", "NUL",  "COM0", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6",
    "COM7", "COM8", "COM9", "LPT0",   "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

constexpr std::string_view kForbiddenCharacters = "*+#:?[]|<>/\\\"";

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Removes `path` and everything below it without following links; false when
// anything could not be removed or listed.
bool removeTree(const fs::path& path)
{
    std::error_code error;
    fs::directory_iterator it(path, error);
    if (error)
        return false;
    bool ok = true;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        const fs::file_status status = it->symlink_status(error);
        if (!error && fs::is_directory(status))
            ok = removeTree(it->path()) && ok;
        else
            ok = fs::remove(it->path(), error) && ok; // files and links themselves
    }
    if (error)
        ok = false;
    return fs::remove(path, error) && ok;
}

} // namespace

std::string toHostPath(const std::string& path)
{
    std::string out = path;
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

void makeDirectoryPath(const std::string& path)
{
    if (path.empty())
        return;
    std::error_code ignored;
    fs::create_directories(toHostPath(path), ignored);
}

bool makeFolderFor(const std::string& path, std::string& error)
{
    const fs::path folder = fs::path(toHostPath(path)).parent_path();
    std::error_code ignored;
    if (folder.empty() || fs::is_directory(folder, ignored))
        return true;
    std::error_code made;
    fs::create_directories(folder, made);
    if (!made && fs::is_directory(folder, ignored))
        return true;
    // The first folder of the path that is not there as a folder is the one that
    // could not be made.
    fs::path failed = folder;
    for (fs::path parent = folder.parent_path(); !parent.empty() && parent != failed && !fs::is_directory(parent, ignored);
         parent = parent.parent_path())
        failed = parent;
    const bool inTheWay = fs::exists(fs::symlink_status(failed, ignored));
    error = "the folder '" + failed.string() + "' cannot be made: " +
            (inTheWay ? std::string("a file of that name is in the way")
                      : made ? made.message() : std::string("it was not there after it was made"));
    return false;
}

bool deleteDirectoryTree(const std::string& path)
{
    if (path.size() <= 1)
        return false;
    std::string folder = toHostPath(path);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::error_code error;
    // A link named as the tree itself is not a folder of ours to empty.
    if (!fs::is_directory(fs::symlink_status(folder, error)))
        return false;
    return removeTree(folder);
}

std::string getCurrentFolder()
{
    std::error_code error;
    const fs::path current = fs::current_path(error);
    return error ? std::string() : current.string();
}

std::string getModulePath()
{
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : exe.string();
}

std::string getExecutableFolder()
{
    const std::string path = getModulePath();
    const size_t split = path.find_last_of("/\\");
    return split == std::string::npos ? path : path.substr(0, split);
}

std::string getSharedGamesFolder()
{
    static std::once_flag once;
    static std::string folder;
    std::call_once(once, [] {
        std::string base = kv::host::commonAppDataFolder();
        if (base.empty()) {
            folder = getExecutableFolder();
            return;
        }
        if (base.back() != '/')
            base += '/';
        folder = base + "Quillmoor/Games";
        makeDirectoryPath(folder);
    });
    return folder;
}

std::string getSharedDataFolder()
{
    static std::once_flag once;
    static std::string folder;
    std::call_once(once, [] {
        folder = getSharedGamesFolder();
        // Without an application-data folder everything stays beside the executable.
        if (kv::host::commonAppDataFolder().empty())
            return;
        folder += "/" + makeSafeFileName(BasicProperties::getGameName());
        std::error_code ignored;
        fs::create_directory(folder, ignored);
    });
    return folder;
}

bool grantEveryoneAccess(const std::string& /*fileName*/) { return true; }

std::string moveAsideUnreadable(FileMode mode, const std::string& path, const std::string& reason,
                                const std::string& advice)
{
    const std::string tail = advice.empty() ? std::string() : " " + advice;
    const std::string stored = toHostPath(makeStoredFileName(mode, path));
    std::error_code error;
    if (!fs::is_regular_file(stored, error))
        return {};
    for (int n = 1; n < 1000; ++n) {
        const std::string aside = stored + ".bad" + std::to_string(n);
        if (fs::exists(fs::symlink_status(aside, error)))
            continue;
        fs::rename(stored, aside, error);
        if (error)
            break;
        Platform::faultMended(stored);
        Platform::reportFault(stored,
                              "The file '" + stored + "' could not be read (" + reason + "); it was kept as '" + aside +
                                  "' and a new one is written." + tail,
                              kUnreadableCaption);
        return aside;
    }
    Platform::reportFault(stored,
                          "The file '" + stored + "' could not be read (" + reason + ") nor moved aside: " +
                              (error ? error.message() : std::string("no free name beside it")) + "." + tail,
                          kUnreadableCaption);
    return {};
}

std::string makeStoredFileName(FileMode mode, const std::string& path)
{
    if (mode == FILEMODE_DEFAULT) {
        if (!FileArchive::instance)
            return path;
        mode = globalFileMode;
    }
    return isScrambledMode(mode) ? path + ".!" : path;
}

std::string makeSafeFileName(const std::string& name)
{
    bool reservedPending = false;
    for (const char* reserved : kReservedNames) {
        const std::string_view r = reserved;
        if (name == r || (name.size() > r.size() && name.compare(0, r.size(), r) == 0 && name[r.size()] == '.')) {
            reservedPending = true;
            break;
        }
    }
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool plain = !reservedPending && c >= 32 && !(i == 0 && (c == '.' || c == ' ')) &&
                           kForbiddenCharacters.find(char(c)) == std::string_view::npos;
        if (plain) {
            out += char(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "#%X", unsigned(c));
            out += escaped;
            reservedPending = false;
        }
    }
    // A file name has room for 255 bytes: a longer name (a hand-edited player list)
    // keeps its start, cut where no character is split, and a stamp of the whole
    // name, so that different long names still name different files.
    if (out.size() > kMaxSafeNameBytes) {
        uint64_t hash = 1469598103934665603ull; // FNV-1a
        for (const unsigned char c : name)
            hash = (hash ^ c) * 1099511628211ull;
        char stamp[24];
        std::snprintf(stamp, sizeof stamp, "#%016llX", static_cast<unsigned long long>(hash));
        size_t keep = kMaxSafeNameBytes - std::strlen(stamp);
        while (keep > 0 && (static_cast<unsigned char>(out[keep]) & 0xC0) == 0x80)
            --keep;
        out.resize(keep);
        out += stamp;
    }
    return out;
}

std::string normalisePath(const std::string& path)
{
    std::string out = toHostPath(path);
    replaceAll("//", out, "/");
    // Only a whole "." part goes: "name./" and "../" are names, not the current folder.
    for (size_t at = out.find("./"); at != std::string::npos; at = out.find("./", at)) {
        if (at == 0 || out[at - 1] == '/')
            out.erase(at, 2);
        else
            at += 2;
    }
    return out;
}

std::string getFolderPart(const std::string& path)
{
    const std::string normal = normalisePath(path);
    const size_t split = normal.rfind('/');
    return split == std::string::npos ? normal : normal.substr(0, split);
}

std::string getExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t separator = path.find_last_of("/\\");
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return {};
    return lowerAscii(path.substr(dot + 1));
}

std::string makeResourcePath(const std::string& path)
{
    std::string out = normalisePath(path);
    if (!out.empty() && out.front() == '/')
        out.erase(0, 1);
    return lowerAscii(out);
}

} // namespace QZ2
