#pragma once
// The bitmap-font interface that labels, styled labels and the mark-up's font
// tag use; FontBitmap is its implementation.
//
// A font is built once by its resource (on the loader thread or on demand) and
// then only read: layout, measuring and drawing run on the main thread. Labels
// hold fonts by reference count.
#include "framework/core/BaseObject.h"
#include "framework/core/Point.h"
#include "framework/core/QZVector.h"
#include "framework/core/TypeRecords.h"
#include "framework/core/UTF8String.h"
#include "framework/render/FontCharPosition.h"

namespace QZ2 {

class Graphics;

// One line of a text block: its text, its width and where it starts relative to the block.
class FontLine {
public:
    UTF8String text;
    float width = 0;
    PointF position;
};

// A text block as a label hands it to `draw`.
struct FontText {
    QZVector<FontLine> lines;
    QZVector<int> colours; // a colour per layer index, used for alpha-only layers
    float charSpacing = 0; // added to the font's own spacing
};

class Font : public BaseObject {
    QZ2_OBJECT(types::Font)
public:
    // Which extent `measure` answers.
    static constexpr int kMeasureRight = 0;
    static constexpr int kMeasureNextPen = 1;
    static constexpr int kMeasureTrimmedRight = 2;

    virtual void draw(Graphics& graphics, const FontText& text) = 0;
    // Lays characters [start, start + count) out (count -1 or too large: to the
    // end) and answers the run's extent; 0 for an empty range.
    virtual float measure(const UTF8String& text, float extraSpacing, int which, int start, int count) = 0;
    virtual void layout(const UTF8String& text, FontCharPositions* out, float extraSpacing, int start,
                        int count) = 0;
    virtual bool hasGlyph(int codePoint) = 0;
    virtual bool getFlagA() = 0;
    virtual void setFlagA(bool value) = 0;
    virtual bool getFlagB() = 0;
    virtual float getLineHeight() = 0;
    virtual float getBaseline() = 0;
    virtual float getCharSpacing() = 0;
    virtual float getLineSpacing() = 0;
    virtual int getTopLayerColour() = 0;
    virtual bool hasOwnColours() = 0;
    virtual int getLayerCount() = 0;
    virtual float getMaxPadding() = 0;
};

} // namespace QZ2
