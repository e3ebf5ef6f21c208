#pragma once
// The page of a story (StoryPage: a picture sprite holding its texts) and a text
// on it (StoryText: a label that may type itself letter by letter, when its node
// has "displaytype" "typing"). Both are built from the story scene's data and
// live in its display tree. Main thread only.
#include "framework/gui/Label.h"
#include "framework/scene/Sprite.h"
#include "game/common/GameTypeRecords.h"

class StoryText;

class StoryPage : public QZ2::Sprite {
    QZ2_OBJECT(kv::types::StoryPage)

public:
    explicit StoryPage(const QZ2::PropertyNode* node);

    // Fits the page's "SKETCH" into its text's area below the text's last line:
    // as large as the room there allows, never over its own size, centred across
    // the area, so a short text and a long one both fill the ruled page. Lays out
    // the whole text, so it is called before the text types itself.
    void layOut();

    // The page's first text, null without one.
    [[nodiscard]] StoryText* text() const;
    // The space kept between the text's last line and the sketch.
    static constexpr float kSketchGap = 6.0f;
};

class StoryText : public QZ2::Label {
    QZ2_OBJECT(kv::types::StoryText)

public:
    explicit StoryText(const QZ2::PropertyNode* node);

    // Height of the text's lines, each a whole line of the label's spacing.
    [[nodiscard]] float linesHeight();

    bool typing = false;
};
