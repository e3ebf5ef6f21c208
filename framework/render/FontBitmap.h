#pragma once
// A bitmap font: glyph rectangles in a grid picture with per-glyph metrics and
// kerning, drawn in one or more layers (a fill, an outline, a shadow: each a
// picture of the same grid with its cells grown by its padding, and a colour).
// Built from the "font" node of a font description file; its font resource adds
// the layers. Characters without a glyph fall back to a substitute of their
// group (quotes, apostrophes, degree signs), else to the default glyph, which
// is drawn as a box.
//
// Ownership: reference counted; the font resource creates it, labels hold it;
// it holds its layers, each layer its image. The substitute groups are shared
// by all fonts for the life of the program. Threads: see Font.
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/core/BaseObject.h"
#include "framework/core/Point.h"
#include "framework/core/QZVector.h"
#include "framework/core/SmartPtr.h"
#include "framework/core/TypeRecords.h"
#include "framework/core/UTF8String.h"
#include "framework/render/Font.h"

namespace QZ2 {

class Image;
class PolygonF;
class PropertyNode;

// One drawing layer: padding of its grid cells, colour, and its picture.
class FontLayer : public BaseObject {
    QZ2_OBJECT(types::FontLayer)
public:
    float padding = 0.0f;
    int colour = 0; // 0xRRGGBB
    SmartPtr<Image> image;
};

class FontBitmap : public Font {
    QZ2_OBJECT(types::FontBitmap)
public:
    // Right character -> adjustment, sorted by the character. A hash map took
    // about 40 bytes a pair, and the fonts hold tens of thousands of pairs.
    class Kerning {
    public:
        // A pair set again takes the later adjustment.
        void set(int right, float adjustment);
        // 0 for a pair without an adjustment.
        [[nodiscard]] float of(int right) const;
        [[nodiscard]] size_t size() const { return m_pairs.size(); }
        void shrinkToFit() { m_pairs.shrink_to_fit(); }

    private:
        std::vector<std::pair<int, float>> m_pairs;
    };

    struct Glyph {
        float sx = 0.0f; // rectangle in the unpadded grid, pixels
        float sy = 0.0f;
        float sw = 0.0f;
        float sh = 0.0f;
        float advance = 0.0f;
        Point_t<int> cell;       // column and row in the grid
        Point_t<float> bearing;  // left edge from the pen, top from the line top
        Kerning kerning;
    };

    // Reads the "font" node of a description file.
    explicit FontBitmap(const PropertyNode& node);

    void draw(Graphics& graphics, const FontText& text) override;
    float measure(const UTF8String& text, float extraSpacing, int which, int start, int count) override;
    void layout(const UTF8String& text, FontCharPositions* out, float extraSpacing, int start, int count) override;
    bool hasGlyph(int codePoint) override;
    bool getFlagA() override { return flagA; }
    void setFlagA(bool on) override { flagA = on; }
    bool getFlagB() override { return flagB; }
    float getLineHeight() override;
    float getBaseline() override { return baseline; }
    float getCharSpacing() override { return charSpacing; }
    float getLineSpacing() override;
    int getTopLayerColour() override;
    bool hasOwnColours() override;
    int getLayerCount() override { return layers.count; }
    float getMaxPadding() override { return maxPadding; }

    // Appends the layer (retained); a null layer is ignored.
    void addLayer(FontLayer* layer);
    // The code point to draw for `codePoint`: itself when white space or when it
    // has a glyph, else the first member of its substitute group with a glyph; 0
    // when none.
    int resolveCharacter(int codePoint) const;
    // The glyph of resolveCharacter, or the default glyph.
    const Glyph& getGlyph(int codePoint) const;
    static float getKerning(const Glyph& glyph, int nextCodePoint);
    // The glyph's padded cell as a rectangle with the texture coordinates of the
    // layer picture (frame sizes in pixels). The caller owns the result.
    static PolygonF* buildGlyphQuad(const Glyph& glyph, float padding, float frameWidth, float frameHeight);

    // White space as the font treats it.
    static bool isWhiteSpace(int codePoint);
    // Groups of interchangeable characters, filled by the first font built.
    static QZVector<UTF8String>& substituteGroups();

    QZVector<SmartPtr<FontLayer>> layers;
    std::unordered_map<int, Glyph> glyphs;
    float charSpacing = 0.0f;
    float lineSpacing = 0.0f;
    float glyphHeight = 0.0f; // largest by + sh
    float baseline = 0.0f;
    bool flagB = false;
    bool flagA = true;
    float maxPadding = 0.0f;
    Glyph defaultGlyph;

private:
    void readChars(const PropertyNode& node);
    void readKerning(const PropertyNode& node);
    void addSpaceGlyphs(float spaceWidth);
    void setDefaultGlyph();
};

} // namespace QZ2
