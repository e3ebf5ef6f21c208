#pragma once
// A sprite showing a multi-line text in the tag mark-up: words in several
// colours and fonts, images beside or inside the text, tab stops, per-line
// alignment, word wrapping or truncation. The text is laid out into lines of
// runs (each run a Label drawing into its own picture), then runs and images are
// painted into one buffer picture of the label's size, which the sprite shows.
// Runs and images are not scene nodes.
//
// Ownership: holds its runs, images, fonts and buffer picture. Tags change the
// style (font, wrap style, alignments, colours, tab stops) for their own text
// only: each layout starts from the label's own style and returns to it, so a
// tag left open ends with its text. Main thread only.
#include <string>
#include <utility>
#include <vector>

#include "framework/core/QZVector.h"
#include "framework/core/SmartPtr.h"
#include "framework/core/UTF8String.h"
#include "framework/gui/Label.h"
#include "framework/scene/Sprite.h"

namespace QZ2 {

class Font;
class PropertyNode;

// One laid-out line: its runs in placement order. Keeps the base object's type record.
class TextLine : public BaseObject, public QZVector<SmartPtr<Label>> {
public:
    ~TextLine() override = default;
};

class LabelStyle : public Sprite {
    QZ2_OBJECT(types::LabelStyle)
public:
    enum AlignV : int { AlignTop = 0, AlignMiddle = 1, AlignBaseline = 2, AlignBottom = 3 };

    explicit LabelStyle(const PropertyNode* node);
    ~LabelStyle() override;

    // Empties the images; "\n" (backslash, n) becomes a line break; lays out and
    // paints only when the text changed.
    virtual void setText(const std::string& newText);
    // Lays out, then paints the buffer.
    virtual void relayout();

    void layoutText();
    // Ends the run between runStart and charIndex.
    void flushRun();
    void finishLine();
    // A run of the characters [first, last) at the pen, in the current style, laid out.
    SmartPtr<Label> makeRun(size_t first, size_t last);
    // Appends the run to the current line and moves the pen past it.
    void placeRun(const SmartPtr<Label>& run, float width);
    // Word wrap of a word wider than the label: broken over as many lines as it needs.
    void breakWord(size_t first, size_t last);
    void drawBuffer();

    // Width of a run as laid out (its text block, whole pixels).
    [[nodiscard]] static float runWidth(const Label& run);
    // Steps the pen over one space of the current font (nothing without a font).
    void advanceOverSpace();

    QZVector<std::pair<int, int>> colorStack;
    QZVector<int> wrapStack;
    QZVector<int> alignVStack;
    QZVector<int> alignHStack;
    QZVector<int> tabStops;
    QZVector<SmartPtr<Font>> fontStack;
    QZVector<SmartPtr<Sprite>> images;
    QZVector<SmartPtr<TextLine>> lines;
    SmartPtr<Font> font;
    float penX = 0.0f;
    float penY = 0.0f;
    float lineHeight = 0.0f;
    int alignV = AlignTop;
    int alignH = Label::AlignLeft;
    int wrapStyle = Label::AutoWidth;
    bool autoFitHeight = true;
    UTF8String text;
    int charIndex = 0;
    int runStart = 0;
    float nextLineHeight = 0.0f;
    float lastRight = 0.0f;
    // The label's own width while a "width" tag of the last text replaces it; -1 when none did.
    float widthBeforeTag = -1.0f;
    SmartPtr<TextLine> currentLine;
    // Set by truncation: every later run of this line is dropped.
    bool lineFull = false;
    // Layouts done (each relayout counts one).
    int layoutCount = 0;

private:
    // Code points of `text` while it is scanned.
    std::vector<uint32_t> chars;
    void moveRunToNewLine(Label& run);
};

} // namespace QZ2
