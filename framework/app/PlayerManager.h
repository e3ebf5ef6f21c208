#pragma once
// The player profiles and the current player, kept in the game's shared folder
// so every user of the machine sees the same profiles:
//
//   players/players.plrs                      the list and the current player's name
//   players/<safe name>.plr                   one file per player (its progress node)
//   savegames/<safe name>/<save name>.sav     progress stores the game hands over
//
// All are property files, scrambled (name + ".!") once createInstance has set
// `scramble`. Two names denote one player when makeSafeFileName gives the same
// text for both; a name whose safe form is empty denotes nobody (it has no files
// of its own, so it is never listed, and deleting it is refused).
//
// One instance, made by the manifest's "playermanager" command (which then loads
// the list) and released by the application's shutdown; the application saves the
// players after the main loop. Files of another version are ignored and replaced
// at the next save. Main thread only.
#include <string>

#include "framework/app/AbstractPlayer.h"
#include "framework/core/BaseObject.h"
#include "framework/core/QZVector.h"
#include "framework/core/SmartPtr.h"
#include "framework/core/TypeRecords.h"
#include "framework/files/FileMode.h"

namespace QZ2 {

class PropertyNode;
class PropertyStore;

class PlayerManager : public BaseObject, public iInstance<PlayerManager> {
    QZ2_OBJECT(types::PlayerManager)

public:
    // Makes the manager, the instance (retained once), scrambling its files; an
    // empty version becomes the "PLAYERS_VERSION" text of the basic properties.
    static PlayerManager* createInstance(const std::string& version);

    PlayerManager() = default;
    ~PlayerManager() override;
    PlayerManager(const PlayerManager&) = delete;
    PlayerManager& operator=(const PlayerManager&) = delete;

    // The list when its file exists and carries this version, then the current
    // player's file.
    void loadPlayers();
    // The list, then the current player's file.
    void savePlayers();
    // Appends the player (retained); the first player of an empty list becomes the
    // current one. Nothing is saved. Returns the player.
    AbstractPlayer* addPlayer(AbstractPlayer* player);
    // Deselects the player when current, deletes its progress folder and its file,
    // drops it from the list and saves the list. False (nothing done) when the
    // name's safe form is empty.
    bool deletePlayer(const std::string& name);
    [[nodiscard]] bool hasPlayer(const std::string& name) const;
    // The position of the first player of that name, or players.count.
    [[nodiscard]] int findPlayer(const std::string& name) const;
    // Saves and deselects the current player, then makes the named one current and
    // reads its file (no current player when none has that name).
    void selectPlayer(const std::string& name);
    // Reads the player's file into it when it exists and carries this version.
    void loadPlayer(AbstractPlayer* player);
    // Writes the player's file; a player that writes nothing leaves its file as it is.
    void savePlayer(AbstractPlayer* player);
    // Reads or writes a progress store of the player: the store's mode and file name
    // are set to the progress file. Refused (false) for a name whose safe form is empty.
    // No progress file yet is quietly false; one that cannot be read is kept aside
    // (moveAsideUnreadable, told to the player) so that no save replaces it. A failed
    // write is told to the player once (PropertyStore::saveOrTell).
    bool loadSaveGame(PropertyStore& store, const std::string& saveName, const std::string& playerName);
    bool saveSaveGame(PropertyStore& store, const std::string& saveName, const std::string& playerName);

    // Paths without ".!"; the players' folder is made on the way, a player's
    // progress folder only by the save that needs it.
    [[nodiscard]] std::string getPlayerListPath() const;
    // What a player can do when the list is lost: make a player of the same name,
    // whose progress is still in its own files (the names found are listed). Empty
    // when no player's file or folder of progress is there.
    [[nodiscard]] std::string keptProgressAdvice() const;
    [[nodiscard]] std::string getPlayerFilePath(const std::string& name) const;
    [[nodiscard]] std::string getSaveGamePath(const std::string& saveName, const std::string& playerName) const;
    // Deletes the progress folder of the name; false when the safe name is empty.
    bool deleteSaveGames(const std::string& name);

    [[nodiscard]] FileMode getFileMode() const { return scramble ? FILEMODE_ENCRYPTFILE : FILEMODE_FILE; }
    [[nodiscard]] AbstractPlayer* getCurrentPlayer() const { return currentPlayer; }

    // The contents of the node "players", both ways. Entries whose type has no
    // creator, that build no player, or that have no name are skipped.
    virtual void readList(PropertyNode& node);
    virtual void writeList(PropertyNode& node);

    QZVector<SmartPtr<AbstractPlayer>> players; // in list order
    std::string version;
    std::string playersFolder = "players";
    std::string saveGamesFolder = "savegames";
    AbstractPlayer* currentPlayer = nullptr; // one of `players` (held there), or null
    bool scramble = false;
};

} // namespace QZ2
