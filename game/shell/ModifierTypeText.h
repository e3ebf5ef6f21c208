#pragma once
// Types a label's text letter by letter: built with the label as its client, it
// takes the text and empties the label at once, then adds one character each
// "TIME_TYPING_RATE_PER_LETTER_VIGNETTE" ms (at most one per update) and finishes
// when the whole text stands. Characters are whole UTF-8 characters. Blocking.
// Lives in the story scene's modifier tree; the label is not retained (the tree
// forgets the client when the label goes). Main thread only.
#include <string>

#include "framework/scene/Modifier.h"
#include "game/common/GameTypeRecords.h"

namespace QZ2 {
class Label;
}

class ModifierTypeText : public QZ2::Modifier {
    QZ2_OBJECT(kv::types::ModifierTypeText)

public:
    explicit ModifierTypeText(QZ2::Label* label);

    void update(int elapsedMs) override;
    // Shows the whole text at once and finishes (a reader who will not wait).
    void showWhole();

    std::string fullText;
    int lettersShown = 0;
    int countdown = 0;
    bool vignette = true; // the story's letter time, always

private:
    [[nodiscard]] int letterTime() const;
    // The first `lettersShown` characters on the label; finished once all stand.
    void showLetters();
};
