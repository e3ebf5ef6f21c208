#pragma once
// The high-score table "default" as ten rows of name, extra text and score, each
// row built from the dialog's "panel" template. Rows past the table's entries
// show "-". Every row label is cut to its column with an ellipsis, whatever the
// blueprint says of its wrapping. The row labels are named the other way round from what they show:
// "LABEL_SCORE" carries the extra text and "LABEL_EXTRA" the score.
//
// Built from "DIALOG_HIGHSCORES" by the main menu; the rows are its components.
// Main thread only.
#include "game/common/DialogKavrin.h"

namespace QZ2 {
class HighScoreTable;
class Label;
class ModifierBlink;
} // namespace QZ2

class DialogHighScore : public DialogKavrin {
    QZ2_OBJECT(kv::types::DialogHighScore)

public:
    static constexpr int kRows = 10;
    enum Column : int { NameColumn = 0, ScoreColumn = 1, ExtraColumn = 2 };

    explicit DialogHighScore(const QZ2::PropertyNode* node);

    // Shows, fills the rows from the table, fades in.
    bool show() override;
    void fillRows();

    QZ2::Label* rowLabels[kRows][3] = {};
    QZ2::ModifierBlink* newEntryBlink = nullptr;
    // Blinks the row of the last inserted entry; no caller switches it on.
    bool highlightNewEntry = false;
};

// The high-score manager's table "default"; an empty one is stored under that
// name first when there is none. Null without a manager.
QZ2::HighScoreTable* defaultHighScoreTable();
