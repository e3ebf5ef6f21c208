#pragma once
// One row of a high-score table: a player's name and score.
//
// Rows are made by the game (a player's result, or the prefilled rows of its
// default table) and by a table reading its node. The game's row class derives
// from this one and writes its own factory name and values in write. A row made
// with a name and score carries the installation number of the high-score manager
// (0 when there is none); rows read from the scores file carry 0. Counted like
// every framework object; main thread only.
#include <string>

#include "framework/core/BaseObject.h"
#include "framework/core/TypeRecords.h"

namespace QZ2 {

class PropertyNode;

class HighScoreEntry : public BaseObject {
    QZ2_OBJECT(types::HighScoreEntry)

public:
    // The factory name of the rows this class writes.
    static constexpr const char* FACTORY_NAME = "HighScoreEntry";

    HighScoreEntry(const std::string& playerName, int score);
    // The compact form when the node has "uid" ("name", "uid" and "score", or the
    // older "s"), else the file form ("playername", "scorevalue", "isprefilledscore").
    explicit HighScoreEntry(PropertyNode& node);
    ~HighScoreEntry() override = default;

    // The file form: type "HighScoreEntry" and the values "scorevalue", "playername"
    // and "isprefilledscore".
    virtual void write(PropertyNode& node);
    // True when the other row's score is at least this row's.
    [[nodiscard]] virtual bool isBeatenBy(const HighScoreEntry& other) const;
    // The compact form: "name", "uid" and "s" (the score).
    virtual void writeCompact(PropertyNode& target);

    std::string name;
    bool hasName = false;
    int score = 0;
    bool prefilled = false; // one of the game's built-in rows
    int uid = 0;            // installation number of the manager that made the row
};

} // namespace QZ2
