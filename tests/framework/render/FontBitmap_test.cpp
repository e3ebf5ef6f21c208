// Bitmap fonts: the description node, kerning groups, substitutes, layout and
// measuring, and drawing on the OpenGL device read back pixel by pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "framework/core/PolygonF.h"
#include "framework/core/PropertyNode.h"
#include "framework/files/PropertyStore.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "framework/render/FontBitmap.h"
#include "framework/render/Image.h"
#include "tests/framework/render/RenderTestSupport.h"
#include "tests/host/GlTestContext.h"
#include "tests/support/MemoryFont.h"

using namespace QZ2;

namespace {

using Keys = kv::test::FontKeys;
using FontNode = kv::test::FontDescription;
using kv::test::glyphKeys;

// Without an image the layer brings just a padding and a colour, which is enough for the layout
// and measuring tests.
SmartPtr<FontLayer> layerOf(float padding, int colour, Image* image = nullptr)
{
    return kv::test::fontLayerOf(padding, colour, image);
}

} // namespace

TEST(FontBitmap, ReadsTheDescriptionAndLaterCharsReplaceEarlierOnes)
{
    FontNode description({{"charspacing", "1.5"}, {"lineheight", "20"}, {"baseline", "11"}});
    // "#41" and "0x41" are both hexadecimal and name the same character, so the second node
    // replaces the first one entirely: the width is 8, not 99. "66" is decimal.
    description.glyph({{"c", "#41"}, {"sx", "3"}, {"sw", "9"}, {"sh", "1"}, {"width", "99"}})
        .glyph({{"c", "0x41"}, {"sx", "2"}, {"sy", "4"}, {"sw", "7"}, {"sh", "12"}, {"width", "8"},
                {"ix", "3"}, {"iy", "1"}, {"bx", "-1"}, {"by", "2.5"}})
        .glyph({{"c", "66"}, {"sh", "5"}, {"by", "10"}, {"width", "junk"}});
    const SmartPtr<FontBitmap> font = description.build();

    ASSERT_EQ(font->glyphs.size(), 2u);
    const FontBitmap::Glyph& a = font->glyphs.at(0x41);
    EXPECT_FLOAT_EQ(a.sx, 2);
    EXPECT_FLOAT_EQ(a.sy, 4);
    EXPECT_FLOAT_EQ(a.sw, 7);
    EXPECT_FLOAT_EQ(a.sh, 12);
    EXPECT_FLOAT_EQ(a.advance, 8);
    EXPECT_EQ(a.cell, PointI(3, 1));
    EXPECT_EQ(a.bearing, PointF(-1, 2.5f));
    EXPECT_FLOAT_EQ(font->glyphs.at(66).advance, 0); // unreadable numbers read as 0
    EXPECT_FLOAT_EQ(font->getCharSpacing(), 1.5f);
    EXPECT_FLOAT_EQ(font->getLineSpacing(), 20);
    EXPECT_FLOAT_EQ(font->getBaseline(), 11);
    EXPECT_FLOAT_EQ(font->glyphHeight, 15); // by 10 + sh 5 beats 2.5 + 12
    EXPECT_FALSE(font->glyphs.contains(0x20)); // no "spacewidth": no space glyph
    EXPECT_FLOAT_EQ(font->defaultGlyph.advance, 0);
    EXPECT_FLOAT_EQ(font->defaultGlyph.bearing.x, -0.5f); // mean of -1 and 0
    EXPECT_TRUE(font->getFlagA());
    EXPECT_FALSE(font->getFlagB());
}

TEST(FontBitmap, SpaceWidthMakesTheSpaceGlyphsAndTheDefaultGlyph)
{
    const SmartPtr<FontBitmap> font = FontNode(Keys{{"spacewidth", "5"}}).glyph(glyphKeys('A', 8, 3)).build();
    // The plain and the no-break space take the full "spacewidth" of 5, and 0x2002 takes half of
    // it.
    for (const auto& [code, width] : std::vector<std::pair<int, float>>{{0x20, 5}, {0xA0, 5}, {0x2002, 2.5f}}) {
        ASSERT_TRUE(font->glyphs.contains(code)) << code;
        EXPECT_FLOAT_EQ(font->glyphs.at(code).advance, width) << code;
        EXPECT_FLOAT_EQ(font->glyphs.at(code).sw, width) << code;
    }
    // The default glyph is two spaces wide, 2 x 5 = 10. The three space glyphs count with a
    // bearing of 0 in the mean below.
    EXPECT_FLOAT_EQ(font->defaultGlyph.advance, 10);
    EXPECT_FLOAT_EQ(font->defaultGlyph.sw, 10);
    EXPECT_FLOAT_EQ(font->defaultGlyph.sh, 0);
    EXPECT_FLOAT_EQ(font->defaultGlyph.bearing.x, 0.75f); // (3 + 0 + 0 + 0) / 4
}

TEST(FontBitmap, ReadsTheFontNodeOfADescriptionFile)
{
    const SmartPtr<PropertyStore> store = new PropertyStore();
    ASSERT_TRUE(store->loadFromMemory(R"(<root>
        <Font id="font" spacewidth="5" lineheight="20">
            <Vector id="chars">
                <Char c="65" sw="9" sh="12" width="10" by="2"/>
                <Char c="#56" sw="9" sh="12" width="11" ix="1" bx="-1" by="2"/>
            </Vector>
            <Vector id="kerning"><Kerning chars="#0#41#56" width="-2"/></Vector>
        </Font></root>)"));
    const SmartPtr<FontBitmap> font = new FontBitmap(*store->getNode("font"));
    EXPECT_EQ(font->glyphs.size(), 5u); // A, V and the three space glyphs
    EXPECT_FLOAT_EQ(font->glyphs.at('V').advance, 11);
    EXPECT_EQ(font->glyphs.at('V').cell, PointI(1, 0));
    // In the kerning text, #0 opens a group, #41 is the left character and #56 the right one, so
    // the pair is A followed by V.
    EXPECT_FLOAT_EQ(FontBitmap::getKerning(font->glyphs.at('A'), 'V'), -2);
    EXPECT_FLOAT_EQ(font->getLineSpacing(), 20);
    // The line height comes from the glyphs, by 2 + sh 12 = 14, and is independent of the
    // "lineheight" of 20, which sets the line spacing.
    EXPECT_FLOAT_EQ(font->getLineHeight(), 14);
}

struct KerningCase {
    const char* name;
    std::string chars;
    // (left, right) -> adjustment of -2
    std::vector<std::pair<int, int>> pairs;
};

class FontKerning : public ::testing::TestWithParam<KerningCase> {};

TEST_P(FontKerning, GroupsGiveEachRightCharacterTheNodesWidth)
{
    const KerningCase& c = GetParam();
    const SmartPtr<FontBitmap> font = FontNode().kerning(c.chars, "-2").build();
    // Counting the stored pairs catches surplus ones, which looking up the expected pairs alone
    // would not reveal.
    size_t total = 0;
    for (const auto& [code, glyph] : font->glyphs)
        total += glyph.kerning.size();
    EXPECT_EQ(total, c.pairs.size());
    for (const auto& [left, right] : c.pairs) {
        // These descriptions have no glyphs of their own, so the entry for a left character has to
        // come from the kerning node itself.
        ASSERT_TRUE(font->glyphs.contains(left)) << left;
        EXPECT_FLOAT_EQ(FontBitmap::getKerning(font->glyphs.at(left), right), -2) << left << " " << right;
    }
}

// A group is a mark, either #0 or the byte 1, then one left character, then its right characters
// up to the next mark. Codes ahead of the first mark become right characters of code 0. Codes are
// cut to 16 bits, so #10041 is read as 0x41.
const KerningCase kKerningCases[] = {
    {"ZeroStartsAGroup", "#0#41#56#57", {{0x41, 0x56}, {0x41, 0x57}}},
    {"ByteOneStartsAGroup", "\x01#41#56\x01#54#6f", {{0x41, 0x56}, {0x54, 0x6F}}},
    {"CodesBeforeAGroupPairWithZero", "#41#42#0#43#44", {{0, 0x41}, {0, 0x42}, {0x43, 0x44}}},
    {"CodesAreSixteenBits", "#0#10041#56", {{0x41, 0x56}}},
    {"AGroupWithoutRightsPairsNothing", "#0#41", {}},
    {"Empty", "", {}},
};
INSTANTIATE_TEST_SUITE_P(Chars, FontKerning, ::testing::ValuesIn(kKerningCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Pairs come in any order; a pair given again by a later node takes its width,
// and a pair never given adjusts nothing.
TEST(FontBitmap, KerningKeepsTheLastWidthOfAPairAndAnswersNoneForOthers)
{
    const SmartPtr<FontBitmap> font = FontNode()
                                          .kerning("#0#41#5a#56#43", "-2")
                                          .kerning("#0#41#56#30", "-3")
                                          .kerning("#0#42#41", "1.5")
                                          .build();
    const auto& a = font->glyphs.at(0x41);
    // The first node gives 0x41 the rights 5a, 56 and 43. The second changes 56 to -3 and adds 30,
    // which makes four pairs and not five.
    EXPECT_EQ(a.kerning.size(), 4u);
    const std::pair<int, float> expected[] = {{0x5A, -2}, {0x56, -3}, {0x43, -2}, {0x30, -3},
                                              {0x41, 0},  {0x57, 0},  {0, 0},     {0x10000, 0}};
    for (const auto& [right, width] : expected)
        EXPECT_FLOAT_EQ(FontBitmap::getKerning(a, right), width) << std::hex << right;
    EXPECT_FLOAT_EQ(FontBitmap::getKerning(font->glyphs.at(0x42), 0x41), 1.5f);
}

TEST(FontBitmap, KerningMovesThePenAfterTheLeftCharacter)
{
    // The adjustment belongs to the ordered pair. "AV" ends at 8 - 2 + 8 = 14, while "VA" keeps 16
    // because V has no pair with A. "AVA" is narrowed once: 8 - 2 + 8 + 8 = 22.
    const SmartPtr<FontBitmap> font = FontNode()
                                          .glyph(glyphKeys('A', 8))
                                          .glyph(glyphKeys('V', 8))
                                          .glyph(glyphKeys('W', 8))
                                          .glyph(glyphKeys('X', 8))
                                          .kerning("#0#41#56#57", "-2")
                                          .build();
    for (const auto& [text, pen] : std::vector<std::pair<const char*, float>>{
             {"AV", 14}, {"AW", 14}, {"AX", 16}, {"VA", 16}, {"AVA", 22}})
        EXPECT_FLOAT_EQ(font->measure(text, 0, Font::MeasureNextPen, 0, -1), pen) << text;
}

struct ResolveCase {
    int codePoint;
    int expected;
};

TEST(FontBitmap, CharactersResolveToThemselvesSubstitutesOrNothing)
{
    // Has the plain quote, the right single quote and 'A'; no space glyph.
    const SmartPtr<FontBitmap> font =
        FontNode().glyph(glyphKeys(0x22, 4)).glyph(glyphKeys(0x2019, 3)).glyph(glyphKeys('A', 8)).build();
    // A character with a glyph resolves to itself, otherwise to a related one that the font has:
    // 0x201C becomes the plain quote 0x22, and 0x27 becomes 0x2019. White space resolves to itself
    // even without a glyph, 0x200B included. Anything else gives 0.
    const ResolveCase cases[] = {
        {'A', 'A'},          {0x22, 0x22},     {0x201C, 0x22},   {0x301E, 0x22},  {0x27, 0x2019},
        {0x2018, 0x2019},    {0xB0, 0},        {'B', 0},         {0x20, 0x20},    {0x3000, 0x3000},
        {0x200B, 0x200B},    {0x2010, 0},
    };
    for (const ResolveCase& c : cases) {
        EXPECT_EQ(font->resolveCharacter(c.codePoint), c.expected) << std::hex << c.codePoint;
        // So hasGlyph is also true for a substituted character and for white space that has no
        // glyph entry.
        EXPECT_EQ(font->hasGlyph(c.codePoint), c.expected != 0) << std::hex << c.codePoint;
    }
    EXPECT_FLOAT_EQ(font->getGlyph(0x201C).advance, 4);
    // Addresses are compared, since getGlyph hands out the font's own default glyph and not a
    // copy.
    EXPECT_EQ(&font->getGlyph(0x20), &font->defaultGlyph); // white space without a glyph
    EXPECT_EQ(&font->getGlyph('B'), &font->defaultGlyph);
    ASSERT_EQ(FontBitmap::substituteGroups().count, 3);
    EXPECT_EQ(FontBitmap::substituteGroups()[2].length(), 6);
}

TEST(FontBitmap, LayoutPlacesTheFirstCharacterAtThePadAndTheRestAtPenPlusBearing)
{
    const SmartPtr<FontBitmap> font =
        FontNode(Keys{{"spacewidth", "4"}}).glyph(glyphKeys('A', 8, 2, 1)).glyph(glyphKeys('B', 7, -1, 3)).build();
    font->addLayer(layerOf(2, 0));
    FontCharPositions out;
    // The arguments after the output are the character spacing, the first character and the count;
    // -1 takes the rest of the text.
    font->layout("AB A", &out, 1, 0, -1);
    ASSERT_EQ(out.count, 4);
    // pad 2, spacing 1. A: pen 2 - bx 2 = 0, x 2. B: pen 9, x 8. space: pen 17. A: pen 22, x 24.
    const float expected[4][5] = {
        {2, 3, 10, 9, 8},    // x, y, right, nextPen, trimmedRight
        {8, 5, 16, 17, 14},
        {17, 2, 20, 22, 18}, // white space cell: sw 4 + (prevRight 14 - pen 17)
        {24, 3, 32, 31, 32}, // the last character keeps its trailing pad
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(out[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(out[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(out[i].right, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(out[i].nextPen, expected[i][3]) << i;
        EXPECT_FLOAT_EQ(out[i].trimmedRight, expected[i][4]) << i;
    }
    // The run's totals are those of its last character here, and its x is 0: the left edge of the
    // padding, not of the glyph.
    EXPECT_FLOAT_EQ(out.right, 32);
    EXPECT_FLOAT_EQ(out.nextPen, 31);
    EXPECT_FLOAT_EQ(out.trimmedRight, 32);
    EXPECT_FLOAT_EQ(out.x, 0);

    // A run that starts later keeps its bearing: only the text's first character loses it.
    FontCharPositions tail;
    // Lays out only the B. The pen starts at the pad, 2, and the bearing of -1 still applies, so x
    // is 1. The trimmed right edge is 1 + 6 = 7.
    font->layout("AB A", &tail, 1, 1, 1);
    ASSERT_EQ(tail.count, 1);
    EXPECT_FLOAT_EQ(tail[0].x, 1);
    EXPECT_FLOAT_EQ(tail[0].trimmedRight, 7); // another character follows in the text
}

TEST(FontBitmap, MeasureReadsTheRunsExtentAndEmptyRangesGiveZero)
{
    const SmartPtr<FontBitmap> font = FontNode().glyph(glyphKeys('A', 8)).glyph(glyphKeys(0x22, 5)).build();
    font->addLayer(layerOf(1, 0));
    struct Case {
        const char* text;
        int which;
        int start;
        int count;
        float expected;
    };
    // With a pad of 1, "AA" moves the pen to 1 + 8 + 8 = 17, and its right edge is 9 + 6 + 1 = 16.
    // A start below 0 counts as 0, and a count beyond the end stops there. The curly quote uses
    // the plain quote's advance of 5: 1 + 5 + 8 = 14. An unknown measure, here 3, gives 0.
    const Case cases[] = {
        {"AA", Font::MeasureNextPen, 0, -1, 17},  {"AA", Font::MeasureRight, 0, -1, 16},
        {"AA", Font::MeasureTrimmedRight, 0, 1, 7}, {"AA", Font::MeasureNextPen, 0, 99, 17},
        {"AA", Font::MeasureNextPen, -3, 1, 9},   {"AA", Font::MeasureNextPen, 2, -1, 0},
        {"AA", Font::MeasureNextPen, 7, 1, 0},    {"AA", Font::MeasureNextPen, 0, 0, 0},
        {"", Font::MeasureRight, 0, -1, 0},       {"\xE2\x80\x9C" "A", Font::MeasureNextPen, 0, -1, 14},
        {"A\xC3\xA9", Font::MeasureNextPen, 0, -1, 9}, // missing glyph: default advance 0
        {"AA", 3, 0, -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(font->measure(c.text, 0, c.which, c.start, c.count), c.expected)
            << c.text << " which " << c.which << " start " << c.start << " count " << c.count;
}

TEST(FontBitmap, LayersSetPaddingLineHeightAndColours)
{
    const SmartPtr<FontBitmap> font = FontNode().glyph(glyphKeys('A', 8, 0, 4)).build();
    EXPECT_EQ(font->getTopLayerColour(), 0);
    EXPECT_FALSE(font->hasOwnColours());
    // The glyph's by 4 plus its height of 6.
    EXPECT_FLOAT_EQ(font->getLineHeight(), 10);
    EXPECT_FLOAT_EQ(font->getLineSpacing(), 10); // no "lineheight": the line height

    font->addLayer(layerOf(3, 0x112233));
    // A null layer is ignored, so the count below is 2 and not 3.
    font->addLayer(nullptr);
    font->addLayer(layerOf(1, 0x445566));
    EXPECT_EQ(font->getLayerCount(), 2);
    EXPECT_FLOAT_EQ(font->getMaxPadding(), 3);
    // The widest padding applies above and below: 10 + 2 x 3 = 16. The colour, in contrast, comes
    // from the layer added last, whatever its padding.
    EXPECT_FLOAT_EQ(font->getLineHeight(), 16);
    EXPECT_EQ(font->getTopLayerColour(), 0x445566);
    EXPECT_TRUE(font->hasOwnColours()); // top layer without image
}

TEST(FontBitmap, GlyphQuadTakesThePaddedCellOfTheLayerPicture)
{
    FontBitmap::Glyph g;
    g.sx = 10;
    g.sy = 20;
    g.sw = 6;
    g.sh = 8;
    g.cell = PointI(2, 1);
    // Each cell in the picture is larger by the padding on both sides, so the cell (2, 1) shifts
    // the source by 2 x 2 = 4 and 1 x 2 = 2 pixels. The left edge is (10 + 4) / 100 = 0.14 and the
    // top (20 + 2) / 50 = 0.44. The quad measures 6 + 2 by 8 + 2, so the right edge is 22 / 100
    // and the bottom 32 / 50.
    const SmartPtr<PolygonF> quad = FontBitmap::buildGlyphQuad(g, 1, 100, 50);
    ASSERT_EQ(quad->points.count, 4);
    const float expected[4][4] = {{0, 0, 0.14f, 0.44f}, {8, 0, 0.22f, 0.44f}, {8, 10, 0.22f, 0.64f},
                                  {0, 10, 0.14f, 0.64f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(quad->points[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(quad->points[i].y, expected[i][1]) << i;
        EXPECT_NEAR(quad->points[i].u, expected[i][2], 1e-6) << i;
        EXPECT_NEAR(quad->points[i].v, expected[i][3], 1e-6) << i;
    }
    EXPECT_TRUE(quad->isRectangle);
    EXPECT_TRUE(quad->isConvex);
    EXPECT_TRUE(quad->isClosed);
}

namespace {

// A 16 x 16 picture whose top-left `size` x `size` pixels are `argb`; the rest transparent.
SmartPtr<Image> cellPicture(Renderer& renderer, int size, uint32_t argb, bool alphaOnly)
{
    SmartPtr<ImageData> data = renderer.createTexture(16, 16);
    if (!data || !data->beginAccess(false))
        return nullptr;
    auto* bits = static_cast<uint8_t*>(data->getBits());
    for (int y = 0; y < 16; ++y) {
        // Rows are stepped by the pitch in bytes, because a texture row can be longer than its 16
        // pixels.
        auto* row = reinterpret_cast<uint32_t*>(bits + y * data->pitch);
        for (int x = 0; x < 16; ++x)
            row[x] = (x < size && y < size) ? argb : 0u;
    }
    data->endAccess();
    data->alphaOnly = alphaOnly;
    return new Image(data.get(), 1, 1);
}

uint32_t rgbAt(const std::vector<uint32_t>& pixels, int x, int y)
{
    // Masks out the alpha byte, so that only the colour is compared.
    return pixels[size_t(y * kv::test::GlTestContext::kWidth + x)] & 0xFFFFFFu;
}

bool near(uint32_t a, uint32_t b)
{
    // Compares channel by channel and allows a difference of 2 in each for rounding on the device.
    // The casts to int matter: an unsigned difference would wrap instead of going negative.
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2)
            return false;
    return true;
}

} // namespace

TEST(FontBitmap, DrawsLayersBackToFrontAndBoxesForMissingCharacters)
{
    KV_REQUIRE_GL();
    kv::test::RenderServices services(false, {}, kv::test::GlTestContext::kWidth, kv::test::GlTestContext::kHeight);
    ASSERT_EQ(services.code, 0);
    Renderer& renderer = *services.renderer;

    const SmartPtr<FontBitmap> font = FontNode(Keys{{"spacewidth", "4"}}).glyph(glyphKeys('A', 8)).build();
    // Layer 0 (front): alpha-only fill tinted by the block; layer 1 (back): a blue
    // outline picture whose cells are grown by its padding of 1.
    const SmartPtr<Image> fill = cellPicture(renderer, 6, 0xFFFFFFFF, true);
    font->addLayer(layerOf(0, 0xFF0000, fill));
    EXPECT_FALSE(font->hasOwnColours()); // the last layer is alpha only: text colours tint it
    font->addLayer(layerOf(1, 0xFFFF00, cellPicture(renderer, 8, 0xFF0000FF, false)));
    // The last layer now has a picture with colours of its own, which turns the answer round. The
    // block's colour still tints the alpha-only layer in front.
    EXPECT_TRUE(font->hasOwnColours());
    EXPECT_EQ(font->getTopLayerColour(), 0xFFFF00);

    FontText text;
    FontLine line;
    line.text = "A B";
    line.position = PointF(10, 10);
    text.lines.pushBack(line);
    text.colours.pushBack(0x00FF00);

    Graphics& g = *renderer.screenGraphics;
    g.begin();
    // Black serves as the background and also as the colour that draw has to leave in place, which
    // the end of the test checks.
    g.setColor(0x000000);
    g.clear();
    font->draw(g, text);
    ASSERT_TRUE(g.end());

    auto& device = services.gpuDevice();
    const std::vector<uint32_t> pixels = kv::test::readPixels(device, *device.getBackBuffer());
    // The probes index this buffer without a bounds check, so a short read has to end the test
    // here.
    ASSERT_EQ(pixels.size(), size_t(kv::test::GlTestContext::kWidth * kv::test::GlTestContext::kHeight));
    // 'A' at pad 1 + line (10, 10): outline [10, 18), fill [11, 17) over it.
    // ' ' draws nothing; 'B' has no glyph: pen 13 + line 10, boxes from the layer
    // position + 1, (8 + 2p - 1) x (6 + 2p - 1): yellow [23, 32) x [11, 18), red
    // [24, 31) x [12, 17) over it.
    struct Probe {
        int x, y;
        uint32_t rgb;
    };
    // The probes sit on both sides of the edges: x 17 is still outline and 18 is background. The
    // boxes for B take the layers' own colours, red over yellow, and not the block's green.
    const Probe probes[] = {
        {9, 14, 0x000000},  {10, 14, 0x0000FF}, {14, 10, 0x0000FF}, {14, 14, 0x00FF00}, {16, 16, 0x00FF00},
        {17, 14, 0x0000FF}, {18, 14, 0x000000}, {14, 18, 0x000000}, {20, 14, 0x000000}, {22, 14, 0x000000},
        {23, 14, 0xFFFF00}, {31, 14, 0xFFFF00}, {27, 11, 0xFFFF00}, {27, 17, 0xFFFF00}, {24, 12, 0xFF0000},
        {27, 14, 0xFF0000}, {30, 16, 0xFF0000}, {32, 14, 0x000000}, {27, 18, 0x000000},
    };
    for (const Probe& p : probes)
        EXPECT_PRED2(near, rgbAt(pixels, p.x, p.y), p.rgb) << "at " << p.x << "," << p.y << " got " << std::hex
                                                          << rgbAt(pixels, p.x, p.y);
    EXPECT_EQ(g.colour, 0x000000u); // the context's colour is given back
}
