#pragma once
// The game's player profile: everything the player has reached. The result of each
// day of each world, the achieved upgrades as last saved, the tutorial steps and
// story pages seen, the card faces of each world's mini-game and the trophy state.
//
// The player manager lists, holds, selects and saves profiles; this class writes
// its progress to the player's save file "kavrin" (through the manager, scrambled)
// and reads it back when it is built from the player list. Built by the factory
// ("KavrinPlayer") from a list entry, or from a name for a new profile. It also
// prepares the story scenes the player has not seen yet. Main thread only.
#include <array>
#include <string>

#include "framework/app/AbstractPlayer.h"
#include "game/common/GameTypeRecords.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/KVUpgradeHandler.h"
#include "game/common/WorldTables.h"

namespace QZ2 {
class PropertyNode;
}

class KavrinPlayer : public QZ2::AbstractPlayer {
    QZ2_OBJECT(kv::types::KavrinPlayer)

public:
    static constexpr int kTutorialSteps = 22;
    static constexpr int kCardRows = 5;
    static constexpr int kCardColumns = 8;
    static constexpr int kExpertAfterReset = 100000;
    static constexpr int kExpertWhenUnlocked = 10000;

    struct LevelRecord {
        int total = -1;    // best funds; -1 locked, 0 open and not won
        int expert = kExpertAfterReset;
        int artifacts = 0; // most artifacts found on the day
        bool operator==(const LevelRecord&) const = default;
    };
    struct UpgradeRecord {
        std::string upgradeId; // empty: no upgrade
        int achievedCountry = 0;
        int achievedDay = 0;
        bool used = false;
        bool cheat = false;
    };

    // From a player-list entry: a reset profile, then its save file.
    explicit KavrinPlayer(QZ2::PropertyNode& node);
    // A new profile; a save file already under that name (its list entry lost) is read.
    explicit KavrinPlayer(const std::string& name);
    ~KavrinPlayer() override = default;

    // The player manager's current player when it is a KavrinPlayer, else null.
    [[nodiscard]] static KavrinPlayer* current();

    // The base's "name", and the type name "KavrinPlayer".
    void writeListEntry(QZ2::PropertyNode& node) override;
    // Saves the progress file; the node is left untouched.
    void writeToNode(QZ2::PropertyNode& node) override;
    // Loads the progress file; the node is not read.
    void readFromNode(QZ2::PropertyNode& node) override;
    // Empties the upgrade handler's achieved list.
    void onDeselect() override;

    void resetProgress();
    void resetLevels();
    void clearUpgradeRecords();

    // The record of a day; outside worlds 1..7 or days 1..10 a locked day.
    [[nodiscard]] LevelRecord level(int world, int day) const;
    // The stored record of a day, or null outside worlds 1..7 and days 1..10.
    [[nodiscard]] LevelRecord* findLevel(int world, int day);

    // Raises the day's best results (world or day below 1: the current one).
    // A world or day outside the tables is ignored.
    void storeDayResult(int world, int day, int total, int expert, int artifacts);
    void setUpgradeRecordId(int index, const std::string& id);
    // Sums over the days of every world: totals above 0, and artifacts.
    [[nodiscard]] int totalEarned() const;
    [[nodiscard]] int totalArtifacts() const;
    // The last day of the unbroken run of won days from world 1 day 1; -1, -1 none.
    void lastReachedDay(int& world, int& day) const;

    // Adds the upgrade records, up to the first empty one, as "Upgrade<n>" nodes.
    void writeUpgradeRecords(QZ2::PropertyNode& store) const;
    // Readies the scene of a story the player has not seen: queues its resource
    // sections, builds and registers its scene unless the scene manager has it,
    // and gives its name. False for a seen story, a number outside 0..15, or a
    // blueprint that builds no scene.
    bool prepareStory(std::string& sceneName, int story);
    // Discards the scene the last prepareStory made ready.
    void releaseStory();

    void loadCardGrids(QZ2::PropertyNode& store);
    void saveCardGrids(QZ2::PropertyNode& store) const;

    std::array<std::array<LevelRecord, kMaxDaysInWorld>, kWorldCount> levels{};
    std::array<UpgradeRecord, KVUpgradeHandler::kRecordCount> upgradeRecords{};
    bool tutorialAsked = false;
    bool tutorialOn = true;
    std::array<bool, kTutorialSteps> tutorialSeen{};
    std::array<bool, kStoryCount> vignetteSeen{};
    std::array<std::array<std::array<int, kCardColumns>, kCardRows>, kWorldCount> cardGrids{};
    int lastTrophy = 0;
    bool sawFinalTrophy = false;
    // The day last started from the map (0: none yet), where the map opens once every day is won.
    int lastPlayedWorld = 0;
    int lastPlayedDay = 0;
    std::string preparedStoryScene;
};
