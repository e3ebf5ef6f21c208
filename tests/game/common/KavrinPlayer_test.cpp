/*
 * Runs the player's progress through play, save and restart: what the day tables answer in memory,
 * which parts of them reach the progress file, and what a new manager reads back. The fixture
 * gives each test a PlayerManager and an upgrade handler. A usual path is addPlayer, some results,
 * savePlayers, perhaps an edit of the stored file, then reload. Only the manager is replaced by a
 * reload; the upgrade handler stays, so tests that care about its achieved list clear or restore
 * it themselves. Player pointers from before a reload must not be used after it.
 */
#include "game/common/KavrinPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GameCommonSupport.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "framework/files/Files.h"
#include "framework/files/DataManager.h"
#include "framework/files/PropertyStore.h"
#include "framework/scenes/SceneManager.h"
#include "tests/framework/app/AppServicesFixture.h"
#include "tests/support/PlayerNotices.h"

namespace {

using QZ2::PlayerManager;

class KavrinPlayerTest : public QZ2::testing::AppServicesFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first here and last in TearDown, so the upgrade handler lives
        // entirely within the time its services are up.
        AppServicesFixture::SetUp();
        PlayerManager::createInstance("1.0");
        createUpgradeHandler();
    }
    void TearDown() override
    {
        releaseUpgradeHandler();
        AppServicesFixture::TearDown();
    }

    // The manager owns the player from here on; the returned pointer is only borrowed. With no
    // player added before, the new one is current at once, without a selectPlayer call.
    static KavrinPlayer* addPlayer(const std::string& name)
    {
        auto* player = new KavrinPlayer(name);
        PlayerManager::instance->addPlayer(player);
        return player;
    }
    // Drops the manager and loads the list again as at the next start.
    static KavrinPlayer* reload()
    {
        // Nothing is saved here, so a test calls savePlayers first for whatever it wants back. The
        // answer is null when the list yields no current KavrinPlayer, which is why callers assert
        // on it before using it.
        QZ2::releaseInstance<PlayerManager>();
        PlayerManager::createInstance("1.0")->loadPlayers();
        return KavrinPlayer::current();
    }
    // The player's progress file as stored.
    static QZ2::SmartPtr<QZ2::PropertyStore> storedProgress(const std::string& name)
    {
        // The manager does the loading, so the path and the file mode are the ones the game uses.
        // A failed load is reported with EXPECT because gtest's ASSERT macros need a function
        // returning void; the caller then goes on with the store as it is.
        QZ2::SmartPtr<QZ2::PropertyStore> store(new QZ2::PropertyStore());
        EXPECT_TRUE(PlayerManager::instance->loadSaveGame(*store, "kavrin", name));
        return store;
    }
    static std::string topLevelNames(const QZ2::PropertyNode& store)
    {
        // One string such as "LEVEL1_1;LEVEL1_2;" lets a single comparison check the names, their
        // order and that nothing else was written.
        std::string names;
        for (const auto& child : store.children())
            names += child->name() + ";";
        return names;
    }
    // Rewrites the stored progress file through `edit`.
    template <class Edit>
    static void editProgress(const std::string& name, Edit edit)
    {
        // Only the file changes; the player in memory keeps its old values, so an edit shows after
        // reload and would be overwritten by a savePlayers in between. A failing ASSERT leaves
        // this helper, not the test that called it.
        QZ2::SmartPtr<QZ2::PropertyStore> store = storedProgress(name);
        edit(*store);
        ASSERT_TRUE(PlayerManager::instance->saveSaveGame(*store, "kavrin", name));
    }

    // As a member it is built before SetUp and destroyed after TearDown, so it spans whatever a
    // test does to globals such as currentWorld and currentDay.
    kv::test::GlobalsGuard globals;
};

// A total of -1 means locked and 0 means open with nothing earned yet, so on a new profile day 1
// of world 1 reads 0 and the days after it read -1.
TEST_F(KavrinPlayerTest, ANewProfileHasOnlyTheFirstDayOpen)
{
    KavrinPlayer* player = addPlayer("Ann");
    EXPECT_EQ(player->level(1, 1).total, 0);
    EXPECT_EQ(player->level(1, 1).expert, 100000);
    EXPECT_EQ(player->level(1, 2).total, -1);
    EXPECT_EQ(player->level(7, 10).total, -1);
    EXPECT_EQ(player->totalEarned(), 0);
    // Both start at 0 so that the -1 expected below has to be written by lastReachedDay. An open
    // day without earnings does not count as reached.
    int world = 0;
    int day = 0;
    player->lastReachedDay(world, day);
    EXPECT_EQ(world, -1);
    EXPECT_EQ(day, -1);
    EXPECT_TRUE(player->tutorialOn);
    EXPECT_FALSE(player->tutorialAsked);
    // A cell deep in a later grid, to see that the reset fills more than the first one; -1 stands
    // for no card.
    EXPECT_EQ(player->cardGrids[6][4][7], -1);
    EXPECT_EQ(KavrinPlayer::current(), player);
}

TEST_F(KavrinPlayerTest, DayResultsKeepTheBestOfTheOldValues)
{
    KavrinPlayer* player = addPlayer("Ann");
    player->storeDayResult(1, 1, 500, 400, 3);
    EXPECT_EQ(player->level(1, 1).total, 500);
    EXPECT_EQ(player->level(1, 1).expert, 400);
    // The three values are judged separately: total stays at 500 against 300, expert rises from
    // 400 to 450, and artifacts stay at 3 against 2. The starting expert mark of 100000 did not
    // take part in this; the first result replaced it with 400.
    player->storeDayResult(1, 1, 300, 450, 2);
    EXPECT_EQ(player->level(1, 1).total, 500);
    EXPECT_EQ(player->level(1, 1).expert, 450);
    EXPECT_EQ(player->level(1, 1).artifacts, 3);
    // Unlocking a day already won keeps its expert mark; unlocking a locked one sets 10000.
    player->storeDayResult(1, 1, 0, 10000, 0);
    EXPECT_EQ(player->level(1, 1).expert, 450);
    player->storeDayResult(1, 2, 0, 10000, 0);
    EXPECT_EQ(player->level(1, 2).total, 0);
    EXPECT_EQ(player->level(1, 2).expert, 10000);
    // World or day 0: the current one.
    currentWorld = 1;
    currentDay = 2;
    // The pair 0, 0 is resolved through the two globals to world 1, day 2, which the unlock above
    // left at total 0. The sums below are then 500 + 120 = 620 earned and 3 + 1 = 4 artifacts.
    player->storeDayResult(0, 0, 120, 90, 1);
    EXPECT_EQ(player->level(1, 2).total, 120);
    EXPECT_EQ(player->totalEarned(), 620);
    EXPECT_EQ(player->totalArtifacts(), 4);
    int world = 0;
    int day = 0;
    player->lastReachedDay(world, day);
    EXPECT_EQ(world, 1);
    EXPECT_EQ(day, 2);
}

TEST_F(KavrinPlayerTest, DaysOutsideTheTablesAreIgnoredAndReadLocked)
{
    KavrinPlayer* player = addPlayer("Ann");
    // A copy, not a reference: the comparison after the loop would otherwise hold the table
    // against itself.
    const auto before = player->levels;
    // Worlds run from 1 to 7 and days from 1 to 10, so these pairs lie just past an end, far
    // outside or below zero. The current day is set outside too, so falling back on it could not
    // hit a valid entry either.
    for (const auto& [world, day] : {std::pair{8, 1}, {1, 11}, {100, 100}, {-1, 3}, {1, -1}}) {
        currentWorld = 8; // as after the last day
        currentDay = 11;
        player->storeDayResult(world, day, 999, 1, 9);
    }
    EXPECT_EQ(player->levels, before);
    // The two readers differ outside the table: level answers with a locked entry that can be read
    // directly, findLevel with null, which its callers have to check for.
    for (const auto& [world, day] : {std::pair{0, 1}, {8, 1}, {1, 0}, {1, 11}}) {
        EXPECT_EQ(player->level(world, day).total, -1) << world << " " << day;
        EXPECT_EQ(player->findLevel(world, day), nullptr);
    }
    // Record 20 is the last one. The calls with 21 and -1 are one step beyond each end and must
    // return without touching memory outside the records.
    player->setUpgradeRecordId(21, "x");
    player->setUpgradeRecordId(-1, "x");
    player->setUpgradeRecordId(20, "last");
    EXPECT_EQ(player->upgradeRecords[20].upgradeId, "last");
}

TEST_F(KavrinPlayerTest, ProgressSurvivesARestart)
{
    KavrinPlayer* player = addPlayer("Ann Lee");
    // The days are filled without a gap because the file's day list ends at the first locked one.
    // World 1 has four days, so day 1 of world 2 follows day 4 directly; with one of them left
    // locked, the unlocked day in world 2 would not be stored.
    player->storeDayResult(1, 1, 500, 400, 3);
    for (int day = 2; day <= 4; ++day)
        player->storeDayResult(1, day, 100 * day, 50, 1);
    player->storeDayResult(2, 1, 0, 10000, 0);
    player->tutorialSeen[0] = true;
    // Step 21 is the last of 22 tutorial steps, as vignette 15 is the last of 16; setting the
    // first and the last entry shows a loop that starts late or stops early.
    player->tutorialSeen[21] = true;
    player->tutorialAsked = true;
    player->tutorialOn = false;
    player->vignetteSeen[0] = true;
    player->vignetteSeen[15] = true;
    // The first cell has to hold a card, since a grid whose first cell is -1 is not written at
    // all; without it the 109 in the other corner would be lost.
    player->cardGrids[1][0][0] = 101;
    player->cardGrids[1][4][7] = 109;
    player->lastTrophy = 4;
    player->sawFinalTrophy = true;
    player->lastPlayedWorld = 5;
    player->lastPlayedDay = 7;
    KVUpgradeHandler& upgrades = *KVUpgradeHandler::instance;
    // achieveById looks for a definition by its id, so one must exist and be named first. The
    // cheat flag is set on the definition and is expected back in the player's record.
    upgrades.addUpgrade(new KavrinUpgrade(nullptr));
    upgrades.definedUpgrades[0]->id = "sift1";
    upgrades.definedUpgrades[0]->cheat = true;
    upgrades.achieveById("sift1", 1, 3);
    PlayerManager::instance->savePlayers();
    const KavrinPlayer saved = *player; // the manager's player goes with the manager

    KavrinPlayer* loaded = reload();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->name, "Ann Lee");
    EXPECT_EQ(loaded->levels, saved.levels);
    EXPECT_EQ(loaded->tutorialSeen, saved.tutorialSeen);
    EXPECT_TRUE(loaded->tutorialAsked);
    EXPECT_FALSE(loaded->tutorialOn);
    EXPECT_EQ(loaded->vignetteSeen, saved.vignetteSeen);
    EXPECT_EQ(loaded->cardGrids, saved.cardGrids);
    EXPECT_EQ(loaded->lastTrophy, 4);
    EXPECT_TRUE(loaded->sawFinalTrophy);
    EXPECT_EQ(loaded->lastPlayedWorld, 5);
    EXPECT_EQ(loaded->lastPlayedDay, 7);
    EXPECT_EQ(loaded->upgradeRecords[0].upgradeId, "sift1");
    EXPECT_EQ(loaded->upgradeRecords[0].achievedCountry, 1);
    EXPECT_EQ(loaded->upgradeRecords[0].achievedDay, 3);
    EXPECT_TRUE(loaded->upgradeRecords[0].cheat);
    // An empty id marks an unused record, so exactly one upgrade was stored.
    EXPECT_EQ(loaded->upgradeRecords[1].upgradeId, "");

    // The handler's list comes back from the records.
    upgrades.clearAchieved();
    upgrades.restoreFromPlayer();
    ASSERT_EQ(upgrades.achievedUpgrades.count, 1);
    EXPECT_EQ(upgrades.achievedUpgrades[0]->achievedDay, 3);
}

TEST_F(KavrinPlayerTest, TheFileHoldsTheUnlockedDaysAndTheRulesOnTutorialAndCards)
{
    KavrinPlayer* player = addPlayer("Ann");
    // Four days open world 1 completely, which lets the list run on into world 2. It then takes
    // 2_1 and 2_2, stops at the locked 2_3 and so does not get to 3_1, although that day has a
    // result.
    for (int day = 1; day <= 4; ++day)
        player->storeDayResult(1, day, 100, 50, 0);
    player->storeDayResult(2, 1, 100, 50, 0);
    player->storeDayResult(2, 2, 0, 10000, 0); // open, world 2 day 3 locked
    player->storeDayResult(3, 1, 100, 50, 0);  // after the first locked day: not written
    player->cardGrids[0][0][0] = -1;
    player->cardGrids[0][2][2] = 104; // the first cell decides: not written
    player->cardGrids[4][0][0] = 100;
    PlayerManager::instance->savePlayers();

    const auto store = storedProgress("Ann");
    EXPECT_EQ(topLevelNames(*store),
              "LEVEL1_1;LEVEL1_2;LEVEL1_3;LEVEL1_4;LEVEL2_1;LEVEL2_2;Tutorial;Vignettes;MG_USA;Trophies;");
    const QZ2::PropertyNode* tutorial = store->getNode("Tutorial");
    // Step 0 unseen with tutorials on: asked again, introduction off until answered.
    EXPECT_EQ(tutorial->getString("showed_tutorialYesNo"), "false");
    EXPECT_EQ(tutorial->getString("do_tutorial"), "false");
    // Two switches, asked and on, plus one value for each of the 22 steps, seen or not.
    EXPECT_EQ(tutorial->children().count, 2 + 22);
    EXPECT_EQ(store->getNode("Vignettes")->children().count, 16);
    // Grid 4 is stored under the name MG_USA, with only its filled cells: one card gives one
    // child, Card0_0. The grid at index 0 leaves no node, as the list of names above shows.
    EXPECT_EQ(store->getNode("MG_USA")->children().count, 1);
    EXPECT_EQ(store->getNode("MG_USA")->getString("Card0_0"), "100");
    EXPECT_EQ(store->getNode("LEVEL2_2")->getString("expert"), "10000");
    EXPECT_EQ(store->getNode("Trophies")->getString("sawfinaltrophy"), "false");

    // The list entry rebuilds this class; no player file is needed for the progress.
    const std::string listPath = PlayerManager::instance->getPlayerListPath();
    QZ2::SmartPtr<QZ2::PropertyStore> list(new QZ2::PropertyStore());
    // The list is stored in the manager's file mode, so the store needs the same mode before it
    // loads; otherwise it would look for or read the file in another form.
    list->setMode(PlayerManager::instance->getFileMode());
    ASSERT_TRUE(list->loadFile(listPath));
    const auto* entries = list->getNode("players")->getVector("playernames");
    ASSERT_EQ(entries->count(), 1);
    EXPECT_EQ(entries->getItem(0)->typeName(), "KavrinPlayer");
}

TEST_F(KavrinPlayerTest, AFileCutShortLeavesTheRestAtItsResetValues)
{
    KavrinPlayer* player = addPlayer("Ann");
    // Totals of 101 to 104 differ from day to day, so a value read into the wrong day would be
    // noticed.
    for (int day = 1; day <= 4; ++day)
        player->storeDayResult(1, day, 100 + day, 50, 1);
    player->storeDayResult(2, 1, 0, 10000, 0);
    player->vignetteSeen[3] = true;
    PlayerManager::instance->savePlayers();
    // Three kinds of gap: a whole day in the middle of the list, a whole section, and one value
    // inside a day that is otherwise complete. The last costs only that value: day 1 keeps its
    // total of 101 and gets 0 artifacts.
    editProgress("Ann", [](QZ2::PropertyNode& store) {
        store.remove("LEVEL1_3");
        store.remove("Trophies");
        store.getNode("LEVEL1_1")->remove("artifacts");
    });

    KavrinPlayer* loaded = reload();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->level(1, 1).total, 101);
    EXPECT_EQ(loaded->level(1, 1).artifacts, 0);
    EXPECT_EQ(loaded->level(1, 2).total, 102);
    EXPECT_EQ(loaded->level(1, 3).total, -1); // the list ends at the missing day
    EXPECT_EQ(loaded->level(1, 4).total, -1);
    EXPECT_EQ(loaded->level(2, 1).total, -1);
    // The vignettes stand in a section of their own, so the day list ending early does not stop
    // them from being read.
    EXPECT_TRUE(loaded->vignetteSeen[3]);
    EXPECT_EQ(loaded->lastTrophy, 0);
}

// A damaged or edited file may hold any numbers: the totals stay in the int range
// and a negative artifact count adds nothing.
TEST_F(KavrinPlayerTest, TotalsOfAnEditedFileStayInRange)
{
    KavrinPlayer* player = addPlayer("Ann");
    for (int day = 1; day <= 4; ++day)
        player->storeDayResult(1, day, 100, 50, 1);
    PlayerManager::instance->savePlayers();
    editProgress("Ann", [](QZ2::PropertyNode& store) {
        // Three days at the largest int add up to 6442450941, which an int cannot hold, so the sum
        // has to be limited to 2147483647 instead of wrapping to some other number.
        for (const char* day : {"LEVEL1_1", "LEVEL1_2", "LEVEL1_3"}) {
            QZ2::PropertyNode* node = store.getNode(day);
            // The old value is removed before the new one is added, so that the node does not end
            // up with two values of one name.
            node->remove("total");
            node->add(new QZ2::PropertyValue("total", "2147483647", true));
            node->remove("artifacts");
            node->add(new QZ2::PropertyValue("artifacts", "2147483647", true));
        }
        QZ2::PropertyNode* last = store.getNode("LEVEL1_4");
        last->remove("artifacts");
        last->add(new QZ2::PropertyValue("artifacts", "-2147483648", true));
    });

    KavrinPlayer* loaded = reload();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->totalEarned(), 2147483647);
    EXPECT_EQ(loaded->totalArtifacts(), 2147483647);
    // The limit hides the negative count in the check above: 6442450941 - 2147483648 is still
    // 4294967293 and is cut to the same maximum. With 5, 0 and 0 in the first three days, a
    // subtraction would show.
    loaded->levels[0][0].artifacts = 5;
    loaded->levels[0][1].artifacts = 0;
    loaded->levels[0][2].artifacts = 0;
    EXPECT_EQ(loaded->totalArtifacts(), 5); // the negative count of day 4 adds nothing
}

TEST_F(KavrinPlayerTest, ATruncatedFileLoadsAsANewProfile)
{
    KavrinPlayer* player = addPlayer("Ann");
    player->storeDayResult(1, 1, 100, 50, 1);
    PlayerManager::instance->savePlayers();
    // The name on disk depends on the file mode, so the plain save path has to be turned into the
    // stored one before the file system is asked about it.
    const std::string path = QZ2::makeStoredFileName(PlayerManager::instance->getFileMode(),
                                                     PlayerManager::instance->getSaveGamePath("kavrin", "Ann"));
    const auto size = std::filesystem::file_size(path);
    std::filesystem::resize_file(path, size / 2);

    KavrinPlayer* loaded = reload();
    ASSERT_NE(loaded, nullptr);
    // The result of 100 is gone, and 0 instead of -1 shows that the player was reset to a new
    // profile with its first day open, not left with a locked table.
    EXPECT_EQ(loaded->level(1, 1).total, 0);
    EXPECT_TRUE(loaded->tutorialOn);
}

TEST_F(KavrinPlayerTest, SavingBeforeTheUpgradesAreRestoredKeepsThem)
{
    KavrinPlayer* player = addPlayer("Ann");
    // The fields are id, country, day, used and cheat. They are set directly in the records, so
    // the handler's achieved list stays empty and unrestored, and the save must not take that
    // empty list for the player's.
    player->upgradeRecords[0] = {"sift1", 1, 2, false, false};
    player->upgradeRecords[1] = {"hourglass", 1, 3, false, true};
    PlayerManager::instance->savePlayers();

    // The next start: the menu is left before the map has restored the list.
    KavrinPlayer* loaded = reload();
    ASSERT_EQ(loaded->upgradeRecords[1].upgradeId, "hourglass");
    PlayerManager::instance->savePlayers();
    loaded = reload();
    EXPECT_EQ(loaded->upgradeRecords[0].upgradeId, "sift1");
    EXPECT_EQ(loaded->upgradeRecords[1].achievedDay, 3);
    EXPECT_TRUE(loaded->upgradeRecords[1].cheat);

    // Once restored, the list is the player's: what is spent is saved as spent.
    KVUpgradeHandler& upgrades = *KVUpgradeHandler::instance;
    // Restoring matches the records to definitions by id, so both ids need one. Only the hourglass
    // gets its type, which is what takeHourglass goes by.
    for (const char* id : {"sift1", "hourglass"}) {
        upgrades.addUpgrade(new KavrinUpgrade(nullptr));
        upgrades.definedUpgrades.back()->id = id;
        upgrades.definedUpgrades.back()->type = std::string(id) == "hourglass" ? KavrinUpgrade::TYPE_HOURGLASS : 0;
    }
    upgrades.restoreFromPlayer();
    ASSERT_EQ(upgrades.achievedUpgrades.count, 2);
    upgrades.takeHourglass();
    PlayerManager::instance->savePlayers();
    // The reference `upgrades` must not be used after this. TearDown calls the release once more,
    // so it has to bear being called with no handler left.
    releaseUpgradeHandler(); // and with no handler at all, the records are written as they are
    loaded = reload();
    EXPECT_EQ(loaded->upgradeRecords[0].upgradeId, "sift1");
    EXPECT_EQ(loaded->upgradeRecords[1].upgradeId, "hourglass") << "still the day's choice";
    EXPECT_TRUE(loaded->upgradeRecords[1].used);
    PlayerManager::instance->savePlayers();
    EXPECT_EQ(reload()->upgradeRecords[0].upgradeId, "sift1");
}

// A poured-out hourglass comes back from the save poured out, and marks nothing on
// the shared definition for the next player who chooses it.
TEST_F(KavrinPlayerTest, ASpentHourglassIsRestoredSpentForItsPlayerOnly)
{
    KavrinPlayer* ann = addPlayer("Ann");
    addPlayer("Bob");
    KVUpgradeHandler& upgrades = *KVUpgradeHandler::instance;
    upgrades.addUpgrade(new KavrinUpgrade(nullptr));
    upgrades.definedUpgrades.back()->id = "hourglass";
    upgrades.definedUpgrades.back()->type = KavrinUpgrade::TYPE_HOURGLASS;
    upgrades.definedUpgrades.back()->effect = 30000;
    PlayerManager::instance->selectPlayer("Ann");
    // The fourth field marks the hourglass as used, as a save made after pouring it out would.
    ann->upgradeRecords[0] = {"hourglass", 1, 3, true, false};
    upgrades.restoreFromPlayer();
    EXPECT_EQ(upgrades.totalEffect(KavrinUpgrade::TYPE_HOURGLASS), 0);
    EXPECT_EQ(upgrades.takeHourglass(), 0);
    // Spent is not the same as absent: the effect is 0, yet day 3 of country 1 still counts as
    // having had its choice, so no second one is due.
    EXPECT_TRUE(upgrades.hasUpgradeForDay(1, 3));

    PlayerManager::instance->selectPlayer("Bob");
    upgrades.restoreFromPlayer();
    // Bob takes the very definition Ann's entry refers to. Had her used mark been put on it, his
    // effect would be 0 here instead of 30000.
    upgrades.achieve(upgrades.definedUpgrades[0], 2, 1);
    EXPECT_EQ(upgrades.totalEffect(KavrinUpgrade::TYPE_HOURGLASS), 30000) << "Bob's own is full";
}

TEST_F(KavrinPlayerTest, DeselectingEmptiesTheAchievedUpgrades)
{
    addPlayer("Ann");
    addPlayer("Bob");
    KVUpgradeHandler& upgrades = *KVUpgradeHandler::instance;
    upgrades.addUpgrade(new KavrinUpgrade(nullptr));
    // Only what was achieved belongs to a player. The definitions are shared by all players, so
    // the change below empties the first list and leaves the one definition in place.
    upgrades.achieve(upgrades.definedUpgrades[0], 1, 1);
    PlayerManager::instance->selectPlayer("Bob");
    EXPECT_EQ(upgrades.achievedUpgrades.count, 0);
    EXPECT_EQ(upgrades.definedUpgrades.count, 1);
    EXPECT_EQ(KavrinPlayer::current()->name, "Bob");
}

// A choice made while the list is not the player's (emptied by a player change, not
// restored since) joins the upgrades they took before; the save keeps all of them.
TEST_F(KavrinPlayerTest, AChoiceAfterAPlayerChangeJoinsTheEarlierOnes)
{
    KavrinPlayer* ann = addPlayer("Ann");
    ann->upgradeRecords[0] = {"sift1", 1, 2, false, false};
    ann->upgradeRecords[1] = {"hourglass", 1, 3, false, false};
    KVUpgradeHandler& upgrades = *KVUpgradeHandler::instance;
    for (const char* id : {"sift1", "hourglass", "guide"}) {
        upgrades.addUpgrade(new KavrinUpgrade(nullptr));
        upgrades.definedUpgrades.back()->id = id;
    }
    upgrades.restoreFromPlayer();
    PlayerManager::instance->selectPlayer("Ann"); // chosen again: saved, deselected, loaded
    ASSERT_EQ(upgrades.achievedUpgrades.count, 0);

    // The list is empty at this point while the records hold two upgrades. achieve has to bring
    // those back before it appends, or the next save would write "guide" alone over them.
    upgrades.achieve(upgrades.definedUpgrades[2], 4, 1);
    // The order counts, not just the content: entries are saved by position, so "guide" must come
    // third to land in record 2.
    std::string ids;
    for (const auto& upgrade : upgrades.achievedUpgrades)
        ids += upgrade->id + ";";
    EXPECT_EQ(ids, "sift1;hourglass;guide;");
    PlayerManager::instance->savePlayers();
    KavrinPlayer* loaded = reload();
    EXPECT_EQ(loaded->upgradeRecords[0].upgradeId, "sift1");
    EXPECT_EQ(loaded->upgradeRecords[1].upgradeId, "hourglass");
    EXPECT_EQ(loaded->upgradeRecords[2].upgradeId, "guide");
    EXPECT_EQ(loaded->upgradeRecords[2].achievedDay, 4);
}

TEST_F(KavrinPlayerTest, StoriesArePreparedOnceAndOnlyAsScenes)
{
    QZ2::DataManager::createInstance();
    QZ2::PropertyNode* blueprints = QZ2::DataManager::instance->getScenes();
    blueprints->add(new QZ2::PropertyNode("STORY2_1", "SceneKavrin"));
    // The factory knows this type, but the object it makes is no scene, so prepareStory has to
    // check what was built and not only that something was.
    blueprints->add(new QZ2::PropertyNode("STORY2_10", "KavrinUpgrade")); // builds no scene
    QZ2::SmartPtr<QZ2::SceneManager> scenes(new QZ2::SceneManager(nullptr, nullptr));
    // The global holds a plain pointer and does not keep the manager alive. It is set back to null
    // at the end, before `scenes` goes out of scope.
    QZ2::SceneManager::instance = scenes.get();
    KavrinPlayer* player = addPlayer("Ann");

    std::string name;
    // Each world has two stories, for day 1 and day 10, and number 0 is the intro. World 2
    // therefore has 2 x 1 + 1 = 3 for STORY2_1 and 4 for STORY2_10.
    ASSERT_TRUE(player->prepareStory(name, 3));
    EXPECT_EQ(name, "STORY2_1");
    EXPECT_EQ(player->preparedStoryScene, "STORY2_1");
    QZ2::Scene* story = scenes->getScene("STORY2_1");
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(story->getTypeRecord()->name, "SceneKavrin");

    EXPECT_FALSE(player->prepareStory(name, 4)); // the blueprint builds an upgrade
    EXPECT_EQ(scenes->getScene("STORY2_10"), nullptr);
    EXPECT_EQ(scenes->getScene("STORY2_1"), nullptr); // the earlier one was let go first
    for (int outside : {-1, 16})
        EXPECT_FALSE(player->prepareStory(name, outside));

    ASSERT_TRUE(player->prepareStory(name, 3));
    player->vignetteSeen[5] = true;
    // The seen check comes before the earlier scene is let go. That is the difference from the
    // failed attempt with story 4, which had already released STORY2_1 when it found no scene to
    // build.
    EXPECT_FALSE(player->prepareStory(name, 5)); // seen: the prepared scene stays
    EXPECT_EQ(player->preparedStoryScene, "STORY2_1");
    EXPECT_NE(scenes->getScene("STORY2_1"), nullptr);
    player->releaseStory();
    EXPECT_EQ(scenes->getScene("STORY2_1"), nullptr);
    EXPECT_EQ(player->preparedStoryScene, "");

    QZ2::SceneManager::instance = nullptr;
    QZ2::DataManager::destroyInstance();
}

// Three ways to have no game player: a manager without players, a player of the base class only,
// and no manager. The second matters because handing it out as a KavrinPlayer would give access to
// fields it does not have.
TEST_F(KavrinPlayerTest, CurrentIsNullWithoutAGamePlayer)
{
    EXPECT_EQ(KavrinPlayer::current(), nullptr);
    PlayerManager::instance->addPlayer(new QZ2::AbstractPlayer("Plain"));
    EXPECT_EQ(KavrinPlayer::current(), nullptr);
    QZ2::releaseInstance<PlayerManager>();
    EXPECT_EQ(KavrinPlayer::current(), nullptr);
}

using Told = kv::test::PlayerNotices;

// Reads without translating line ends or skipping blanks. A file that cannot be opened gives an
// empty string, just like an empty file, so existence has to be checked separately.
std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A save that cannot be read is kept beside the new one, and the player is told;
// the progress saved next never takes its place unseen.
TEST_F(KavrinPlayerTest, ADamagedSaveIsKeptAsideAndTheSaveAfterItNeverReplacesIt)
{
    const struct {
        const char* name;
        void (*damage)(const std::string& stored);
    } cases[] = {
        {"cut short", [](const std::string& stored) { std::filesystem::resize_file(stored, 40); }},
        {"not a saved file", [](const std::string& stored) { std::ofstream(stored, std::ios::binary) << "\x01\x7f garbage"; }},
        {"empty", [](const std::string& stored) { std::ofstream(stored, std::ios::trunc); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts over with a new manager, so that the .bad1 looked for below comes from
        // this case and not from the one before.
        wipe();
        QZ2::releaseInstance<PlayerManager>();
        PlayerManager::createInstance("1.0");
        addPlayer("Ann")->storeDayResult(1, 1, 500, 400, 3);
        PlayerManager::instance->savePlayers();
        const std::string stored = QZ2::makeStoredFileName(PlayerManager::instance->getFileMode(),
                                                           PlayerManager::instance->getSaveGamePath("kavrin", "Ann"));
        c.damage(stored);
        // Taken after the damage and before the reload, which moves the file aside; the copy is
        // later compared byte for byte with this.
        const std::string damaged = fileBytes(stored);

        Told told;
        KavrinPlayer* loaded = reload();
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->level(1, 1).total, 0) << "nothing of it is read";
        EXPECT_TRUE(std::filesystem::exists(stored + ".bad1"));
        EXPECT_EQ(fileBytes(stored + ".bad1"), damaged);
        ASSERT_EQ(told.boxes.size(), 1u) << told.log.text();
        EXPECT_NE(told.boxes[0].find(stored + ".bad1"), std::string::npos) << told.boxes[0];
        EXPECT_FALSE(told.log.said({"wasn't found"})) << told.log.text();

        // The damaged file was dealt with at loading. This save writes a fresh one in its old
        // place, so the copy stays as it was and no second copy appears.
        PlayerManager::instance->savePlayers(); // as at exit
        EXPECT_EQ(fileBytes(stored + ".bad1"), damaged);
        EXPECT_FALSE(std::filesystem::exists(stored + ".bad2"));
    }
}

// After the list was lost, typing the same name again finds the progress kept
// under it instead of writing an empty one over it.
TEST_F(KavrinPlayerTest, RetypingTheNameOfALostListEntryTakesUpItsProgress)
{
    addPlayer("Ann")->storeDayResult(1, 1, 500, 400, 3);
    PlayerManager::instance->savePlayers();
    std::ofstream(PlayerManager::instance->getPlayerListPath() + ".!", std::ios::trunc) << "\x05 damaged";
    Told told;
    EXPECT_EQ(reload(), nullptr);
    EXPECT_EQ(PlayerManager::instance->players.count, 0);

    // What the name dialog does with a name nobody in the list has.
    PlayerManager::instance->addPlayer(new KavrinPlayer(std::string("Ann")));
    // Selecting loads what is stored under the name, and this has to happen before the save: the
    // player just made has a total of 0, which would otherwise replace the 500.
    PlayerManager::instance->selectPlayer("Ann");
    PlayerManager::instance->savePlayers();
    EXPECT_EQ(KavrinPlayer::current()->level(1, 1).total, 500);
    EXPECT_EQ(reload()->level(1, 1).total, 500);
}

// A very large list: nothing is made on disk for players who never saved, and the
// terminal gets a few lines, not one per player.
TEST_F(KavrinPlayerTest, ALargeListMakesNoFoldersAndASummaryOfItsFaults)
{
    constexpr int kPlayers = 3000;
    QZ2::PropertyStore list;
    list.setMode(PlayerManager::instance->getFileMode());
    auto* node = new QZ2::PropertyNode("players", "Players");
    list.add(node);
    node->add(new QZ2::PropertyValue("version", "1.0", true));
    node->add(new QZ2::PropertyValue("currentplayer", "p1", true));
    auto* names = new QZ2::PropertyVector("playernames");
    node->add(names);
    // Every tenth entry, p9, p19 and so on, names a type the factory does not know: 300 of 3000,
    // leaving 2700 players. The current player p1 and the damaged p3 and p4 are not among them.
    for (int i = 0; i < kPlayers; ++i) {
        auto* entry = new QZ2::PropertyNode("", i % 10 == 9 ? "NoSuchPlayer" : "KavrinPlayer");
        entry->add(new QZ2::PropertyValue("name", "p" + std::to_string(i), true));
        names->add(entry);
    }
    list.setFileName(PlayerManager::instance->getPlayerListPath());
    ASSERT_TRUE(list.save());
    // Two players whose saves are damaged.
    for (const char* name : {"p3", "p4"}) {
        const std::string path = QZ2::getSharedDataFolder() + "/savegames/" + name;
        std::filesystem::create_directories(path);
        std::ofstream(path + "/kavrin.sav.!") << "\x02 damaged";
    }

    Told told;
    ASSERT_NE(reload(), nullptr);
    EXPECT_EQ(PlayerManager::instance->players.count, kPlayers - kPlayers / 10);
    int folders = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(QZ2::getSharedDataFolder() + "/savegames"))
        ++folders;
    EXPECT_EQ(folders, 2) << "only the players who saved have a folder";
    EXPECT_LE(told.log.lines(), 6) << told.log.text();
    EXPECT_TRUE(told.log.said({"300 player entries are skipped"})) << told.log.text();
    EXPECT_TRUE(told.log.said({"1 more"})) << told.log.text();
    // Two saves are damaged, yet the player gets a single box to close.
    EXPECT_EQ(told.boxes.size(), 1u);
}

} // namespace
