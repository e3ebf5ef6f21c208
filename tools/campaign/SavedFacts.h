#pragma once
// What a player's progress, the high scores and the settings hold, as flat facts
// ("level.LEVEL1_2" = "350/10000/4"), read either from the files the game saved or
// from the game's objects in memory, so that one comparison tells what a save, a
// restart, a killed process or a change of player lost or altered. The campaign
// player (tools/campaign) writes the facts it expects between its sessions and
// compares them with what each new session finds.
//
// The file side is read from the stores without the game's own reader, so a fault
// of the reader and one of the writer are both seen. Main thread only.
#include <map>
#include <string>
#include <vector>

namespace QZ2 {
class PropertyNode;
class HighScoreTables;
class PlayerManager;
} // namespace QZ2
namespace kv::host {
class RegistryKey;
}
class KavrinPlayer;
class KVUpgradeHandler;

namespace kv::campaign {

using Facts = std::map<std::string, std::string>;

// A progress file's store (the player's "kavrin" save): the won and open days, the
// achieved upgrades, the stories seen, the card grids, the trophies and the tutorial
// answer, each key behind `prefix`.
Facts progressFacts(const QZ2::PropertyNode& store, const std::string& prefix);

// The same facts of a player record in memory, as its next save would write them;
// the upgrades from `upgrades` (the live list of the current player) when given,
// else from the record's own upgrade records.
Facts playerFacts(const KavrinPlayer& player, const KVUpgradeHandler* upgrades, const std::string& prefix);

// The player list file's store: its entries in order ("players.0" = "Ann KavrinPlayer",
// the name and the entry's type) and the current player ("players.current"); and the
// same of the player manager's list in memory.
Facts listFacts(const QZ2::PropertyNode& store);
Facts listFacts(const QZ2::PlayerManager& players);

// The keys and values the facts are made of, for an expectation built elsewhere.
std::string dayName(int world, int day);
std::string levelFact(int total, int expert, int artifacts);
std::string upgradeKey(const std::string& prefix, int n); // n from 1
std::string upgradeFact(const std::string& id, int country, int day, bool used, bool cheat);
std::string cardKey(int world, int row, int column);      // behind the player's prefix
std::string tutorialStepKey(int step);                    // behind the player's prefix

// The high-score rows, in order: from the scores file's store, and from the tables
// in memory.
Facts scoreFacts(const QZ2::PropertyNode& store);
Facts scoreFacts(const QZ2::HighScoreTables& tables);

// The stored settings, by value name (the shutdown mark and the full-screen flag
// left out: a start after a crash changes both on purpose).
Facts settingsFacts(const kv::host::RegistryKey& key);

// The facts whose key begins with `prefix`.
Facts only(const Facts& facts, const std::string& prefix);

struct Difference {
    std::string key;
    std::string expected; // "(none)" when the fact was not expected
    std::string found;    // "(none)" when it is missing
    bool operator==(const Difference&) const = default;
};

// Every key whose value differs, or that only one side has, in key order.
std::vector<Difference> compare(const Facts& expected, const Facts& found);

// The differences in one line, at most `most` of them, with a count of the rest.
std::string describe(const std::vector<Difference>& differences, size_t most = 6);

// One fact a line, "key<TAB>value", and back; values and keys hold no tab or line break.
std::string toText(const Facts& facts);
Facts fromText(const std::string& text);

} // namespace kv::campaign
