/*
 * Keeps the list of players in one file and each player's progress in files of their own, so that
 * losing one does not lose the others. loadPlayers checks the list file, lets readList build the
 * players and then reads the current player's file; selectPlayer saves the outgoing player before
 * it reads the next. Names are compared by makeSafeFileName, the same form that names the files,
 * so list and files agree on who is who. currentPlayer is a plain pointer into players, so it must
 * be cleared or moved before its player leaves the list.
 */
#include "framework/app/PlayerManager.h"

#include <filesystem>
#include <set>

#include "framework/app/Application.h"
#include "framework/app/ApplicationServices.h"
#include "framework/app/PropertyFields.h"
#include "framework/core/BasicProperties.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/Platform.h"
#include "framework/core/PropertyNode.h"
#include "framework/files/PropertyStore.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "framework/files/Files.h"

namespace QZ2 {

namespace {

void startPlayerManager(Application&, const PropertyNode& entry)
{
    // createInstance comes first because loadPlayers needs both the version to compare with and
    // the scramble flag, which decides the file mode.
    PlayerManager::createInstance(entry.getString("version"))->loadPlayers();
}

void savePlayers()
{
    if (PlayerManager* manager = PlayerManager::instance)
        manager->savePlayers();
}

const ApplicationCommandRegistration kCommand("playermanager", &startPlayerManager);
const ApplicationSaveRegistration kSave(SaveSlot::Players, &savePlayers);
const ApplicationShutdownRegistration kRelease(ShutdownSlot::PlayerManager, &releaseInstance<PlayerManager>);

} // namespace

PlayerManager* PlayerManager::createInstance(const std::string& version)
{
    auto* manager = new PlayerManager();
    instance = manager;
    manager->addRef();
    manager->scramble = true;
    manager->version = version;
    // The test is on the argument: a version from the manifest wins, and the basic properties are
    // asked when it is empty. Without them the version stays empty.
    if (version.empty() && BasicProperties::instance)
        manager->version = BasicProperties::instance->getString("PLAYERS_VERSION");
    return manager;
}

PlayerManager::~PlayerManager()
{
    // Clears the pointer when it is still this manager's, so a later instance is left in place.
    if (instance == this)
        instance = nullptr;
}

std::string PlayerManager::getPlayerListPath() const
{
    const std::string folder = getSharedDataFolder() + "/" + playersFolder;
    makeDirectoryPath(folder);
    return folder + "/players.plrs";
}

std::string PlayerManager::getPlayerFilePath(const std::string& name) const
{
    const std::string folder = getSharedDataFolder() + "/" + playersFolder;
    makeDirectoryPath(folder);
    return folder + "/" + makeSafeFileName(name) + ".plr";
}

// A player's folder is made by the save that needs it, never by a look-up: a list
// of many players read at start makes no folder for any of them.
std::string PlayerManager::getSaveGamePath(const std::string& saveName, const std::string& playerName) const
{
    return getSharedDataFolder() + "/" + saveGamesFolder + "/" + makeSafeFileName(playerName) + "/" + saveName +
           ".sav";
}

bool PlayerManager::deleteSaveGames(const std::string& name)
{
    const std::string safeName = makeSafeFileName(name);
    // An empty safe name would name the folder of every player's progress.
    if (safeName.empty())
        return false;
    const std::string folder = getSharedDataFolder() + "/" + saveGamesFolder + "/" + safeName;
    std::error_code error;
    // A player who never saved a game has no folder, which counts as deleted. The error code keeps
    // exists from throwing.
    if (!std::filesystem::exists(toHostPath(folder), error))
        return true;
    return deleteDirectoryTree(folder);
}

std::string PlayerManager::keptProgressAdvice() const
{
    namespace fs = std::filesystem;
    // Each player's progress lives in files of its own (their file and their folder
    // of saved games): a lost list loses only the names. A name whose own files are
    // damaged too would get nothing back: it is not promised.
    std::set<std::string> readable;
    // A name can land in both sets, once for its player file and once for its folder of saved
    // games. Sets also list a name once when both are good.
    std::set<std::string> damaged;
    const auto canRead = [this](const fs::path& stored) {
        std::string path = stored.string();
        // canLoad is given the plain path, as everywhere else here, so a scrambled "bob.plr.!" is
        // asked for as "bob.plr".
        if (path.ends_with(".!"))
            path.resize(path.size() - 2);
        PropertyStore store;
        store.setMode(getFileMode());
        store.setLogFaults(false);
        return store.canLoad(path);
    };
    const auto note = [&](const std::string& stem, bool good) { (good ? readable : damaged).insert(stem); };
    std::error_code error;
    const std::string root = getSharedDataFolder() + "/";
    // A missing folder leaves the iterator at its end with the error set, so the loop does not
    // run; increment reports through the error code too instead of throwing.
    for (fs::directory_iterator it(toHostPath(root + playersFolder), error), end; !error && it != end; it.increment(error)) {
        std::string file = it->path().filename().string();
        if (file.ends_with(".!"))
            file.resize(file.size() - 2);
        // With ".!" taken off, "bob.plr" gives the stem "bob". The list file "players.plrs" does
        // not end in ".plr" and is passed over.
        if (file.ends_with(".plr") && it->is_regular_file(error))
            note(file.substr(0, file.size() - 4), canRead(it->path()));
    }
    error.clear();
    for (fs::directory_iterator it(toHostPath(root + saveGamesFolder), error), end; !error && it != end; it.increment(error)) {
        if (!it->is_directory(error))
            continue;
        // Starts true, so a folder without any saved game counts as readable. One save that cannot
        // be read makes the whole folder damaged, and the saves after it are not opened.
        bool good = true;
        // A separate error code: a folder that cannot be listed ends its own loop and leaves the
        // scan of the other folders running.
        std::error_code inner;
        for (fs::directory_iterator save(it->path(), inner), last; !inner && save != last; save.increment(inner)) {
            const std::string file = save->path().filename().string();
            if ((file.ends_with(".sav") || file.ends_with(".sav.!")) && save->is_regular_file(inner))
                good = good && canRead(save->path());
        }
        note(it->path().filename().string(), good);
    }
    // Damage wins: "bob" with a good player file but one bad saved game is taken out, since not
    // all of his progress would come back.
    for (const std::string& name : damaged)
        readable.erase(name);
    if (readable.empty())
        return {};
    std::string list;
    // Escaped or stamped names cannot be told back exactly: they are not listed.
    for (const std::string& name : readable)
        if (!name.empty() && name.find('#') == std::string::npos)
            list += (list.empty() ? "" : ", ") + name;
    // When every readable name was left out of the list, the advice is still given, without the
    // brackets.
    return "Each player's progress is kept in a file of its own: make a new player with the same name" +
           (list.empty() ? std::string() : " (" + list + ")") + " to get it back.";
}

void PlayerManager::loadPlayers()
{
    SmartPtr<PropertyStore> store(new PropertyStore());
    store->setMode(getFileMode());
    const std::string path = getPlayerListPath();
    // A list that cannot be read is kept aside, not overwritten by the next save.
    if (!store->canLoad(path)) {
        // A missing list is the normal first start, so nothing is moved or told.
        if (store->getFault() != PropertyStore::Fault::Missing)
            moveAsideUnreadable(store->getMode(), path, store->getFaultText(), keptProgressAdvice());
        return;
    }
    store->addFileName(path);
    store->loadAll();
    const AbstractProperty* entry = store->getProperty("players");
    PropertyNode* node = store->getNode("players");
    // The kind is tested first because the node is used in the branches after it. Each failed test
    // moves the file aside with its own reason, and readList runs when all have passed.
    if (!entry || entry->kind() != PropertyKind::Node)
        moveAsideUnreadable(store->getMode(), path, "no player list in it", keptProgressAdvice());
    else if (node->getString("version") != version)
        moveAsideUnreadable(store->getMode(), path, "version " + node->getString("version") + ", not " + version,
                            keptProgressAdvice());
    else
        readList(*node);
    // The current player alone has their file read at start; the others are read when selectPlayer
    // makes them current.
    if (players.count > 0 && currentPlayer)
        loadPlayer(currentPlayer);
}

void PlayerManager::readList(PropertyNode& node)
{
    if (node.hasProperty("playernames")) {
        // Faults of the players' own files while they are built are summed up, not
        // told once per player; so are skipped entries.
        const Platform::FaultSummary progressFaults("players' files");
        int skipped = 0;
        std::string firstSkipped;
        for (const SmartPtr<AbstractProperty>& item : node.getVector("playernames")->items()) {
            // Held at once, so an object of another kind is freed when it is dropped.
            const SmartPtr<BaseObject> object(ObjectFactory::get().createObject(item.get()));
            std::string why;
            // The order of the two tests matters: the cast in the second is valid because the
            // first has already turned away a null object or one of another kind.
            if (!object || !object->isKindOf(types::AbstractPlayer))
                why = "a player entry of type \"" + item->typeName() + "\" is skipped";
            else if (makeSafeFileName(static_cast<AbstractPlayer*>(object.get())->name).empty())
                why = "a player entry without a name is skipped";
            if (why.empty()) {
                // Skipped entries leave no gap: the players that pass keep the order they have in
                // the file.
                players.pushBack(SmartPtr<AbstractPlayer>(static_cast<AbstractPlayer*>(object.get())));
            } else if (skipped++ == 0) {
                // The counter was still 0 before this entry, so the first reason is kept while the
                // count goes on: three skipped entries give one warning with the number 3 and this
                // text.
                firstSkipped = why;
            }
        }
        if (skipped == 1)
            Platform::debugLog("", "Warning: " + firstSkipped + "\n");
        else if (skipped > 1)
            Platform::debugLog("", "Warning: " + std::to_string(skipped) + " player entries are skipped (the first: " +
                                       firstSkipped + ")\n");
    }
    if (players.count > 0) {
        const int found = findPlayer(node.getString("currentplayer"));
        // findPlayer answers players.count when no listed player has the saved name. The list is
        // then kept and there is no current player until one is selected.
        currentPlayer = found < players.count ? players[found].get() : nullptr;
    }
}

void PlayerManager::writeList(PropertyNode& node)
{
    addStringField(node, "version", version);
    if (currentPlayer)
        addStringField(node, "currentplayer", currentPlayer->name);
    auto* names = new PropertyVector("playernames");
    node.add(names);
    for (const SmartPtr<AbstractPlayer>& player : players) {
        // The entry starts without a name or type; writeListEntry must give it the type by which
        // readList has the factory build the player again.
        auto* entry = new PropertyNode("", "");
        names->add(entry);
        player->writeListEntry(*entry);
    }
}

void PlayerManager::savePlayers()
{
    SmartPtr<PropertyStore> store(new PropertyStore());
    store->setMode(getFileMode());
    auto* node = new PropertyNode("players", "Players");
    store->add(node);
    writeList(*node);
    store->setFileName(getPlayerListPath());
    store->saveOrTell("the list of players");
    // Runs even when the list could not be written. The other players need no save here, as
    // selectPlayer wrote the one it moved away from.
    if (currentPlayer)
        savePlayer(currentPlayer);
}

AbstractPlayer* PlayerManager::addPlayer(AbstractPlayer* player)
{
    if (!player)
        return nullptr;
    players.pushBack(SmartPtr<AbstractPlayer>(player));
    // Counted after the push, so 1 means the list was empty before. A player whose name is already
    // listed is appended as well, and findPlayer then reaches the first of the two.
    if (players.count == 1)
        currentPlayer = player;
    return player;
}

bool PlayerManager::deletePlayer(const std::string& name)
{
    if (makeSafeFileName(name).empty())
        return false;
    // Holds the player until the end of this method, past its removal from the list below.
    const SmartPtr<AbstractPlayer> current(currentPlayer);
    // Must come before savePlayers at the end: with currentPlayer still set, that call would write
    // the player's file again just after it was deleted.
    if (current && makeSafeFileName(current->name) == makeSafeFileName(name)) {
        current->onDeselect();
        currentPlayer = nullptr;
    }
    deleteSaveGames(name);
    std::error_code ignored;
    // The stored name is needed here, because a scrambled file has ".!" at its end on disk. A file
    // that does not exist is no error, and a failed removal does not stop the rest.
    std::filesystem::remove(toHostPath(makeStoredFileName(getFileMode(), getPlayerFilePath(name))), ignored);
    const int found = findPlayer(name);
    // A name that is not listed still has its files deleted above, and the method still returns
    // true.
    if (found < players.count)
        players.remove(found);
    savePlayers();
    return true;
}

bool PlayerManager::hasPlayer(const std::string& name) const { return findPlayer(name) < players.count; }

int PlayerManager::findPlayer(const std::string& name) const
{
    // Both sides are compared in their safe form, so two spellings that lead to the same file find
    // the same player. Callers must check the result against players.count before they index with
    // it.
    const std::string safeName = makeSafeFileName(name);
    for (int i = 0; i < players.count; ++i) {
        if (makeSafeFileName(players[i]->name) == safeName)
            return i;
    }
    return players.count;
}

void PlayerManager::selectPlayer(const std::string& name)
{
    // The outgoing player is written while still current and before onDeselect, so the file holds
    // the state from before that call. Selecting the same name again goes the same way and reads
    // the file back.
    if (currentPlayer) {
        savePlayer(currentPlayer);
        currentPlayer->onDeselect();
    }
    const int found = findPlayer(name);
    // With an unknown name the old player has already been saved and deselected, and nobody is
    // current.
    currentPlayer = found < players.count ? players[found].get() : nullptr;
    if (currentPlayer)
        loadPlayer(currentPlayer);
}

void PlayerManager::loadPlayer(AbstractPlayer* player)
{
    if (!player)
        return;
    SmartPtr<PropertyStore> store(new PropertyStore());
    store->setMode(getFileMode());
    const std::string path = getPlayerFilePath(player->name);
    if (!store->canLoad(path)) {
        // A player without a file yet keeps the values they already have, and nothing is told.
        if (store->getFault() != PropertyStore::Fault::Missing)
            moveAsideUnreadable(store->getMode(), path, store->getFaultText());
        return;
    }
    store->addFileName(path);
    store->loadAll();
    // The version is looked up in the store itself, beside the node "player", where savePlayer
    // puts it. On a mismatch the player is left unread and the file is moved aside, so the next
    // savePlayer does not write over it.
    if (store->hasProperty("version") && store->getString("version") == version)
        player->readFromNode(*store->getNode("player"));
    else
        moveAsideUnreadable(store->getMode(), path, "version " + store->getString("version") + ", not " + version);
}

void PlayerManager::savePlayer(AbstractPlayer* player)
{
    if (!player)
        return;
    // Filled before any store is made, so a player who writes nothing can be dropped here without
    // touching the file.
    SmartPtr<PropertyNode> node(new PropertyNode("player", "Player"));
    player->writeToNode(*node);
    // A player with nothing to keep leaves its file as it is.
    if (node->children().count == 0)
        return;
    SmartPtr<PropertyStore> store(new PropertyStore());
    store->setMode(getFileMode());
    // Stands next to the node "player" and not inside it, unlike the list, whose version is part
    // of its node.
    store->add(new PropertyValue("version", version, false));
    store->add(node.get());
    store->setFileName(getPlayerFilePath(player->name));
    store->saveOrTell("the player " + player->name);
}

bool PlayerManager::loadSaveGame(PropertyStore& store, const std::string& saveName, const std::string& playerName)
{
    if (makeSafeFileName(playerName).empty())
        return false;
    const std::string path = getSaveGamePath(saveName, playerName);
    store.setMode(getFileMode());
    // No progress yet is no fault: nothing is said and nothing is made.
    std::error_code error;
    // Asks for the name on disk, with ".!" when scrambled. On this return the store has its mode
    // set but no file name; saveSaveGame sets that itself.
    if (!std::filesystem::exists(toHostPath(makeStoredFileName(getFileMode(), path)), error))
        return false;
    store.addFileName(path);
    // addFileName names the file to read, setFileName the one a later save of the same store
    // writes.
    store.setFileName(path);
    if (store.loadFile(path))
        return true;
    // Kept aside, so the progress saved next writes no empty file over it.
    if (store.getFault() != PropertyStore::Fault::Missing)
        moveAsideUnreadable(store.getMode(), path, store.getFaultText());
    return false;
}

bool PlayerManager::saveSaveGame(PropertyStore& store, const std::string& saveName, const std::string& playerName)
{
    if (makeSafeFileName(playerName).empty())
        return false;
    const std::string path = getSaveGamePath(saveName, playerName);
    // Mode and name are set anew on each save, so a store that did not come from loadSaveGame can
    // be saved too. The manager's version is not added, and loadSaveGame does not compare one: the
    // contents are the game's own matter.
    store.setMode(getFileMode());
    store.setFileName(path);
    return store.saveOrTell("the progress of " + playerName);
}

} // namespace QZ2
