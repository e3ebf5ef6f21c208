/*
 * Loads the upgrade definitions and keeps a second list of those achieved, both pointing at the
 * same objects, so a stamp or a spent flag set through one list shows in the other. The achieved
 * list has an owner: restoring fills it from the current player's records, achieving appends to
 * it, and saving writes it back to the store and the records. Achieving and saving first compare
 * the owner with the current player, so one player's list is not mixed into another's. The effect,
 * level and offer questions are answered from these lists and the current world.
 */
#include "game/common/KVUpgradeHandler.h"

#include <string_view>
#include <utility>

#include "framework/core/DataFaults.h"
#include "framework/files/StoreFault.h"
#include "framework/app/PlayerManager.h"
#include "framework/app/PropertyFields.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/Platform.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/files/PropertyStore.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/KavrinPlayer.h"

namespace {

// Whether an upgrade of a world counts in currentWorld.
bool appliesHere(const KavrinUpgrade& upgrade) { return upgrade.country <= 0 || upgrade.country == currentWorld; }

// The rules add effects up in an int (bonus milliseconds, loops, points); within
// this bound no list of upgrades can leave its range.
constexpr int kMaxEffect = 1000000;

} // namespace

// The reference added here belongs to the instance and is given back by releaseUpgradeHandler; the
// returned pointer carries none of its own.
KVUpgradeHandler* createUpgradeHandler()
{
    releaseUpgradeHandler();
    auto* handler = new KVUpgradeHandler();
    KVUpgradeHandler::instance = handler;
    handler->addRef();
    return handler;
}

void releaseUpgradeHandler()
{
    // The instance is cleared before the release, so code running during destruction cannot reach
    // the dying handler through it.
    if (KVUpgradeHandler* handler = KVUpgradeHandler::instance) {
        KVUpgradeHandler::instance = nullptr;
        handler->release();
    }
}

KVUpgradeHandler* loadUpgrades(const std::string& file)
{
    KVUpgradeHandler* handler = createUpgradeHandler();
    const QZ2::SmartPtr<QZ2::PropertyStore> store(new QZ2::PropertyStore(file));
    store->setMode(QZ2::FILEMODE_DEFAULT);
    store->setCondenseWhiteSpace(false);
    // Without it no upgrade day could offer a choice: the game cannot go on.
    if (!file.empty() && !store->loadAll())
        QZ2::DataFaults::report(file, QZ2::describeFault(*store), QZ2::DataFaults::Need::Essential);
    const QZ2::PropertyNode* upgrades = store->getNode("upgrades");
    for (const QZ2::SmartPtr<QZ2::AbstractProperty>& child : upgrades->children()) {
        // Held at once, so an object of another class is freed when it is skipped.
        const QZ2::SmartPtr<QZ2::BaseObject> object(QZ2::ObjectFactory::get().createObject(child.get()));
        if (!object || !object->isKindOf(kv::types::KavrinUpgrade)) {
            QZ2::Platform::debugLog("", "Warning: " + file + ": the upgrade \"" + child->name() + "\" of type \"" +
                                            child->typeName() + "\" is skipped\n");
            continue;
        }
        auto* upgrade = static_cast<KavrinUpgrade*>(object.get());
        // At the bound, a full set of 21 records adds up to 21,000,000, far inside an int. A value
        // of exactly 1,000,000 is still accepted.
        if (upgrade->effect < -kMaxEffect || upgrade->effect > kMaxEffect) {
            std::string text;
            child->nodeOrEmpty()->getValue("effect")->getString(text);
            QZ2::Platform::debugLog("", "Warning: " + file + ": the upgrade \"" + child->name() +
                                            "\" has \"effect\" = \"" + text + "\", outside -" +
                                            std::to_string(kMaxEffect) + " to " + std::to_string(kMaxEffect) +
                                            "; it is skipped\n");
            continue;
        }
        handler->addUpgrade(upgrade);
    }
    return handler;
}

KVUpgradeHandler::~KVUpgradeHandler()
{
    // Covers a handler that dies without releaseUpgradeHandler; an instance made since then is
    // left alone.
    if (instance == this)
        instance = nullptr;
}

KVUpgradeHandler& KVUpgradeHandler::get()
{
    if (!instance)
        createUpgradeHandler();
    return *instance;
}

void KVUpgradeHandler::addUpgrade(KavrinUpgrade* upgrade)
{
    if (upgrade)
        definedUpgrades.pushBack(QZ2::SmartPtr<KavrinUpgrade>(upgrade));
}

void KVUpgradeHandler::restoreFromPlayer()
{
    clearAchieved();
    KavrinPlayer* player = KavrinPlayer::current();
    if (!player)
        return;
    // The owner must be set before the loop: achieveById ends in achieve, which restores again
    // while the list is not the current player's, and that would recurse without end.
    listOwner = player;
    // Records are filled from the front, so the first empty id ends the list. An id that matches
    // no definition adds nothing.
    for (const KavrinPlayer::UpgradeRecord& record : player->upgradeRecords) {
        if (record.upgradeId.empty())
            break;
        // A poured-out hourglass stays spent after a reload.
        if (KavrinUpgrade* upgrade = achieveById(record.upgradeId, record.achievedCountry, record.achievedDay))
            upgrade->used = record.used;
    }
}

// Compares object identity, not names. Without a player, a list that has no owner matches, since
// both sides are null.
bool KVUpgradeHandler::holdsListOf(const KavrinPlayer* player) const
{
    return listOwner.get() == static_cast<const QZ2::BaseObject*>(player);
}

// With n = 1 both the node and its "id" field are named "Upgrade1". The "cheat" field is written
// only when true, so its absence means false.
void KVUpgradeHandler::writeUpgradeNode(QZ2::PropertyNode& store, int n, const std::string& upgradeId, int country,
                                        int day, bool used, bool cheat)
{
    const std::string name = "Upgrade" + std::to_string(n);
    auto* node = new QZ2::PropertyNode(name, "Node");
    store.add(node);
    QZ2::addStringField(*node, "id", name);
    QZ2::addStringField(*node, "upgrade_id", upgradeId);
    QZ2::addIntField(*node, "achieved_country", country);
    QZ2::addIntField(*node, "achieved_day", day);
    node->addBool("used", used, true);
    if (cheat)
        node->addBool("cheat", true, true);
}

void KVUpgradeHandler::saveToPlayer(QZ2::PropertyNode& store)
{
    KavrinPlayer* player = KavrinPlayer::current();
    if (player && !holdsListOf(player)) {
        // Saving a list that was never this player's would erase their upgrades.
        player->writeUpgradeRecords(store);
        return;
    }
    // The player has 21 record places, so of 23 achieved upgrades the first 21 are written.
    const int saved = achievedUpgrades.count < kRecordCount ? achievedUpgrades.count : kRecordCount;
    for (int n = 1; n <= saved; ++n) {
        const KavrinUpgrade& upgrade = *achievedUpgrades[n - 1];
        writeUpgradeNode(store, n, upgrade.id, upgrade.achievedCountry, upgrade.achievedDay, upgrade.used,
                         upgrade.cheat);
        // The records in memory follow the store, so a later restoreFromPlayer rebuilds the list
        // just saved.
        if (player)
            player->upgradeRecords[n - 1] = {upgrade.id, upgrade.achievedCountry, upgrade.achievedDay, upgrade.used,
                                             upgrade.cheat};
    }
    if (player) {
        // The emptied tail gives restoreFromPlayer the empty id it stops at; stale records would
        // otherwise come back as achieved.
        for (int n = saved; n < kRecordCount; ++n)
            player->upgradeRecords[n] = KavrinPlayer::UpgradeRecord{};
    }
}

KavrinUpgrade* KVUpgradeHandler::achieveById(const std::string& id, int country, int day)
{
    // The digging and picking upgrades once had ids without their level's digit, so
    // their upgraded shovel and pick were never shown; saves may hold the old ids.
    static constexpr std::pair<std::string_view, std::string_view> kRenamed[] = {
        {"digger_dig_spade", "digger_dig1_spade"},
        {"digger_dig_pick", "digger_dig2_pick"},
        {"picker_pick_gloves", "picker_pick1_gloves"},
        {"picker_pick_basket", "picker_pick2_basket"},
    };
    std::string_view wanted = id;
    // "digger_dig_pick" becomes "digger_dig2_pick" before the search. No new id is also an old
    // one, so running on through the table changes nothing more.
    for (const auto& [before, after] : kRenamed) {
        if (wanted == before)
            wanted = after;
    }
    for (const QZ2::SmartPtr<KavrinUpgrade>& upgrade : definedUpgrades) {
        // achieve takes the day before the country, the reverse of this method's order.
        if (upgrade->id == wanted)
            return achieve(upgrade.get(), day, country);
    }
    return nullptr;
}

KavrinUpgrade* KVUpgradeHandler::achieve(KavrinUpgrade* upgrade, int day, int country)
{
    if (!upgrade)
        return nullptr;
    // The restore empties and refills the list, so it has to come before the new upgrade is
    // stamped and appended. It also makes the player the owner, so the nested calls skip this
    // branch.
    if (KavrinPlayer* player = KavrinPlayer::current(); player && !holdsListOf(player))
        restoreFromPlayer();
    // With 0 for both in world 2 on day 4, the stamps become 2 and 4.
    upgrade->achievedCountry = country != 0 ? country : currentWorld;
    upgrade->achievedDay = day != 0 ? day : currentDay;
    // The definition is shared between players: a new choice starts unspent.
    upgrade->used = false;
    achievedUpgrades.pushBack(QZ2::SmartPtr<KavrinUpgrade>(upgrade));
    return upgrade;
}

int KVUpgradeHandler::takeHourglass()
{
    for (int i = 0; i < achievedUpgrades.count; ++i) {
        // Marked, not dropped: the spent hourglass is still its day's choice, so that
        // day neither asks again nor offers the same hourglass a second time.
        KavrinUpgrade& upgrade = *achievedUpgrades[i];
        // No world is tested, so an hourglass won in one world can be spent in another. With
        // unspent effects 5 and 8, successive calls return 5, then 8, then 0.
        if (upgrade.type == KavrinUpgrade::TYPE_HOURGLASS && !upgrade.used) {
            upgrade.used = true;
            return upgrade.effect;
        }
    }
    return 0;
}

// Only the achieved list is emptied; the definitions keep their old stamps and used flags until
// achieve sets them again.
void KVUpgradeHandler::clearAchieved()
{
    while (achievedUpgrades.count > 0)
        achievedUpgrades.remove(0);
    listOwner = nullptr;
}

int KVUpgradeHandler::totalEffect(int type) const
{
    int total = 0;
    for (const QZ2::SmartPtr<KavrinUpgrade>& upgrade : achievedUpgrades) {
        if (upgrade->type != type || upgrade->used)
            continue;
        // Hourglasses count in every world, matching takeHourglass. For another type, effects of
        // 100 with country 0, 50 for this world and 70 for a different one give 150.
        if (type == KavrinUpgrade::TYPE_HOURGLASS || appliesHere(*upgrade))
            total += upgrade->effect;
    }
    return total;
}

int KVUpgradeHandler::upgradeLevel(int type) const
{
    int level = 0;
    for (const QZ2::SmartPtr<KavrinUpgrade>& upgrade : achievedUpgrades) {
        if (upgrade->type != type || upgrade->used)
            continue;
        // A cheat upgrade shows its look in every world, though totalEffect still applies the
        // world test to it.
        if (!upgrade->cheat && !appliesHere(*upgrade))
            continue;
        // The level is read from the digit in the id: "digger_dig1_spade" gives 1,
        // "digger_dig2_pick" gives 2. The order of achieving does not matter, because a level of 2
        // is not lowered by a later 1. Renaming an id can therefore change the look.
        if (upgrade->id.find('1') != std::string::npos && level == 0)
            level = 1;
        else if (upgrade->id.find('2') != std::string::npos)
            level = 2;
    }
    return level;
}

void KVUpgradeHandler::collectOffer(UpgradeList& out) const
{
    out.clear();
    for (const QZ2::SmartPtr<KavrinUpgrade>& upgrade : definedUpgrades) {
        if (out.count >= 3)
            break;
        // The country must match exactly, so an upgrade with country 0 is not offered although it
        // would apply here. Spent upgrades are still in the achieved list and stay out too.
        if (upgrade->country == currentWorld && achievedUpgrades.indexOf(upgrade) < 0)
            out.pushBack(upgrade);
    }
}

bool KVUpgradeHandler::hasUpgradeForDay(int world, int day) const
{
    for (const QZ2::SmartPtr<KavrinUpgrade>& upgrade : achievedUpgrades) {
        // Compares the stamps set by achieve, not the country the upgrade is defined for.
        if (upgrade->achievedCountry == world && upgrade->achievedDay == day)
            return true;
    }
    return false;
}
