#pragma once
// Shared by the game/common tests: puts the world and day globals back as a test
// found them.
#include <string>

#include "game/common/KavrinGlobals.h"

namespace kv::test {

class GlobalsGuard {
public:
    GlobalsGuard() = default;
    GlobalsGuard(const GlobalsGuard&) = delete;
    GlobalsGuard& operator=(const GlobalsGuard&) = delete;
    ~GlobalsGuard()
    {
        currentWorld = world_;
        currentDay = day_;
        pendingWorld = pendingWorld_;
        pendingDay = pendingDay_;
        currentSceneName = sceneName_;
        returnSceneName = returnName_;
    }

private:
    int world_ = currentWorld;
    int day_ = currentDay;
    int pendingWorld_ = pendingWorld;
    int pendingDay_ = pendingDay;
    std::string sceneName_ = currentSceneName;
    std::string returnName_ = returnSceneName;
};

} // namespace kv::test
