#pragma once
// Text drawing as labels, styled labels and the mark-up's font tag see it: an
// abstract bitmap font that lays UTF-8 text out character by character,
// measures runs, and draws blocks of lines layer by layer through a drawing
// context. FontBitmap is the one implementation.
//
// Ownership: reference counted; a font resource builds it, labels hold it.
// Threads: built on the resource loader thread or the main thread, then only
// read; layout and drawing run on the main thread.
#include "framework/core/BaseObject.h"
#include "framework/core/Point.h"
#include "framework/core/QZVector.h"
#include "framework/core/TypeRecords.h"
#include "framework/core/UTF8String.h"

namespace QZ2 {

class Graphics;

// One laid-out character. The point is the top-left corner of the glyph's
// picture including the layer padding, relative to the line's origin.
struct FontCharPosition : PointF {
    float right = 0.0f;        // right edge of the cell including the padding
    float nextPen = 0.0f;      // pen position after the character
    float trimmedRight = 0.0f; // right without the trailing padding, except for the run's last
};

// The positions of a run; its own position part is the run's extent: the
// largest right, nextPen and trimmedRight of its characters (x and y stay 0).
struct FontCharPositions : QZVector<FontCharPosition>, FontCharPosition {
    // Appends and raises the extent.
    void add(const FontCharPosition& position);
    // No positions, extent 0.
    void reset();
};

// A line of a text block: its text, width and where it starts in the block.
class FontLine {
public:
    UTF8String text;
    float width = 0.0f;
    PointF position;
};

// A block of lines as a label hands it to Font::draw.
struct FontText {
    QZVector<FontLine> lines;
    QZVector<int> colours; // 0xRRGGBB per layer index, for layers that take a tint
    float charSpacing = 0.0f; // added to the font's own
};

class Font : public BaseObject {
    QZ2_OBJECT(types::Font)
public:
    // What measure returns of the run's extent.
    enum Measure : int { MeasureRight = 0, MeasureNextPen = 1, MeasureTrimmedRight = 2 };

    virtual void draw(Graphics& graphics, const FontText& text) = 0;
    // Lays [start, start + count) out (count -1 or too large: to the end) and
    // returns the extent value `which`; 0 for an empty range.
    virtual float measure(const UTF8String& text, float extraSpacing, int which, int start, int count) = 0;
    // Appends one position per character of [start, start + count) to `out`.
    virtual void layout(const UTF8String& text, FontCharPositions* out, float extraSpacing, int start, int count) = 0;
    // True when the character or one of its substitutes can be shown.
    virtual bool hasGlyph(int codePoint) = 0;
    virtual bool getFlagA() = 0;
    virtual void setFlagA(bool on) = 0;
    virtual bool getFlagB() = 0;
    virtual float getLineHeight() = 0;
    virtual float getBaseline() = 0;
    virtual float getCharSpacing() = 0;
    // The line distance: the font's own when set, else the line height.
    virtual float getLineSpacing() = 0;
    virtual int getTopLayerColour() = 0;
    // False when the top layer's picture is alpha only (the text colour tints it).
    virtual bool hasOwnColours() = 0;
    virtual int getLayerCount() = 0;
    virtual float getMaxPadding() = 0;
};

} // namespace QZ2
