#pragma once
// A named high-score table: its rows best first, bounded in length.
//
// In a descending table higher scores are better and a new result ties above
// older equal ones; in an ascending table lower scores are better and a new
// result ties below older equal ones. A new table keeps at most 10 rows; a
// maximum of 0 or below keeps every row. Owned by the high-score manager (held
// by name); the rows are retained. Main thread only.
#include "framework/app/HighScoreEntry.h"
#include "framework/core/BaseObject.h"
#include "framework/core/QZVector.h"
#include "framework/core/SmartPtr.h"
#include "framework/core/TypeRecords.h"

namespace QZ2 {

class PropertyNode;

class HighScoreTable : public BaseObject {
    QZ2_OBJECT(types::HighScoreTable)

public:
    static constexpr int DEFAULT_MAX_ENTRIES = 10;

    explicit HighScoreTable(bool descending = true, int maxEntries = DEFAULT_MAX_ENTRIES);
    // "descending", "lastscore" and "maxentries" when present (without it the table
    // keeps every row), then the rows of "entries" built by their factory names. A row whose name has no creator, or
    // whose object is not a high-score row, is skipped.
    explicit HighScoreTable(PropertyNode& node);
    ~HighScoreTable() override = default;

    // Adds "descending", "maxentries", "lastscore" and, when there are rows, the
    // vector "entries" with one node per row.
    void write(PropertyNode& node);
    // Puts the row in its place and returns that position, or -1 when a full table
    // has no place for it (the table is then unchanged). A null row is refused (-1).
    int insert(SmartPtr<HighScoreEntry> entry);
    // Sorts rows that are out of order (equal scores keep their order) and drops
    // the worst past the maximum, as a file edited by hand may hold them. True
    // when anything changed.
    bool putInOrder();

    QZVector<SmartPtr<HighScoreEntry>> entries; // best first
    bool descending = true;                     // higher scores are better
    int lastScore = -1;                         // position of the row the last insert added, or -1
    int maxEntries = DEFAULT_MAX_ENTRIES;       // 0 or below: unlimited
};

} // namespace QZ2
