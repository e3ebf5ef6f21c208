/*
 * Keeps one lock-guarded record of the data files that failed. A report is logged, then either
 * queues a notice for the player or sets the fault that ends the game, which firstEssential hands
 * out and essentialText puts into words. The missable marks are a separate list that report does
 * not consult, so its caller has to pick the need.
 */
#include "framework/core/DataFaults.h"

#include <map>
#include <set>
#include <mutex>

#include "framework/core/Platform.h"
#include "framework/core/PlatformNotice.h"

namespace QZ2::DataFaults {

namespace {

struct Registry {
    std::mutex lock;
    std::map<std::string, Need> told;
    // Set by the first essential report and kept until clear(); later ones do not replace it.
    std::optional<Fault> essential;
    std::set<std::string> missable;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

} // namespace

void report(const std::string& file, const std::string& why, Need need)
{
    Registry& r = registry();
    const std::lock_guard hold(r.lock);
    const auto [at, isNew] = r.told.try_emplace(file, need);
    // Only a new file or a rise from Missable to Essential gets past this; Essential followed by
    // Missable stops here.
    if (!isNew && (at->second == Need::Essential || need == Need::Missable))
        return;
    at->second = need;
    if (need == Need::Essential) {
        if (!r.essential)
            r.essential = Fault{file, why};
        // The platform calls run with the lock held, and std::mutex is not recursive, so they must
        // not call back into the functions here that lock.
        Platform::debugLog("", "Error: the data file \"" + file + "\" is " + why +
                                   "; the game cannot go on without it.\n");
        return;
    }
    Platform::debugLog("", "Warning: the data file \"" + file + "\" is " + why + "; the game goes on without it.\n");
    Platform::queueNotice("The game's file \"" + file + "\" is " + why +
                              ", so the game goes on without it. Reinstalling the game's data mends it.",
                          kDamagedDataCaption);
}

void markMissable(const std::string& file)
{
    Registry& r = registry();
    const std::lock_guard hold(r.lock);
    r.missable.insert(file);
}

bool isMarkedMissable(const std::string& file)
{
    Registry& r = registry();
    const std::lock_guard hold(r.lock);
    return r.missable.count(file) != 0;
}

std::optional<Fault> firstEssential()
{
    Registry& r = registry();
    const std::lock_guard hold(r.lock);
    // A copy made under the lock, so the caller's fault stays valid after clear().
    return r.essential;
}

std::string essentialText(const Fault& fault, const std::string& losses)
{
    return "The game's file \"" + fault.file + "\" is " + fault.why +
           ", and the game cannot go on without it. Please reinstall the game's data. The game ends now; " +
           (losses.empty() ? std::string("your progress so far is kept.") : "not saved, and lost: " + losses + ".");
}

void clear()
{
    Registry& r = registry();
    const std::lock_guard hold(r.lock);
    r.told.clear();
    r.essential.reset();
    r.missable.clear();
}

} // namespace QZ2::DataFaults
