#pragma once
// The upgrades the game defines and the ones the current player has achieved, and
// the answers the day's rules ask of them (effect sums, look levels, today's offer).
//
// One instance, reached through iInstance: made by the manifest command "upgrades"
// (createUpgradeHandler), or empty by get() on the first question when no command
// made one, so every question then answers 0. Released by the game application's
// shutdown (releaseUpgradeHandler). An achieved upgrade is the shared definition
// object stamped with its world and day. Main thread only.
#include <string>

#include "framework/core/BaseObject.h"
#include "framework/core/QZVector.h"
#include "framework/core/SmartPtr.h"
#include "game/common/KavrinUpgrade.h"

namespace QZ2 {
class PropertyNode;
}
class KavrinPlayer;

using UpgradeList = QZ2::QZVector<QZ2::SmartPtr<KavrinUpgrade>>;

class KVUpgradeHandler : public QZ2::BaseObject, public QZ2::iInstance<KVUpgradeHandler> {
public:
    // Upgrade records a player keeps: three upgrade days in each of the seven worlds.
    static constexpr int kRecordCount = 21;

    KVUpgradeHandler() = default;
    ~KVUpgradeHandler() override;
    KVUpgradeHandler(const KVUpgradeHandler&) = delete;
    KVUpgradeHandler& operator=(const KVUpgradeHandler&) = delete;

    // The instance; an empty one is made (as createUpgradeHandler does) when none exists.
    static KVUpgradeHandler& get();

    // Appends the definition (retained); null is ignored.
    void addUpgrade(KavrinUpgrade* upgrade);
    // Rebuilds the achieved list from the current player's upgrade records.
    void restoreFromPlayer();
    // Whether the achieved list is that player's: restored from them or achieved
    // while they were current, and not emptied since (a player change empties it).
    [[nodiscard]] bool holdsListOf(const KavrinPlayer* player) const;
    // Writes the achieved list as "Upgrade<n>" nodes into the progress store and
    // into the current player's upgrade records (the rest emptied). While the list
    // is not the current player's (not restored from them since it was emptied),
    // the player's records are written unchanged.
    void saveToPlayer(QZ2::PropertyNode& store);
    // Adds the node "Upgrade<n>" of one achieved upgrade to the progress store.
    static void writeUpgradeNode(QZ2::PropertyNode& store, int n, const std::string& upgradeId, int country, int day,
                                 bool used, bool cheat);
    // Achieves the first definition with exactly that id; null when none has it.
    KavrinUpgrade* achieveById(const std::string& id, int country, int day);
    // Stamps the upgrade (0 = the current world or day) and appends it. A list that
    // is not the current player's is first rebuilt from their records, so a new
    // choice joins the earlier ones instead of standing alone in the next save.
    KavrinUpgrade* achieve(KavrinUpgrade* upgrade, int day, int country);
    // Marks the first unspent achieved hourglass used and returns its effect; 0 when none.
    int takeHourglass();
    void clearAchieved();
    // The effect sum of the achieved upgrades of the type that apply in currentWorld.
    [[nodiscard]] int totalEffect(int type) const;
    // 0, 1 or 2: the upgraded look of the type that applies in currentWorld.
    [[nodiscard]] int upgradeLevel(int type) const;
    // Up to three definitions of currentWorld not achieved yet, in file order.
    void collectOffer(UpgradeList& out) const;
    [[nodiscard]] bool hasUpgradeForDay(int world, int day) const;

    UpgradeList definedUpgrades;
    UpgradeList achievedUpgrades;

private:
    // The player the achieved list belongs to; null after clearAchieved.
    QZ2::SmartPtr<QZ2::BaseObject> listOwner;
};

// Makes a new empty handler the instance (retained once), releasing one made before.
KVUpgradeHandler* createUpgradeHandler();
// Clears the instance and releases it; nothing when there is none.
void releaseUpgradeHandler();
// Makes a new handler and fills it from the upgrades file: every child of its
// top-level "upgrades" node, in file order, built by the factory by its type name.
// Texts keep their spaces and line breaks. A child that builds nothing, or builds
// something other than an upgrade, is skipped with a debug line; a missing file
// leaves the handler empty.
KVUpgradeHandler* loadUpgrades(const std::string& file);
