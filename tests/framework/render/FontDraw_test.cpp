// Bitmap text drawn through the drawing context on the OpenGL device, read back.
#include <gtest/gtest.h>

#include "framework/render/FontBitmap.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "framework/resources/Image.h"
#include "tests/framework/render/RenderTestSupport.h"
#include "tests/host/GlTestContext.h"

using namespace QZ2;
using kv::test::GlTestContext;
using kv::test::RenderServices;

namespace {

// Reads one 32-bit pixel back. When the data cannot be accessed it returns 0xDEADBEEF, a value
// none of the expectations below uses, so a failed read shows up as a failed comparison.
uint32_t pixelOf(ImageData& data, int x, int y)
{
    if (!data.beginAccess(true))
        return 0xDEADBEEF;
    // The pitch counts bytes, so the row is found through a char pointer first and x then steps in
    // whole pixels.
    const uint32_t p = reinterpret_cast<const uint32_t*>(static_cast<const char*>(data.getBits()) + y * data.pitch)[x];
    data.endAccess();
    return p;
}

// An alpha-only glyph grid of two 4 x 4 cells: the first solid, the second empty.
SmartPtr<Image> glyphGrid(Renderer& renderer)
{
    SmartPtr<ImageData> data = renderer.createTexture(8, 4);
    EXPECT_TRUE(data->beginAccess(false));
    // Both cells have white colour bits and differ in alpha alone, so a glyph's shape can come
    // from nowhere but the alpha.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            reinterpret_cast<uint32_t*>(static_cast<char*>(data->getBits()) + y * data->pitch)[x] =
                x < 4 ? 0xFFFFFFFF : 0x00FFFFFF;
    data->endAccess();
    data->alphaOnly = true;
    return new Image(data.get(), 1, 1);
}

TEST(FontDraw, GlyphsInTheBlockColourAndBoxesForMissingCharacters)
{
    KV_REQUIRE_GL();
    RenderServices s(false, {}, GlTestContext::kWidth, GlTestContext::kHeight);
    ASSERT_EQ(s.code, 0);
    SmartPtr<PropertyNode> description = new PropertyNode("font", "");
    description->add(new PropertyValue("spacewidth", "", "3"));
    auto* chars = new PropertyVector("chars");
    auto* a = new PropertyNode("", "char");
    for (const auto& [key, value] : {std::pair{"c", "65"}, {"sw", "4"}, {"sh", "4"}, {"width", "6"}})
        a->add(new PropertyValue(key, "", value));
    chars->add(a);
    description->add(chars);
    SmartPtr<FontBitmap> font = new FontBitmap(*description);
    auto* layer = new FontLayer();
    // Green here and red for the block below: a pixel's colour tells which of the two was used.
    layer->colour = 0x00FF00;
    layer->image = glyphGrid(*s.renderer);
    font->addLayer(layer);

    FontText text;
    FontLine line;
    // The font describes just 'A' (65), so Z has no glyph and gets the box.
    line.text = UTF8String("AAZ");
    line.position = PointF(2, 3);
    text.lines.pushBack(line);
    text.colours.pushBack(0xFF0000);

    SmartPtr<Image> target = s.renderer->createRenderTargetImage(32, 16, true);
    SmartPtr<Graphics> g = target->createGraphics();
    g->begin();
    g->setColor(0);
    g->setAlpha(255);
    // Clears to opaque black, which is what the untouched pixels below must still hold.
    g->clear();
    g->setAlpha(255);
    font->draw(*g, text);
    ASSERT_TRUE(g->end());

    ImageData& pixels = *target->getFirstFrame()->imageData;
    // Pens start at the line's x of 2 and advance by 6: the glyphs begin at 2 and 8, and Z at 14.
    // That last pixel stays black because the box begins at 15.
    EXPECT_EQ(pixelOf(pixels, 2, 3), 0xFFFF0000u);  // first A, block colour
    // The last corner of the 4 x 4 glyph, at 2 + 3 and 3 + 3.
    EXPECT_EQ(pixelOf(pixels, 5, 6), 0xFFFF0000u);
    EXPECT_EQ(pixelOf(pixels, 7, 4), 0xFF000000u);  // between the glyphs
    EXPECT_EQ(pixelOf(pixels, 8, 3), 0xFFFF0000u);  // second A at pen 6
    EXPECT_EQ(pixelOf(pixels, 15, 5), 0xFF00FF00u); // the box of Z in the layer colour
    EXPECT_EQ(pixelOf(pixels, 14, 3), 0xFF000000u); // the box starts one pixel in
    // Glyph rows end at 3 + 3 = 6, so row 8 is background.
    EXPECT_EQ(pixelOf(pixels, 2, 8), 0xFF000000u);
}

} // namespace
