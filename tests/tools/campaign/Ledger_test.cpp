// The campaign player's own expectation: what it did, recorded in its ledger, is what
// the game's real writer saved for the same play; every planted fault of the files
// (a field not saved, a flag not restored, a story mark lost, a card or a list entry
// changed) and of the game's record (a change the player never made) is told with its
// key; a kill loses only what the game had not saved yet.
#include "tools/campaign/Ledger.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/app/HighScoreEntry.h"
#include "framework/app/HighScoreTable.h"
#include "framework/app/PlayerManager.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/files/PropertyStore.h"
#include "game/common/KavrinPlayer.h"
#include "tests/framework/app/AppServicesFixture.h"

namespace {

using namespace kv::campaign;
using QZ2::PlayerManager;
using QZ2::PropertyNode;
using QZ2::PropertyStore;
using QZ2::SmartPtr;

std::string scoreText(int world, int day) { return "country " + std::to_string(world) + " day " + std::to_string(day); }

const std::vector<std::vector<int>> kGreeceCards = {{4, 7, 4, 7}, {9, 9, -1, -1}};

class LedgerTest : public QZ2::testing::AppServicesFixture {
protected:
    void SetUp() override
    {
        AppServicesFixture::SetUp();
        PlayerManager::createInstance("1.0");
    }

    // One stretch of play, recorded by the player and done to the game's record as
    // the game does it: a new player, the tutorial declined, a context hint shown,
    // Greece's first day won, an upgrade picked on its second, a story read, the
    // cards dealt; then the game saves.
    void play(const std::function<void(KavrinPlayer&)>& gameFault = {})
    {
        ledger.newPlayer("Ada");
        auto* player = new KavrinPlayer(std::string("Ada"));
        PlayerManager::instance->addPlayer(player);
        PlayerManager::instance->savePlayers();

        ledger.tutorialAnswered("Ada", false);
        player->tutorialAsked = true;
        player->tutorialOn = false;
        ledger.tutorialStepSeen("Ada", 17);
        player->tutorialSeen[17] = true;
        ledger.cardsDealt("Ada", 1, kGreeceCards);
        for (auto& row : player->cardGrids[0])
            row.fill(-1);
        for (size_t r = 0; r < kGreeceCards.size(); ++r)
            for (size_t c = 0; c < kGreeceCards[r].size(); ++c)
                player->cardGrids[0][r][c] = kGreeceCards[r][c];
        ledger.dayWon("Ada", 1, 1, 500, 400, 3, scoreText, 10);
        player->storeDayResult(1, 1, 500, 400, 3);
        player->levels[0][1] = {0, KavrinPlayer::kExpertWhenUnlocked, 0};
        PlayerManager::instance->savePlayers();

        ledger.upgradeChosen("Ada", "hannah_quick", 1, 2);
        player->upgradeRecords[0] = {"hannah_quick", 1, 2, false, false};
        ledger.dayWon("Ada", 1, 2, 650, 700, 1, scoreText, 10);
        player->storeDayResult(1, 2, 650, 700, 1);
        player->levels[0][2] = {0, KavrinPlayer::kExpertWhenUnlocked, 0};
        ledger.storyRead("Ada", 1);
        player->vignetteSeen[1] = true;
        if (gameFault)
            gameFault(*player);
        PlayerManager::instance->savePlayers();
    }

    // No players, no files, an empty ledger.
    void startAfresh()
    {
        QZ2::releaseInstance<PlayerManager>();
        wipe();
        PlayerManager::createInstance("1.0");
        ledger = Ledger();
    }

    // What the files hold: the player's progress and the list.
    static Facts onDisk()
    {
        SmartPtr<PropertyStore> progress(new PropertyStore());
        Facts facts;
        if (PlayerManager::instance->loadSaveGame(*progress, "kavrin", "Ada"))
            facts = progressFacts(*progress, "player.Ada.");
        SmartPtr<PropertyStore> list(new PropertyStore());
        list->setMode(PlayerManager::instance->getFileMode());
        if (list->loadFile(PlayerManager::instance->getPlayerListPath()))
            facts.merge(listFacts(*list));
        return facts;
    }

    // Rewrites the stored progress through `edit`.
    static void tamperProgress(const std::function<void(PropertyStore&)>& edit)
    {
        SmartPtr<PropertyStore> store(new PropertyStore());
        ASSERT_TRUE(PlayerManager::instance->loadSaveGame(*store, "kavrin", "Ada"));
        edit(*store);
        ASSERT_TRUE(PlayerManager::instance->saveSaveGame(*store, "kavrin", "Ada"));
    }

    static std::vector<std::string> keys(const std::vector<Difference>& differences)
    {
        std::vector<std::string> found;
        for (const Difference& d : differences)
            found.push_back(d.key);
        return found;
    }

    // A day won and a story read (saved), then the second day's upgrade picked and a
    // hint seen (not saved yet). What the files held at the rest between.
    Facts playIntoTheSecondDay()
    {
        ledger.newPlayer("Ada");
        ledger.dayWon("Ada", 1, 1, 500, 400, 3, scoreText, 10);
        ledger.storyRead("Ada", 1);
        const Facts atRest = ledger.expected();
        ledger.upgradeChosen("Ada", "hannah_quick", 1, 2);
        ledger.tutorialStepSeen("Ada", 16);
        return atRest;
    }

    [[nodiscard]] std::vector<Difference> differences() const
    {
        Facts want = ledger.expected();
        for (auto it = want.begin(); it != want.end();)
            it = it->first.rfind("score.", 0) == 0 ? want.erase(it) : std::next(it);
        return compare(want, onDisk());
    }

    Ledger ledger;
};

TEST_F(LedgerTest, WhatThePlayerDidIsWhatTheGameSaved)
{
    play();
    EXPECT_EQ(differences(), std::vector<Difference>{}) << describe(differences());
    const Facts want = ledger.expected();
    EXPECT_EQ(want.at("player.Ada.level.LEVEL1_2"), "650/700/1");
    EXPECT_EQ(want.at("player.Ada.level.LEVEL1_3"), "0/10000/0") << "the next day opened";
    EXPECT_EQ(want.at("player.Ada.cards.GREECE.1_1"), "9");
    EXPECT_EQ(want.at("player.Ada." + tutorialStepKey(17)), "seen");
    EXPECT_EQ(want.at("players.0"), "Ada KavrinPlayer");
}

// Each fault planted in the files, as a writer that drops a field or a reader that
// does not restore a flag leaves them, is told with its key.
TEST_F(LedgerTest, EveryPlantedFaultOfTheFilesIsTold)
{
    const struct {
        const char* kind;
        std::string key;
        std::function<void(PropertyStore&)> tamper;
    } plants[] = {
        {"a field not saved: a hint step", "player.Ada." + tutorialStepKey(17),
         [](PropertyStore& s) { s.getNode("Tutorial")->remove("tut_17"); }},
        {"a field not saved: a later card", "player.Ada.cards.GREECE.1_1",
         [](PropertyStore& s) { s.getNode("MG_GREECE")->remove("Card1_1"); }},
        {"a flag not restored: the upgrade's cheat flag", "player.Ada.upgrade.01",
         [](PropertyStore& s) { s.getNode("Upgrade1")->addBool("cheat", true, true); }},
        {"a flag not restored: the upgrade's used flag", "player.Ada.upgrade.01",
         [](PropertyStore& s) {
             s.getNode("Upgrade1")->remove("used");
             s.getNode("Upgrade1")->addBool("used", true, true);
         }},
        {"a story mark lost", "player.Ada.story.1",
         [](PropertyStore& s) {
             s.getNode("Vignettes")->remove("vig_1");
             s.getNode("Vignettes")->addBool("vig_1", false, true);
         }},
        {"a day's artifacts not saved", "player.Ada.level.LEVEL1_1",
         [](PropertyStore& s) { s.getNode("LEVEL1_1")->remove("artifacts"); }},
    };
    for (const auto& plant : plants) {
        SCOPED_TRACE(plant.kind);
        startAfresh();
        play();
        ASSERT_EQ(differences(), std::vector<Difference>{});
        tamperProgress(plant.tamper);
        EXPECT_EQ(keys(differences()), std::vector<std::string>{plant.key}) << describe(differences());
    }
}

// A record the game changed on its own, or a change the player made that the game
// never set, is told: the expectation is the player's, not the game's memory.
TEST_F(LedgerTest, AChangeThePlayerNeverMadeOrOneTheGameNeverSetIsTold)
{
    const struct {
        const char* kind;
        std::string key;
        std::function<void(KavrinPlayer&)> fault;
    } plants[] = {
        {"a flag the game never sets", "player.Ada.story.1", [](KavrinPlayer& p) { p.vignetteSeen[1] = false; }},
        {"a hint the player never saw", "player.Ada." + tutorialStepKey(18),
         [](KavrinPlayer& p) { p.tutorialSeen[18] = true; }},
        {"the cheat flag on a bought upgrade", "player.Ada.upgrade.01",
         [](KavrinPlayer& p) { p.upgradeRecords[0].cheat = true; }},
        {"a day's expert mark", "player.Ada.level.LEVEL1_2", [](KavrinPlayer& p) { p.levels[0][1].expert = 10000; }},
    };
    for (const auto& plant : plants) {
        SCOPED_TRACE(plant.kind);
        startAfresh();
        play(plant.fault);
        EXPECT_EQ(keys(differences()), std::vector<std::string>{plant.key}) << describe(differences());
    }
}

TEST_F(LedgerTest, AListEntryLostOrAnotherCurrentPlayerIsTold)
{
    play();
    SmartPtr<PropertyStore> list(new PropertyStore());
    list->setMode(PlayerManager::instance->getFileMode());
    ASSERT_TRUE(list->loadFile(PlayerManager::instance->getPlayerListPath()));
    Facts facts = listFacts(*list);
    EXPECT_EQ(facts.at("players.current"), "Ada");
    ledger.newPlayer("Bob"); // the game never listed Bob
    EXPECT_EQ(keys(compare(only(ledger.expected(), "players."), facts)),
              (std::vector<std::string>{"players.1", "players.current"}));
}

// A kill loses the day in play (its upgrade, hints and cards) and nothing saved
// before it: a story read to its end is kept.
TEST_F(LedgerTest, AKillLosesOnlyWhatTheGameHadNotSaved)
{
    const Facts atRest = playIntoTheSecondDay();
    ledger.cardsDealt("Ada", 1, kGreeceCards);
    EXPECT_EQ(ledger.expectedAfterKill(), atRest);
    EXPECT_EQ(keys(compare(atRest, ledger.expected())),
              (std::vector<std::string>{"player.Ada.cards.GREECE.0_0", "player.Ada.cards.GREECE.0_1",
                                        "player.Ada.cards.GREECE.0_2", "player.Ada.cards.GREECE.0_3",
                                        "player.Ada.cards.GREECE.1_0", "player.Ada.cards.GREECE.1_1",
                                        "player.Ada." + tutorialStepKey(16), "player.Ada.upgrade.01"}));
    ledger.killed();
    EXPECT_EQ(ledger.expected(), atRest);
    const Ledger carried(ledger.keptState(), ledger.state());
    EXPECT_EQ(carried.expected(), atRest) << "carried to the next session";
}

// After a kill the files may hold the day in play saved or not, fact by fact; a
// fact saved before the day that is lost or altered, or a value neither side had, is
// told; the ledger then goes on from what was found.
TEST_F(LedgerTest, AfterAKillEachFactIsAsSavedOrAsDoneSince)
{
    const Facts atRest = playIntoTheSecondDay();
    const Facts playing = ledger.expected();

    Facts partly = atRest;
    partly["player.Ada.upgrade.01"] = playing.at("player.Ada.upgrade.01");
    Ledger a = ledger;
    EXPECT_EQ(a.afterKill(partly), std::vector<Difference>{});
    EXPECT_EQ(a.expected(), partly) << "goes on from what was found";

    Facts lost = atRest;
    lost.erase("player.Ada.story.1"); // the story mark lost
    lost["player.Ada.upgrade.01"] = "hannah_quick 1_2 cheat";
    Ledger b = ledger;
    EXPECT_EQ(keys(b.afterKill(lost)), (std::vector<std::string>{"player.Ada.story.1", "player.Ada.upgrade.01"}));
}

// The tutorial question of a new player stays unasked in the file until the
// introduction's first step was seen with the tutorial on.
TEST_F(LedgerTest, TheTutorialAnswerIsSavedAsTheGameAsksIt)
{
    ledger.newPlayer("Ada");
    EXPECT_EQ(ledger.expected().at("player.Ada.tutorial.asked"), "false");
    EXPECT_EQ(ledger.expected().at("player.Ada.tutorial.on"), "false");
    ledger.tutorialAnswered("Ada", true);
    EXPECT_EQ(ledger.expected().at("player.Ada.tutorial.on"), "false") << "not seen yet: asked again";
    ledger.tutorialStepSeen("Ada", 0);
    EXPECT_EQ(ledger.expected().at("player.Ada.tutorial.on"), "true");
}

// The high-score rows the player's wins earned take their places as the game's
// table orders them: best first, a tie ahead of the older row, the table's length kept.
TEST_F(LedgerTest, HighScoreRowsFollowTheTablesOrder)
{
    SmartPtr<QZ2::HighScoreTable> table(new QZ2::HighScoreTable(true, 3));
    ledger.newPlayer("Ada");
    const int wins[][2] = {{1, 300}, {2, 500}, {3, 200}, {4, 900}, {5, 100}};
    int total = 0;
    for (const auto& [day, funds] : wins) {
        total += funds;
        ledger.dayWon("Ada", 2, day, funds, 0, 0, scoreText, 3);
        table->insert(SmartPtr<QZ2::HighScoreEntry>(new QZ2::HighScoreEntry("Ada", total)));
    }
    std::vector<std::string> rows;
    for (int i = 0; i < table->entries.count; ++i)
        rows.push_back(table->entries[i]->name + "|" + std::to_string(table->entries[i]->score));
    const Facts want = only(ledger.expected(), "score.");
    ASSERT_EQ(want.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(want.at("score." + std::to_string(i)).rfind(rows[i] + "|", 0), 0u) << i;
}

} // namespace
