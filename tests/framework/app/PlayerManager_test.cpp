/*
 * Runs the player manager against files on disk: the list of players, one file for each player,
 * and progress stores in a folder per player under savegames. The loading tests share one path:
 * make() sets up a manager, add() gives it players, a save writes the files, and another make()
 * with loadPlayers shows what comes back. TestPlayer is registered with the object factory, so
 * entries in the list can be turned into players again, and its level stands for the data in a
 * player's own file. Since make() releases the previous manager, a test takes what it needs from
 * the old one before making the next.
 */
#include "framework/app/PlayerManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AppServicesFixture.h"
#include "framework/app/PropertyFields.h"
#include "framework/core/ObjectFactory.h"
#include "framework/files/PropertyStore.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "tests/support/PlayerNotices.h"

namespace QZ2 {
namespace {

// A game's profile: a level it keeps in its file (nothing while the level is 0).
class TestPlayer : public AbstractPlayer {
public:
    using AbstractPlayer::AbstractPlayer;
    // The type name is set after the base class has written its part, so the entry carries the
    // registered name by which loading creates a TestPlayer.
    void writeListEntry(PropertyNode& node) override
    {
        AbstractPlayer::writeListEntry(node);
        setNodeTypeName(node, "TestPlayer");
    }
    // At level 0 the node stays empty, which is how the tests get a player with nothing to keep.
    void writeToNode(PropertyNode& node) override
    {
        if (level > 0)
            node.add(new PropertyValue("level", level));
    }
    void readFromNode(PropertyNode& node) override { level = node.getValue("level")->getInt(); }
    void onDeselect() override { ++deselected; }

    int level = 0;
    // Counts the onDeselect calls, so a test can tell that a player was left exactly once.
    int deselected = 0;
};

// Without this registration the factory could not build the players named in a list file.
const CreatorRegistration kPlayer("TestPlayer", &createFromNode<TestPlayer>);
BaseObject* createNotAPlayer(AbstractProperty*) { return new PropertyValue("x", 1); }
// A name the factory knows but whose object is no player, for the hand-edited list below.
const CreatorRegistration kNotAPlayer("TestNotAPlayer", &createNotAPlayer);

namespace fs = std::filesystem;

class PlayerManagerTest : public testing::AppServicesFixture {
protected:
    // A manager as the "playermanager" command makes it, before its load.
    static PlayerManager* make(const std::string& version = "1.0")
    {
        // The old instance has to go first, so that createInstance builds a new manager with the
        // version asked for.
        releaseInstance<PlayerManager>();
        return PlayerManager::createInstance(version);
    }
    static TestPlayer* add(PlayerManager& manager, const std::string& name, int level = 0)
    {
        auto* player = new TestPlayer(name);
        player->level = level;
        manager.addPlayer(player);
        return player;
    }
    // The cast holds because these tests put only TestPlayer objects into a manager.
    static TestPlayer* player(const PlayerManager& manager, int index)
    {
        return static_cast<TestPlayer*>(manager.players[index].get());
    }
    static std::string names(const PlayerManager& manager)
    {
        std::string text;
        for (const auto& p : manager.players)
            text += p->name + ";";
        return text;
    }
    static std::string savegames() { return getSharedDataFolder() + "/savegames"; }
    // The list file as it stands on disk.
    static SmartPtr<PropertyNode> storedList(const PlayerManager& manager)
    {
        // Reads the file through a store of its own, so the result shows what was written and not
        // what the manager holds in memory. The mode must be the manager's, or a scrambled file
        // would not be found and read.
        SmartPtr<PropertyStore> store(new PropertyStore());
        store->setMode(manager.getFileMode());
        store->loadFile(manager.getPlayerListPath());
        // The smart pointer keeps the node alive after the local store is gone.
        return SmartPtr<PropertyNode>(store->getNode("players"));
    }
    // Writes a progress store for the player, as the game does.
    static void saveProgress(PlayerManager& manager, const std::string& playerName)
    {
        PropertyStore progress;
        progress.add(new PropertyValue("day", "Integer", "3"));
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_TRUE(manager.saveSaveGame(progress, "slot", playerName));
    }
};

TEST_F(PlayerManagerTest, FirstPlayerAddedBecomesCurrent)
{
    PlayerManager* manager = make();
    EXPECT_EQ(manager->getCurrentPlayer(), nullptr);
    TestPlayer* ann = add(*manager, "Ann");
    EXPECT_EQ(manager->getCurrentPlayer(), ann);
    add(*manager, "Bob");
    EXPECT_EQ(manager->getCurrentPlayer(), ann);
    EXPECT_TRUE(manager->hasPlayer("Bob"));
    EXPECT_FALSE(manager->hasPlayer("Carl"));
    EXPECT_EQ(manager->findPlayer("Bob"), 1);
    // A name that is not found gives the number of players, here 2, so a result is an index only
    // while it is below the count.
    EXPECT_EQ(manager->findPlayer("Carl"), 2);
}

TEST_F(PlayerManagerTest, PlayersAndProgressRoundTripInScrambledFiles)
{
    PlayerManager* first = make();
    EXPECT_TRUE(first->scramble);
    add(*first, "Ann", 3);
    TestPlayer* bob = add(*first, "Bob", 5);
    first->selectPlayer("Bob"); // Ann is saved on the way
    EXPECT_EQ(player(*first, 0)->deselected, 1);
    ASSERT_EQ(first->getCurrentPlayer(), bob);
    // Writes the list and the current player's file. Ann's file was written when Bob was selected,
    // so all three files checked below exist.
    first->savePlayers();

    const std::string folder = getSharedDataFolder() + "/players/";
    for (const char* file : {"players.plrs.!", "Ann.plr.!", "Bob.plr.!"})
        EXPECT_TRUE(fs::exists(folder + file)) << file;
    // The scrambled file has ".!" after its name, and no readable copy may be left beside it.
    EXPECT_FALSE(fs::exists(folder + "players.plrs"));

    PlayerManager* second = make();
    second->loadPlayers();
    EXPECT_EQ(names(*second), "Ann;Bob;");
    ASSERT_EQ(second->getCurrentPlayer(), second->players[1].get());
    EXPECT_EQ(player(*second, 1)->level, 5) << "the current player's file is read";
    EXPECT_EQ(player(*second, 0)->level, 0) << "the others wait until they are selected";
    // Selecting reads the player's file, which takes Ann from level 0 to 3, and deselects Bob.
    second->selectPlayer("Ann");
    EXPECT_EQ(player(*second, 0)->level, 3);
    EXPECT_EQ(player(*second, 1)->deselected, 1);
    // An unknown name does not keep the old selection: there is no current player afterwards.
    second->selectPlayer("Nobody");
    EXPECT_EQ(second->getCurrentPlayer(), nullptr);
}

TEST_F(PlayerManagerTest, FileLayoutInTheClear)
{
    PlayerManager* manager = make();
    // Must be set before saving. The files then have no ".!" ending and can be read at the plain
    // paths.
    manager->scramble = false;
    add(*manager, "Ann", 3);
    manager->savePlayers();
    // A file that cannot be opened gives an empty text, so the searches below fail instead of the
    // reading.
    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string list = read(manager->getPlayerListPath());
    for (const char* part : {"<Players id=\"players\" version=\"1.0\" currentplayer=\"Ann\">", "<Vector id=\"playernames\">",
                             "<TestPlayer name=\"Ann\""})
        EXPECT_NE(list.find(part), std::string::npos) << part << "\n" << list;
    const std::string file = read(manager->getPlayerFilePath("Ann"));
    const size_t version = file.find("<String id=\"version\" value=\"1.0\"");
    const size_t player = file.find("<Player id=\"player\" level=\"3\"");
    EXPECT_NE(version, std::string::npos) << file;
    EXPECT_NE(player, std::string::npos) << file;
    EXPECT_LT(version, player) << "the version comes first";
}

TEST_F(PlayerManagerTest, PlayerWithNothingToKeepLeavesItsFile)
{
    PlayerManager* manager = make();
    TestPlayer* ann = add(*manager, "Ann", 7);
    manager->savePlayer(ann);
    // At level 0 there is nothing to write, so the second save leaves the file holding 7 and
    // loadPlayer brings 7 back.
    ann->level = 0;
    manager->savePlayer(ann);
    manager->loadPlayer(ann);
    EXPECT_EQ(ann->level, 7);

    // Never saved before and with nothing to keep, this player must not get a file at all.
    SmartPtr<TestPlayer> fresh(new TestPlayer("Newcomer"));
    manager->savePlayer(fresh);
    EXPECT_FALSE(fs::exists(makeStoredFileName(manager->getFileMode(), manager->getPlayerFilePath("Newcomer"))));
}

TEST_F(PlayerManagerTest, ProgressStoresLiveUnderTheirPlayer)
{
    PlayerManager* manager = make();
    PropertyStore missing;
    // A value already in the store shows that a failed load leaves the store's content as it was.
    missing.add(new PropertyValue("kept", 1));
    EXPECT_FALSE(manager->loadSaveGame(missing, "slot", "Ann"));
    EXPECT_EQ(missing.children().count, 1);
    EXPECT_EQ(missing.getString("kept"), "1");

    saveProgress(*manager, "Ann");
    EXPECT_TRUE(fs::is_directory(savegames() + "/Ann"));
    EXPECT_TRUE(fs::exists(savegames() + "/Ann/slot.sav.!"));
    PropertyStore back;
    ASSERT_TRUE(manager->loadSaveGame(back, "slot", "Ann"));
    EXPECT_EQ(back.getString("day"), "3");
}

TEST_F(PlayerManagerTest, DeletingTheCurrentPlayerRemovesItsFilesOnly)
{
    PlayerManager* manager = make();
    TestPlayer* ann = add(*manager, "Ann", 2);
    add(*manager, "Bob", 4);
    manager->savePlayers();
    // Bob is not the current player, so savePlayers does not write his file. It is saved here to
    // have something that must survive Ann's deletion.
    manager->savePlayer(player(*manager, 1));
    saveProgress(*manager, "Ann");
    saveProgress(*manager, "Bob");

    // The manager drops its reference when it deletes Ann; this one keeps the object alive for the
    // check of deselected.
    SmartPtr<TestPlayer> keep(ann);
    EXPECT_TRUE(manager->deletePlayer("Ann"));
    EXPECT_EQ(ann->deselected, 1);
    // Bob is still there, but deleting the current player does not select another in its place.
    EXPECT_EQ(manager->getCurrentPlayer(), nullptr);
    EXPECT_EQ(names(*manager), "Bob;");
    EXPECT_FALSE(fs::exists(savegames() + "/Ann"));
    EXPECT_FALSE(fs::exists(makeStoredFileName(manager->getFileMode(), manager->getPlayerFilePath("Ann"))));
    EXPECT_TRUE(fs::exists(savegames() + "/Bob/slot.sav.!"));
    EXPECT_TRUE(fs::exists(makeStoredFileName(manager->getFileMode(), manager->getPlayerFilePath("Bob"))));

    // No save is called here: deletePlayer has already rewritten the list on disk.
    SmartPtr<PropertyNode> list = storedList(*manager);
    EXPECT_FALSE(list->hasProperty("currentplayer"));
    EXPECT_EQ(list->getVector("playernames")->count(), 1);
}

TEST_F(PlayerManagerTest, NamelessPlayersCannotReachEveryonesProgress)
{
    PlayerManager* manager = make();
    add(*manager, "Ann");
    saveProgress(*manager, "Ann");
    // An empty name has no folder of its own under savegames, so deleting, saving and loading with
    // it all return false, and Ann's progress and list entry stay.
    EXPECT_FALSE(manager->deletePlayer(""));
    EXPECT_FALSE(manager->deleteSaveGames(""));
    PropertyStore store;
    EXPECT_FALSE(manager->saveSaveGame(store, "slot", ""));
    EXPECT_FALSE(manager->loadSaveGame(store, "slot", ""));
    EXPECT_TRUE(fs::exists(savegames() + "/Ann/slot.sav.!"));
    EXPECT_EQ(names(*manager), "Ann;");
}

TEST_F(PlayerManagerTest, NamesAreComparedAsSafeFileNames)
{
    PlayerManager* manager = make();
    TestPlayer* odd = add(*manager, "a/b:c", 9);
    manager->savePlayer(odd);
    EXPECT_TRUE(manager->hasPlayer("a/b:c"));
    // Characters unfit for a file name become '#' and their two-digit hexadecimal code: '/' is 2F
    // and ':' is 3A, so "a/b:c" gives "a#2Fb#3Ac".
    EXPECT_EQ(manager->getPlayerFilePath("a/b:c"), getSharedDataFolder() + "/players/a#2Fb#3Ac.plr");
    EXPECT_TRUE(fs::exists(getSharedDataFolder() + "/players/a#2Fb#3Ac.plr.!"));
    EXPECT_FALSE(fs::exists(getSharedDataFolder() + "/players/a")) << "a name never makes a folder";
    // Here the leading dot and the slash are replaced, giving "#2E.#2F..", a single folder inside
    // savegames and not a path leading out of it.
    saveProgress(*manager, "../..");
    EXPECT_TRUE(fs::exists(savegames() + "/#2E.#2F../slot.sav.!"));
}

TEST_F(PlayerManagerTest, HandEditedListKeepsOnlyNamedPlayersOfKnownTypes)
{
    PlayerManager* writer = make();
    add(*writer, "Ann");
    add(*writer, "Bob");
    PropertyStore store;
    store.setMode(writer->getFileMode());
    auto* node = new PropertyNode("players", "Players");
    store.add(node);
    // Starts from a list as the manager writes it, with Ann and Bob. Added to it are an
    // unregistered type, a registered type that is no player, a player without a name, and a plain
    // value where a node belongs.
    writer->writeList(*node);
    PropertyVector* entries = node->getVector("playernames");
    for (const char* type : {"NoSuchPlayerClass", "TestNotAPlayer"}) {
        auto* entry = new PropertyNode("", type);
        entry->add(new PropertyValue("name", "Mallory", true));
        entries->add(entry);
    }
    auto* nameless = new PropertyNode("", "TestPlayer");
    nameless->add(new PropertyValue("name", "", true));
    entries->add(nameless);
    entries->add(new PropertyValue("stray", "Eve", true));
    // Ann was added first and is the writer's current player, so Bob being selected after loading
    // shows that this value is followed.
    node->add(new PropertyValue("currentplayer", "Bob", true));
    store.setFileName(writer->getPlayerListPath());
    ASSERT_TRUE(store.save());

    PlayerManager* reader = make();
    reader->loadPlayers();
    EXPECT_EQ(names(*reader), "Ann;Bob;");
    ASSERT_NE(reader->getCurrentPlayer(), nullptr);
    EXPECT_EQ(reader->getCurrentPlayer()->name, "Bob");
}

TEST_F(PlayerManagerTest, ListOfAnotherVersionOrWithoutCurrentPlayer)
{
    PlayerManager* writer = make("1.0");
    add(*writer, "Ann");
    writer->savePlayers();

    PlayerManager* other = make("2.0");
    other->loadPlayers();
    EXPECT_EQ(other->players.count, 0);
    // The list of the other version is kept aside, not lost at the next save.
    const std::string list = other->getPlayerListPath() + ".!";
    EXPECT_FALSE(std::filesystem::exists(list));
    // Loading moved the file aside under ".bad1". It gets its old name back so that the manager of
    // version 1.0 can find it.
    std::filesystem::rename(list + ".bad1", list);

    PlayerManager* same = make("1.0");
    same->currentPlayer = nullptr;
    same->loadPlayers();
    EXPECT_EQ(names(*same), "Ann;");
    EXPECT_EQ(same->getCurrentPlayer()->name, "Ann");

    // Saved without a current player, the list loads without one. Loading does not select the
    // first player by itself, as adding to an empty manager does.
    same->currentPlayer = nullptr;
    same->savePlayers();
    PlayerManager* noCurrent = make("1.0");
    noCurrent->loadPlayers();
    EXPECT_EQ(names(*noCurrent), "Ann;");
    EXPECT_EQ(noCurrent->getCurrentPlayer(), nullptr);
}

// A damaged list loses only the names: its notice says that a player made again
// by the same name gets the progress back, and names them; and so it is.
TEST_F(PlayerManagerTest, ADamagedListsNoticeSaysTheSameNameBringsTheProgressBack)
{
    PlayerManager* writer = make();
    // Each player is saved by name, since savePlayers would write only the current one's file.
    for (const auto& [name, level] : {std::pair{"Ann", 3}, std::pair{"Bo Li", 7}, std::pair{"a/b", 2}})
        writer->savePlayer(add(*writer, name, level));
    writer->savePlayers();
    {
        // The stream is a temporary, so the file is complete and closed at the end of the
        // statement, before the reader opens it.
        std::ofstream(makeStoredFileName(writer->getFileMode(), writer->getPlayerListPath()), std::ios::binary | std::ios::trunc) << "\x01\x02 damaged";
    }
    // Has to exist before loadPlayers so that it collects the message box shown during the load.
    kv::test::PlayerNotices notices;
    PlayerManager* reader = make();
    reader->loadPlayers();
    EXPECT_EQ(reader->players.count, 0);
    ASSERT_EQ(notices.boxes.size(), 1u);
    // Only Ann and Bo Li are named. The player "a/b", whose file name is an escaped form, is left
    // out of the text but still gets level 2 back below.
    EXPECT_NE(notices.boxes[0].find("and a new one is written. Each player's progress is kept in a file of its own: "
                                    "make a new player with the same name (Ann, Bo Li) to get it back."),
              std::string::npos)
        << notices.boxes[0];
    for (const auto& [name, level] : {std::pair{"Ann", 3}, std::pair{"Bo Li", 7}, std::pair{"a/b", 2}}) {
        // The player is added at level 0, so the level checked can only have come from the file
        // left by the first manager.
        TestPlayer* again = add(*reader, name);
        reader->selectPlayer(name);
        EXPECT_EQ(again->level, level) << name;
    }

    // Without any player's file there is nothing to get back, and nothing is promised.
    wipe();
    PlayerManager* fresh = make();
    {
        // An output stream creates no folders, so the players folder has to be made again after
        // the wipe.
        fs::create_directories(fs::path(fresh->getPlayerListPath()).parent_path());
        std::ofstream(makeStoredFileName(fresh->getFileMode(), fresh->getPlayerListPath()), std::ios::binary | std::ios::trunc) << "\x01\x02 damaged";
    }
    // Drops the first notice, so the size and index below refer to this load alone.
    notices.boxes.clear();
    fresh->loadPlayers();
    ASSERT_EQ(notices.boxes.size(), 1u);
    EXPECT_EQ(notices.boxes[0].find("same name"), std::string::npos) << notices.boxes[0];
    EXPECT_NE(notices.boxes[0].find("and a new one is written."), std::string::npos) << notices.boxes[0];
}

// The same name brings back only progress that can still be read: a player whose
// own files are damaged too is not promised anything, nor named.
TEST_F(PlayerManagerTest, ADamagedListPromisesNoProgressWhoseOwnFileIsDamaged)
{
    const struct {
        const char* name;
        std::vector<std::string> damaged; // whose own file is damaged too
        const char* advice;               // empty: none given
    } cases[] = {
        {"one of two", {"Bo Li"}, "make a new player with the same name (Ann) to get it back."},
        {"the only one", {"Ann", "Bo Li"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases use the same names, so files left by the first would change the second.
        wipe();
        PlayerManager* writer = make();
        for (const auto& [name, level] : {std::pair{"Ann", 3}, std::pair{"Bo Li", 7}})
            writer->savePlayer(add(*writer, name, level));
        writer->savePlayers();
        std::ofstream(makeStoredFileName(writer->getFileMode(), writer->getPlayerListPath()),
                      std::ios::binary | std::ios::trunc)
            << "\x01\x02 damaged";
        // With only Bo Li's file damaged the advice names Ann alone; with both damaged there is no
        // advice.
        for (const std::string& name : c.damaged)
            std::ofstream(makeStoredFileName(writer->getFileMode(), writer->getPlayerFilePath(name)),
                          std::ios::binary | std::ios::trunc)
                << "<player>cut";
        kv::test::PlayerNotices notices;
        make()->loadPlayers();
        ASSERT_EQ(notices.boxes.size(), 1u);
        // An empty text is found in any string, so a case without advice needs a check of its own:
        // the notice must not mention the same name.
        if (*c.advice)
            EXPECT_NE(notices.boxes[0].find(c.advice), std::string::npos) << notices.boxes[0];
        else
            EXPECT_EQ(notices.boxes[0].find("same name"), std::string::npos) << notices.boxes[0];
        for (const std::string& name : c.damaged)
            EXPECT_EQ(notices.boxes[0].find(name), std::string::npos) << notices.boxes[0];
    }
}

TEST_F(PlayerManagerTest, EmptyVersionComesFromTheConstants)
{
    // The constant must be set before make(""), which takes its version from it. A version given
    // by the caller, as in make("1"), is kept.
    BasicProperties::instance->setString("PLAYERS_VERSION", "4.2");
    EXPECT_EQ(make("")->version, "4.2");
    EXPECT_EQ(make("1")->version, "1");
}

} // namespace
} // namespace QZ2
