#pragma once
// Shared by the game/common tests: puts the world and day globals back as a test
// found them; lets the player achieve an upgrade.
#include <string>

#include "framework/core/PropertyNode.h"
#include "framework/core/SmartPtr.h"
#include "game/common/KVUpgradeHandler.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/KavrinUpgrade.h"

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

// The player achieves an upgrade of that type and effect in the current world.
inline void achieveUpgrade(const std::string& id, int type, int effect)
{
    const QZ2::SmartPtr<QZ2::PropertyNode> node(new QZ2::PropertyNode(id, "KavrinUpgrade"));
    auto* upgrade = new KavrinUpgrade(node.get());
    upgrade->type = type;
    upgrade->effect = effect;
    upgrade->country = currentWorld;
    KVUpgradeHandler::get().addUpgrade(upgrade);
    KVUpgradeHandler::get().achieve(upgrade, 0, 0);
}

} // namespace kv::test
