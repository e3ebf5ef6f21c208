/*
 * Logs each missing name once, by keeping the finished lines in one set that a mutex guards.
 */
#include "framework/core/MissingNames.h"

#include <mutex>
#include <set>

#include "framework/core/Platform.h"

namespace QZ2 {

namespace {

std::mutex& namesLock()
{
    static std::mutex lock;
    return lock;
}

std::set<std::string, std::less<>>& loggedNames()
{
    static std::set<std::string, std::less<>> names;
    return names;
}

} // namespace

void MissingNames::note(std::string_view kind, std::string_view name)
{
    if (!report)
        return;
    std::string line = "Missing ";
    line.append(kind).append(": ").append(name);
    {
        // The lock covers only the set, where insert tells whether the line is new; the log call
        // runs after it is released.
        std::lock_guard lock(namesLock());
        if (!loggedNames().insert(line).second)
            return;
    }
    Platform::debugLog(std::string(), line + "\n");
}

void MissingNames::forget()
{
    std::lock_guard lock(namesLock());
    loggedNames().clear();
}

} // namespace QZ2
