/*
 * Builds font descriptions in memory and checks the metrics, substitutes, kerning and pen
 * positions that FontBitmap derives from them, without a device or a glyph picture. fontNode turns
 * glyph specs and key/value pairs into a property tree, a FontBitmap is built from that tree, and
 * the test then reads its metrics or runs layout or measure on a short text. The expected numbers
 * are worked out by hand from the specs in the same test, so a changed spec means working them out
 * again. The tests share no state.
 */
#include <gtest/gtest.h>

#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "framework/core/SmartPtr.h"
#include "framework/render/FontBitmap.h"
#include "framework/resources/Image.h"

namespace {

using QZ2::FontBitmap;
using QZ2::FontCharPositions;
using QZ2::PropertyNode;
using QZ2::PropertyValue;
using QZ2::PropertyVector;
using QZ2::SmartPtr;
using QZ2::UTF8String;

// One glyph: its code as text (decimal or 0x hex), its size, the pen advance and the bearing from
// the pen to the glyph's top-left corner.
struct GlyphSpec {
    const char* c;
    float sw, sh, width, bx, by;
};

// A "font" node as a description file gives it.
SmartPtr<PropertyNode> fontNode(std::initializer_list<GlyphSpec> glyphs,
                                std::initializer_list<std::pair<const char*, const char*>> values = {},
                                std::initializer_list<std::pair<const char*, const char*>> kerning = {})
{
    SmartPtr<PropertyNode> font = new PropertyNode("font", "");
    for (const auto& [key, text] : values)
        font->add(new PropertyValue(key, "", text));
    auto* chars = new PropertyVector("chars");
    for (const GlyphSpec& g : glyphs) {
        auto* node = new PropertyNode("", "char");
        node->add(new PropertyValue("c", "", g.c));
        node->add(new PropertyValue("sw", g.sw));
        node->add(new PropertyValue("sh", g.sh));
        node->add(new PropertyValue("width", g.width));
        node->add(new PropertyValue("bx", g.bx));
        node->add(new PropertyValue("by", g.by));
        chars->add(node);
    }
    font->add(chars);
    // The kerning vector is added even when it is empty, so a font without pairs takes the same
    // route through the constructor.
    auto* pairs = new PropertyVector("kerning");
    for (const auto& [text, width] : kerning) {
        auto* node = new PropertyNode("", "kern");
        node->add(new PropertyValue("chars", "", text));
        node->add(new PropertyValue("width", "", width));
        pairs->add(node);
    }
    font->add(pairs);
    return font;
}

TEST(FontLayout, DescriptionKeys)
{
    auto node = fontNode({{"65", 10, 15, 12, 1, 2}, {"0x42", 8, 20, 9, 0, 3}},
                         {{"charspacing", "1.5"}, {"spacewidth", "6"}, {"baseline", "14"}});
    FontBitmap font(*node);
    EXPECT_FLOAT_EQ(font.getCharSpacing(), 1.5f);
    EXPECT_FLOAT_EQ(font.getBaseline(), 14);
    // 3 + 20 = 23 for 'B' beats 2 + 15 = 17 for 'A'.
    EXPECT_FLOAT_EQ(font.glyphHeight, 23); // by + sh of 'B'
    EXPECT_FLOAT_EQ(font.getLineHeight(), 23);
    EXPECT_FLOAT_EQ(font.getLineSpacing(), 23); // no "lineheight": the font's line height
    EXPECT_FLOAT_EQ(font.getGlyph(0x20).advance, 6);
    EXPECT_FLOAT_EQ(font.getGlyph(0xA0).sw, 6);
    // The en space gets half the space width: 6 / 2 = 3.
    EXPECT_FLOAT_EQ(font.getGlyph(0x2002).advance, 3);
    EXPECT_FLOAT_EQ(font.defaultGlyph.advance, 12); // twice the space
    // A's bearing of 1 is the one that is not zero, so the mean is 1 / 5.
    EXPECT_FLOAT_EQ(font.defaultGlyph.bearing.x, 0.2f); // mean over 5 glyphs
    EXPECT_TRUE(font.hasGlyph('B'));
    EXPECT_EQ(font.getLayerCount(), 0);
    EXPECT_EQ(font.getTopLayerColour(), 0);
}

TEST(FontLayout, LayoutPlacesFirstCharacterAtThePadAndKerns)
{
    // The kerning entry concerns 'A' (0x41) followed by 'V' (0x56), which moves two units closer.
    auto node = fontNode({{"65", 10, 15, 12, 1, 2}, {"86", 9, 15, 11, -1, 2}}, {{"charspacing", "1"}},
                         {{"#0#41#56#57", "-2"}});
    FontBitmap font(*node);
    FontCharPositions positions;
    font.layout(UTF8String("AV"), &positions, 0, 0, -1);
    ASSERT_EQ(positions.count, 2);
    const QZ2::FontCharPosition& a = positions.items[0];
    const QZ2::FontCharPosition& v = positions.items[1];
    EXPECT_FLOAT_EQ(a.x, 0); // bearing 1 ignored for the text's first character
    EXPECT_FLOAT_EQ(a.y, 2);
    EXPECT_FLOAT_EQ(a.right, 10);
    // Ignoring the first bearing means the pen starts at -1, so that x becomes 0. The next pen is
    // then -1 + 12 + 1 character spacing = 12.
    EXPECT_FLOAT_EQ(a.nextPen, 12);
    EXPECT_FLOAT_EQ(a.trimmedRight, 10);
    EXPECT_FLOAT_EQ(v.x, 9); // pen 12 - 2 kerning, bearing -1
    EXPECT_FLOAT_EQ(v.right, 18);
    // The kerned pen 10 plus the advance 11 and the spacing 1.
    EXPECT_FLOAT_EQ(v.nextPen, 22);
    EXPECT_FLOAT_EQ(positions.right, 18);
    EXPECT_FLOAT_EQ(positions.nextPen, 22);

    FontCharPositions unkerned;
    font.layout(UTF8String("AA"), &unkerned, 0, 0, -1);
    EXPECT_FLOAT_EQ(unkerned.items[1].x, 13); // pen 12, bearing 1
}

// The last two arguments of measure are the first character and a count, where -1 runs to the end
// of the text. A count of 99 from character 1 stops at the end, giving 2 * 12 = 24. The second
// argument is the starting pen: 2 + 12 = 14 for one character. A start beyond the text or a count
// of zero measures 0.
TEST(FontLayout, MeasureRanges)
{
    auto node = fontNode({{"65", 10, 15, 12, 0, 0}});
    FontBitmap font(*node);
    const UTF8String text("AAA");
    EXPECT_FLOAT_EQ(font.measure(text, 0, FontBitmap::MeasureNextPen, 0, -1), 36);
    EXPECT_FLOAT_EQ(font.measure(text, 0, FontBitmap::MeasureNextPen, 1, 99), 24);
    EXPECT_FLOAT_EQ(font.measure(text, 2, FontBitmap::MeasureNextPen, 0, 1), 14);
    EXPECT_FLOAT_EQ(font.measure(text, 0, FontBitmap::MeasureRight, 5, -1), 0);
    EXPECT_FLOAT_EQ(font.measure(text, 0, FontBitmap::MeasureRight, 0, 0), 0);
    EXPECT_FLOAT_EQ(font.measure(UTF8String(""), 0, FontBitmap::MeasureRight, 0, -1), 0);
}

TEST(FontLayout, SubstitutesWhiteSpaceAndMissingGlyphs)
{
    auto node = fontNode({{"0x22", 4, 5, 5, 0, 0}, {"65", 10, 15, 12, 0, 0}});
    FontBitmap font(*node);
    EXPECT_EQ(font.resolveCharacter(0x201C), 0x22); // left double quotation mark
    EXPECT_EQ(font.resolveCharacter(0x275E), 0x22);
    // Zero reports that neither the character nor its substitute has a glyph.
    EXPECT_EQ(font.resolveCharacter(0x2019), 0); // no apostrophe in the font
    EXPECT_EQ(font.resolveCharacter(0x3000), 0x3000); // white space resolves to itself
    // hasGlyph follows the substitution too: the right quotation mark counts as present through
    // 0x22.
    EXPECT_TRUE(font.hasGlyph(0x201D));
    EXPECT_FALSE(font.hasGlyph('Z'));
    EXPECT_FLOAT_EQ(font.getGlyph(0x201C).advance, 5);

    // No space glyph: a space and a missing character take the default glyph (advance 0).
    EXPECT_FLOAT_EQ(font.measure(UTF8String("A A"), 0, FontBitmap::MeasureNextPen, 0, -1), 24);
    EXPECT_FLOAT_EQ(font.measure(UTF8String("AZ"), 0, FontBitmap::MeasureNextPen, 0, -1), 12);
    // Multi-byte text counts characters, not bytes.
    EXPECT_FLOAT_EQ(font.measure(UTF8String("\xE2\x80\x9C" "A"), 0, FontBitmap::MeasureNextPen, 1, 1), 12);
}

TEST(FontLayout, WhiteSpaceCellReachesBackToThePreviousGlyph)
{
    auto node = fontNode({{"65", 10, 15, 14, 0, 0}}, {{"spacewidth", "6"}});
    FontBitmap font(*node);
    FontCharPositions positions;
    font.layout(UTF8String("A "), &positions, 0, 0, -1);
    // The space starts at pen 14; its cell runs from the A's right edge (10): 6 + (10 - 14).
    EXPECT_FLOAT_EQ(positions.items[1].x, 14);
    EXPECT_FLOAT_EQ(positions.items[1].right, 16);
}

// Without a group marker the listed codes are stored as second characters under glyph 0. After the
// marker the first code is the left character, so C before D gets 3 while C before 0x45 gets
// nothing.
TEST(FontLayout, KerningCodesBeforeAGroupPairWithCodePointZero)
{
    auto node = fontNode({}, {}, {{"#41#42", "3"}, {"\x01#43#44", "3"}}); // a byte 1 at the read position starts a group
    FontBitmap font(*node);
    EXPECT_FLOAT_EQ(FontBitmap::getKerning(font.glyphs[0], 0x41), 3);
    EXPECT_FLOAT_EQ(FontBitmap::getKerning(font.glyphs[0], 0x42), 3);
    EXPECT_FLOAT_EQ(FontBitmap::getKerning(font.glyphs[0x43], 0x44), 3);
    EXPECT_FLOAT_EQ(FontBitmap::getKerning(font.glyphs[0x43], 0x45), 0);
}

TEST(FontLayout, LayersRaiseThePaddingAndShiftTheLayout)
{
    auto node = fontNode({{"65", 10, 15, 12, 3, 2}});
    FontBitmap font(*node);
    // The larger padding comes first, so the maximum cannot be mistaken for the last value added,
    // whereas the top colour must be the last one.
    for (const auto& [padding, colour] : {std::pair{2.0f, 0x112233}, std::pair{1.0f, 0x445566}}) {
        auto* layer = new QZ2::FontLayer();
        layer->padding = padding;
        layer->colour = colour;
        font.addLayer(layer);
    }
    EXPECT_FLOAT_EQ(font.getMaxPadding(), 2);
    // The padding counts above and below: 2 * 2, plus the bearing 2 and height 15.
    EXPECT_FLOAT_EQ(font.getLineHeight(), 4 + 17);
    EXPECT_EQ(font.getTopLayerColour(), 0x445566);
    EXPECT_TRUE(font.hasOwnColours()); // the top layer has no image
    FontCharPositions positions;
    font.layout(UTF8String("AA"), &positions, 0, 0, -1);
    EXPECT_FLOAT_EQ(positions.items[0].x, 2); // at the pad
    EXPECT_FLOAT_EQ(positions.items[0].y, 4);
    // The right edge includes the padding (2 + 10 + 2 = 14), and the trimmed edge leaves it out
    // (12).
    EXPECT_FLOAT_EQ(positions.items[0].right, 14);
    EXPECT_FLOAT_EQ(positions.items[0].trimmedRight, 12);
    // The pen starts at 2 - 3 so that the first glyph lands on the pad, then moves on by 12, and
    // the second glyph adds its bearing of 3.
    EXPECT_FLOAT_EQ(positions.items[1].x, 2 - 3 + 12 + 3);
    // The last character keeps its padding, unlike the first one above.
    EXPECT_FLOAT_EQ(positions.items[1].trimmedRight, positions.items[1].right);
}

} // namespace
