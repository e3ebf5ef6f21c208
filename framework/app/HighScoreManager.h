#pragma once
// The named high-score tables and the scrambled file that all users of the
// machine share: players/scores.xml in the game's shared folder.
//
// One instance, made by the manifest's "highscoremanager" command (which then
// loads the file, rewriting it at once) and released by the application's
// shutdown; the application saves it after the main loop. The game finds its
// tables here by name and stores new ones here. The installation number is drawn
// once per manager and replaced by the file's. Tables are kept in the order they
// were first stored. Main thread only.
#include <string>
#include <utility>
#include <vector>

#include "framework/app/HighScoreTable.h"
#include "framework/core/BaseObject.h"
#include "framework/core/SmartPtr.h"
#include "framework/core/TypeRecords.h"
#include "framework/files/FileMode.h"

namespace QZ2 {

class PropertyNode;

// Tables by name, in the order their names were first stored.
class HighScoreTables {
public:
    using Item = std::pair<std::string, SmartPtr<HighScoreTable>>;

    // The table of that name, or null.
    [[nodiscard]] HighScoreTable* find(const std::string& name) const;
    // Stores the table (retained) under the name, replacing one of that name in its place.
    void set(const std::string& name, HighScoreTable* table);
    void clear() { m_items.clear(); }
    [[nodiscard]] int size() const { return static_cast<int>(m_items.size()); }
    [[nodiscard]] auto begin() const { return m_items.begin(); }
    [[nodiscard]] auto end() const { return m_items.end(); }

private:
    std::vector<Item> m_items;
};

class HighScoreManager : public BaseObject, public iInstance<HighScoreManager> {
    QZ2_OBJECT(types::HighScoreManager)

public:
    // Makes the manager, the instance (retained once), scrambling its file; an
    // empty version becomes the "HIGHSCORES_VERSION" text of the basic properties.
    static HighScoreManager* createInstance(const std::string& version);

    // Draws the installation number from the shared random numbers (0 without them).
    HighScoreManager();
    ~HighScoreManager() override;
    HighScoreManager(const HighScoreManager&) = delete;
    HighScoreManager& operator=(const HighScoreManager&) = delete;

    // Reads the file when it exists and carries this version, then rewrites it.
    void load();
    // Writes every table to the file. False when the file could not be replaced.
    bool save();

    [[nodiscard]] std::string getVersion() const { return version; }
    // The file's path (the folder is made on the way); without ".!".
    [[nodiscard]] std::string getScoresPath() const;
    [[nodiscard]] FileMode getFileMode() const { return scramble ? FILEMODE_ENCRYPTFILE : FILEMODE_FILE; }

    // The contents of the node "highscoretables", both ways.
    void readTables(PropertyNode& node);
    void writeTables(PropertyNode& node);

    std::string version;
    HighScoreTables tables;

    bool scramble = false;
    int uid = 0; // installation number

private:
    // Sorts and bounds tables a hand-edited file left out of order or too long,
    // telling once which, by the file's name.
    void putTablesInOrder(const std::string& fileName);
};

} // namespace QZ2
