#pragma once
// A bitmap font: glyph rectangles in a grid picture, per-glyph metrics and
// kerning, drawn in one or more layers (fill, outline, shadow), back to front.
//
// Built by its font resource from the description's "font" node, then given its
// layers with addLayer; afterwards only read. Characters the font lacks are
// looked up in the groups of interchangeable characters (quotes, apostrophes,
// degree signs); what still has no glyph is measured with the default glyph and
// drawn as a box.
#include <unordered_map>
#include <vector>

#include "framework/core/SmartPtr.h"
#include "framework/render/Font.h"
#include "framework/render/FontLayer.h"

namespace QZ2 {

class PropertyNode;
class PolygonF;

class FontBitmap : public Font {
    QZ2_OBJECT(types::FontBitmap)
public:
    struct Glyph {
        float sx = 0; // rectangle in the unpadded glyph grid
        float sy = 0;
        float sw = 0;
        float sh = 0;
        float advance = 0;
        PointI cell;    // column and row in the grid
        PointF bearing; // left edge from the pen, top from the line top
        std::unordered_map<int, float> kerning; // right character -> pen adjustment
    };

    FontBitmap() { finishGlyphs(); }
    explicit FontBitmap(const PropertyNode& font);

    void draw(Graphics& graphics, const FontText& text) override;
    float measure(const UTF8String& text, float extraSpacing, int which, int start, int count) override;
    void layout(const UTF8String& text, FontCharPositions* out, float extraSpacing, int start, int count) override;
    bool hasGlyph(int codePoint) override { return resolveCharacter(codePoint) != 0; }
    bool getFlagA() override { return flagA; }
    void setFlagA(bool value) override { flagA = value; }
    bool getFlagB() override { return flagB; }
    float getLineHeight() override { return 2 * maxPadding + glyphHeight; }
    float getBaseline() override { return baseline; }
    float getCharSpacing() override { return charSpacing; }
    float getLineSpacing() override { return lineSpacing > 0 ? lineSpacing : getLineHeight(); }
    int getTopLayerColour() override;
    bool hasOwnColours() override;
    int getLayerCount() override { return layers.count; }
    float getMaxPadding() override { return maxPadding; }

    void addLayer(FontLayer* layer);
    // The code point to draw for `codePoint`: itself when it is white space or
    // has a glyph, else the first member of its substitute group that has one; 0 when none.
    [[nodiscard]] int resolveCharacter(int codePoint) const;
    [[nodiscard]] const Glyph& getGlyph(int codePoint) const;
    [[nodiscard]] static float getKerning(const Glyph& glyph, int nextCodePoint);
    // The glyph's quad for a layer of `padding`, textured from a first frame of the given size.
    [[nodiscard]] static PolygonF* buildGlyphQuad(const Glyph& glyph, float padding, float frameWidth,
                                                  float frameHeight);

    [[nodiscard]] static std::vector<int> codePointsOf(const UTF8String& text);
    // Layout over decoded code points; `layout` decodes and calls it.
    void layoutCodePoints(const std::vector<int>& codes, FontCharPositions* out, float extraSpacing, int start,
                          int count) const;

    // Building blocks of the description reader, also used to build fonts in code.
    void setGlyph(int codePoint, const Glyph& glyph);
    void setSpaceWidth(float width);
    // Reads a kerning "chars" text: groups of "#"-separated hexadecimal codes,
    // the first of each group the left character, the rest its right partners.
    void addKerning(const std::string& chars, float width);
    // Recomputes the glyph height and the default glyph after the glyphs changed.
    void finishGlyphs();

    [[nodiscard]] static bool isWhiteSpace(int codePoint);
    [[nodiscard]] const Glyph& getDefaultGlyph() const { return defaultGlyph; }

    QZVector<SmartPtr<FontLayer>> layers;
    std::unordered_map<int, Glyph> glyphs;
    float charSpacing = 0;
    float lineSpacing = 0;
    float glyphHeight = 0;
    float baseline = 0;
    bool flagB = false; // offered by the interface; nothing reads or sets them
    bool flagA = true;
    float maxPadding = 0;
    Glyph defaultGlyph;
};

} // namespace QZ2
