#pragma once
// The game's row of a high-score table: the framework's row (player name, score)
// and the text "extra" with the country and day the player has reached. Rows are
// written with the type "KavrinScore", under which the factory rebuilds them when
// the scores file is read.
//
// Counted like every row; held by its table. Main thread only.
#include <string>

#include "framework/app/HighScoreEntry.h"
#include "game/common/GameTypeRecords.h"

namespace QZ2 {
class PropertyNode;
}

class KavrinScoreEntry : public QZ2::HighScoreEntry {
    QZ2_OBJECT(kv::types::KavrinScoreEntry)

public:
    static constexpr const char* FACTORY_NAME = "KavrinScore";

    // A row of the scores file; "extra" is empty when missing or not a value.
    explicit KavrinScoreEntry(QZ2::PropertyNode& node);
    // A row of the current player (an empty name when there is none).
    KavrinScoreEntry(int score, const std::string& extraText);
    ~KavrinScoreEntry() override = default;

    // The base's values, the type "KavrinScore" and the untyped value "extra".
    void write(QZ2::PropertyNode& node) override;

    std::string extra; // UTF-8
};
