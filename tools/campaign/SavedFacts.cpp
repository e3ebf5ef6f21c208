/*
 * Turns saved property stores and live game objects into the same sorted map of text facts, and
 * compares, cuts, prints and reloads such maps. The readers come in pairs, one for the stored form
 * and one for the objects, and both must build the same keys and values, or every comparison
 * reports false losses. The small key and value builders are shared with expectations made
 * elsewhere, so a change of form there reaches all sides. Facts flow from a reader through only()
 * or compare() to describe(), or through toText() and fromText() between sessions. No state is
 * kept between calls.
 */
#include "tools/campaign/SavedFacts.h"

#include <sstream>

#include "framework/app/HighScoreEntry.h"
#include "framework/app/HighScoreManager.h"
#include "framework/app/HighScoreTable.h"
#include "framework/app/PlayerManager.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "game/common/KVUpgradeHandler.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/KavrinPlayer.h"
#include "game/common/KavrinScoreEntry.h"
#include "game/common/WorldTables.h"
#include "host/Registry.h"

namespace kv::campaign {

namespace {

using QZ2::AbstractProperty;
using QZ2::PropertyKind;
using QZ2::PropertyNode;

// Gives null both for a missing property and for one of another kind, so callers treat a misshapen
// part of the store as absent.
const PropertyNode* childNode(const PropertyNode& store, const std::string& name)
{
    const AbstractProperty* found = store.getProperty(name);
    // The kind is tested first because the static cast itself checks nothing.
    return found && found->kind() == PropertyKind::Node ? static_cast<const PropertyNode*>(found) : nullptr;
}

// A boolean as the game's files mean it: true when present, not empty and not "false".
bool flag(const PropertyNode& node, const std::string& key)
{
    if (!node.hasProperty(key))
        return false;
    const std::string text = node.getString(key);
    return !text.empty() && text != "false";
}

// A missing property stays visible inside a joined value: a day without its expert mark reads
// "350/(none)/4", which no levelFact() result can equal.
std::string text(const PropertyNode& node, const std::string& key)
{
    return node.hasProperty(key) ? node.getString(key) : std::string("(none)");
}

// The upper-case name serves both the "MG_" nodes of the store and the card keys.
std::string upperWorldName(int world)
{
    std::string name;
    getWorldName(world, name);
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    for (char& c : name)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// Number texts as the game writes them (decimal), so "07" and "7" still differ.
std::string number(const PropertyNode& node, const std::string& key) { return text(node, key); }

} // namespace

// With prefix "player.Ann." and n = 3 the key is "player.Ann.upgrade.03". The order holds up to
// 99, since "upgrade.100" would sort before "upgrade.11".
std::string upgradeKey(const std::string& prefix, int n)
{
    // Two digits, so that the upgrades sort in the order they were achieved.
    return prefix + "upgrade." + (n < 10 ? "0" : "") + std::to_string(n);
}

// Also the name of the day's node in the store, so changing it would make progressFacts() find no
// days.
std::string dayName(int world, int day) { return "LEVEL" + std::to_string(world) + "_" + std::to_string(day); }

std::string levelFact(int total, int expert, int artifacts)
{
    return std::to_string(total) + "/" + std::to_string(expert) + "/" + std::to_string(artifacts);
}

// The marks are added only when set: id "x", country 2, day 5, used but no cheat, gives "x 2_5
// used".
std::string upgradeFact(const std::string& id, int country, int day, bool used, bool cheat)
{
    return id + " " + std::to_string(country) + "_" + std::to_string(day) + (used ? " used" : "") +
           (cheat ? " cheat" : "");
}

// Row and column count from 0. Unlike upgradeKey(), this takes no prefix; the caller puts the
// player's prefix in front.
std::string cardKey(int world, int row, int column)
{
    return "cards." + upperWorldName(world) + "." + std::to_string(row) + "_" + std::to_string(column);
}

std::string tutorialStepKey(int step)
{
    return std::string("tutorial.step.") + (step < 10 ? "0" : "") + std::to_string(step);
}

// Asks the store for known names instead of walking its children, so a node of an unknown name
// yields no fact. An absent part yields none either and shows up in compare() as missing.
Facts progressFacts(const PropertyNode& store, const std::string& prefix)
{
    Facts facts;
    // Every day is looked up, with no stop at a gap, while playerFacts() stops at the first locked
    // day; a day stored beyond a locked one therefore shows as a difference. The value is joined
    // by hand from the stored texts and must keep the form of levelFact().
    for (int w = 1; w <= kWorldCount; ++w)
        for (int d = 1; d <= daysInWorld(w); ++d)
            if (const PropertyNode* day = childNode(store, dayName(w, d)))
                facts[prefix + "level." + dayName(w, d)] =
                    number(*day, "total") + "/" + number(*day, "expert") + "/" + number(*day, "artifacts");
    // Upgrade nodes are numbered from 1 without gaps: with Upgrade1, Upgrade2 and Upgrade4 stored,
    // only the first two are read.
    for (int n = 1; n <= KVUpgradeHandler::kRecordCount; ++n) {
        const PropertyNode* upgrade = childNode(store, "Upgrade" + std::to_string(n));
        if (!upgrade)
            break;
        // Country and day pass through atoi, so here "07" and "7" give the same fact and a text
        // that is no number gives 0.
        facts[upgradeKey(prefix, n)] =
            upgradeFact(upgrade->getString("upgrade_id"), std::atoi(upgrade->getString("achieved_country").c_str()),
                        std::atoi(upgrade->getString("achieved_day").c_str()), flag(*upgrade, "used"),
                        flag(*upgrade, "cheat"));
    }
    if (const PropertyNode* stories = childNode(store, "Vignettes"))
        for (int n = 0; n < kStoryCount; ++n)
            if (flag(*stories, "vig_" + std::to_string(n)))
                facts[prefix + "story." + std::to_string(n)] = "seen";
    for (int w = 1; w <= kWorldCount; ++w)
        if (const PropertyNode* grid = childNode(store, "MG_" + upperWorldName(w)))
            for (int r = 0; r < KavrinPlayer::kCardRows; ++r)
                for (int c = 0; c < KavrinPlayer::kCardColumns; ++c) {
                    const std::string key = "Card" + std::to_string(r) + "_" + std::to_string(c);
                    // Any stored text becomes a fact, even "-1", whereas playerFacts() leaves
                    // empty places out; the two sides agree only if an empty place has no
                    // property.
                    if (grid->hasProperty(key))
                        facts[prefix + cardKey(w, r, c)] = grid->getString(key);
                }
    // Without this node there are no trophy facts at all, while playerFacts() always gives both;
    // the same holds for the two tutorial answers below.
    if (const PropertyNode* trophies = childNode(store, "Trophies")) {
        facts[prefix + "trophy.last"] = number(*trophies, "lasttrophy");
        facts[prefix + "trophy.final"] = flag(*trophies, "sawfinaltrophy") ? "true" : "false";
    }
    if (const PropertyNode* tutorial = childNode(store, "Tutorial")) {
        facts[prefix + "tutorial.asked"] = flag(*tutorial, "showed_tutorialYesNo") ? "true" : "false";
        facts[prefix + "tutorial.on"] = flag(*tutorial, "do_tutorial") ? "true" : "false";
        for (int n = 0; n < KavrinPlayer::kTutorialSteps; ++n)
            if (flag(*tutorial, "tut_" + std::to_string(n)))
                facts[prefix + tutorialStepKey(n)] = "seen";
    }
    return facts;
}

Facts playerFacts(const KavrinPlayer& player, const KVUpgradeHandler* upgrades, const std::string& prefix)
{
    Facts facts;
    // The inner break leaves only the days of one world; this flag ends the worlds too. If day 3
    // of world 2 is locked, the facts end with LEVEL2_2, whatever later records hold.
    bool locked = false;
    for (int w = 1; w <= kWorldCount && !locked; ++w)
        for (int d = 1; d <= daysInWorld(w); ++d) {
            const KavrinPlayer::LevelRecord& record = player.levels[size_t(w - 1)][size_t(d - 1)];
            // Only a negative total means locked. A total of 0 is an open day and still gets its
            // fact.
            if (record.total < 0) {
                locked = true;
                break;
            }
            facts[prefix + "level." + dayName(w, d)] = levelFact(record.total, record.expert, record.artifacts);
        }
    if (upgrades) {
        // Stops at kRecordCount because progressFacts() reads no more than that. The list counts
        // from 0, the keys from 1.
        for (int n = 0; n < upgrades->achievedUpgrades.count && n < KVUpgradeHandler::kRecordCount; ++n) {
            const KavrinUpgrade& u = *upgrades->achievedUpgrades[n];
            facts[upgradeKey(prefix, n + 1)] = upgradeFact(u.id, u.achievedCountry, u.achievedDay, u.used, u.cheat);
        }
    } else {
        // The first empty id ends the records; anything after it is left out, as with a gap in the
        // store.
        for (size_t n = 0; n < player.upgradeRecords.size() && !player.upgradeRecords[n].upgradeId.empty(); ++n) {
            const KavrinPlayer::UpgradeRecord& u = player.upgradeRecords[n];
            facts[upgradeKey(prefix, int(n) + 1)] =
                upgradeFact(u.upgradeId, u.achievedCountry, u.achievedDay, u.used, u.cheat);
        }
    }
    for (int n = 0; n < kStoryCount; ++n)
        if (player.vignetteSeen[size_t(n)])
            facts[prefix + "story." + std::to_string(n)] = "seen";
    for (int w = 1; w <= kWorldCount; ++w) {
        const auto& grid = player.cardGrids[size_t(w - 1)];
        // An empty first place stands for a grid not dealt, so none of its other places are looked
        // at.
        if (grid[0][0] == -1)
            continue;
        for (int r = 0; r < KavrinPlayer::kCardRows; ++r)
            for (int c = 0; c < KavrinPlayer::kCardColumns; ++c)
                if (grid[size_t(r)][size_t(c)] != -1)
                    facts[prefix + cardKey(w, r, c)] = std::to_string(grid[size_t(r)][size_t(c)]);
    }
    facts[prefix + "trophy.last"] = std::to_string(player.lastTrophy);
    facts[prefix + "trophy.final"] = player.sawFinalTrophy ? "true" : "false";
    // Until the first step is seen with the tutorial on, the question is asked again.
    const bool askAgain = !player.tutorialSeen[0] && player.tutorialOn;
    // With the question asked, the tutorial on and step 0 unseen, both facts are "false"; with it
    // asked and off, they are "true" and "false".
    facts[prefix + "tutorial.asked"] = !askAgain && player.tutorialAsked ? "true" : "false";
    facts[prefix + "tutorial.on"] = !askAgain && player.tutorialOn ? "true" : "false";
    for (int n = 0; n < KavrinPlayer::kTutorialSteps; ++n)
        if (player.tutorialSeen[size_t(n)])
            facts[prefix + tutorialStepKey(n)] = "seen";
    return facts;
}

Facts listFacts(const PropertyNode& store)
{
    Facts facts;
    const PropertyNode* list = childNode(store, "players");
    if (!list)
        return facts;
    if (list->hasProperty("currentplayer"))
        facts["players.current"] = list->getString("currentplayer");
    const AbstractProperty* names = list->getProperty("playernames");
    // The current player's fact is already set, so a store without a proper name list still
    // returns that one.
    if (!names || names->kind() != PropertyKind::Vector)
        return facts;
    int row = 0;
    for (const auto& item : static_cast<const QZ2::PropertyVector*>(names)->items()) {
        if (!item || item->kind() != PropertyKind::Node)
            continue;
        const auto& entry = static_cast<const PropertyNode&>(*item);
        // The row number grows only for entries taken, so skipped items leave no gap in the keys.
        // The type name is part of the value, so an entry of the wrong type shows as a difference.
        facts["players." + std::to_string(row++)] = text(entry, "name") + " " + item->typeName();
    }
    return facts;
}

Facts listFacts(const QZ2::PlayerManager& players)
{
    Facts facts;
    if (players.currentPlayer)
        facts["players.current"] = players.currentPlayer->name;
    int row = 0;
    for (const auto& player : players.players)
        if (player)
            facts["players." + std::to_string(row++)] = player->name + " " + std::string(player->getTypeRecord()->name);
    return facts;
}

namespace {

// Walks nodes and vectors depth first, so it needs no knowledge of how the tables are nested. The
// row counter is passed by reference to number rows through the whole store, not per table.
void collectRows(const AbstractProperty& property, Facts& facts, int& row)
{
    if (property.kind() == PropertyKind::Node) {
        const auto& node = static_cast<const PropertyNode&>(property);
        if (node.hasProperty("scorevalue")) {
            facts["score." + std::to_string(row++)] =
                node.getString("playername") + "|" + node.getString("scorevalue") + "|" + node.getString("extra");
            // A node with a score value is a row; its children are not searched for more.
            return;
        }
        for (const auto& child : node.children())
            if (child)
                collectRows(*child, facts, row);
    } else if (property.kind() == PropertyKind::Vector) {
        for (const auto& item : static_cast<const QZ2::PropertyVector&>(property).items())
            if (item)
                collectRows(*item, facts, row);
    }
}

} // namespace

Facts scoreFacts(const PropertyNode& store)
{
    Facts facts;
    int row = 0;
    collectRows(store, facts, row);
    return facts;
}

Facts scoreFacts(const QZ2::HighScoreTables& tables)
{
    Facts facts;
    int row = 0;
    // Numbering runs on from one table to the next, as in collectRows(), and null tables or
    // entries use up no number.
    for (const auto& [name, table] : tables) {
        if (!table)
            continue;
        for (int i = 0; i < table->entries.count; ++i) {
            const QZ2::HighScoreEntry* entry = table->entries[i].get();
            if (!entry)
                continue;
            // An entry of another type gives null here and ends with an empty last part, as in
            // "Ann|1200|".
            const auto* kavrin = dynamic_cast<const KavrinScoreEntry*>(entry);
            facts["score." + std::to_string(row++)] =
                entry->name + "|" + std::to_string(entry->score) + "|" + (kavrin ? kavrin->extra : std::string());
        }
    }
    return facts;
}

Facts settingsFacts(const kv::host::RegistryKey& key)
{
    Facts facts;
    for (size_t i = 0; i < key.valueCount(); ++i) {
        const kv::host::RegistryValue* value = key.valueAt(i);
        std::string name = value->name;
        // Lower case makes the keys independent of how a name is spelt, and lets the two
        // lower-case searches below match any spelling.
        for (char& c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (name.find("shutdowncorrect") != std::string::npos || name.find("fullscreen") != std::string::npos)
            continue;
        facts["setting." + name] = value->type == kv::host::RegistryType::Dword ? std::to_string(value->number())
                                                                                 : value->text();
    }
    return facts;
}

// Keys with a common beginning lie together in the map, so the walk starts at the first candidate
// and stops at the first key that does not match. The prefix "player.Ann" would also take
// "player.Anna."; end it with the dot to get one player.
Facts only(const Facts& facts, const std::string& prefix)
{
    Facts kept;
    for (auto it = facts.lower_bound(prefix); it != facts.end() && it->first.rfind(prefix, 0) == 0; ++it)
        kept.insert(*it);
    return kept;
}

// Walks both maps side by side in one pass, relying on their common key order. Expected a=1, c=3
// against found a=2, b=5 gives a (1, 2), b (none, 5) and c (3, none).
std::vector<Difference> compare(const Facts& expected, const Facts& found)
{
    std::vector<Difference> differences;
    auto e = expected.begin();
    auto f = found.begin();
    while (e != expected.end() || f != found.end()) {
        // The smaller key cannot occur later on the other side, so it is missing there. The end
        // tests come first because an end iterator must not be read.
        if (f == found.end() || (e != expected.end() && e->first < f->first)) {
            differences.push_back({e->first, e->second, "(none)"});
            ++e;
        } else if (e == expected.end() || f->first < e->first) {
            differences.push_back({f->first, "(none)", f->second});
            ++f;
        } else {
            if (e->second != f->second)
                differences.push_back({e->first, e->second, f->second});
            ++e;
            ++f;
        }
    }
    return differences;
}

// An empty list gives an empty text. Eight differences with `most` 6 give six entries and then ";
// and 2 more".
std::string describe(const std::vector<Difference>& differences, size_t most)
{
    std::string line;
    for (size_t i = 0; i < differences.size() && i < most; ++i)
        line += (i ? "; " : "") + differences[i].key + " was " + differences[i].expected + ", now " + differences[i].found;
    if (differences.size() > most)
        line += "; and " + std::to_string(differences.size() - most) + " more";
    return line;
}

std::string toText(const Facts& facts)
{
    std::string out;
    for (const auto& [key, value] : facts)
        out += key + "\t" + value + "\n";
    return out;
}

// Splits at the first tab, skips lines without one, and lets a later line replace an earlier one
// of the same key. An empty value survives the round trip, since its line still has the tab.
Facts fromText(const std::string& text)
{
    Facts facts;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos)
            facts[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return facts;
}

} // namespace kv::campaign
