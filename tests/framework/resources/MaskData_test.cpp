/*
 * Checks how decoded pictures become masks: one byte per pixel, a 32-bit colour table, or packed
 * bits. The bits come from a separate step, convertToBits, which thresholds a byte mask in place
 * and refuses to run twice.
 */
#include <gtest/gtest.h>

#include <png.h>

#include "framework/resources/DecodedPicture.h"
#include "framework/resources/MaskData.h"
#include "tests/support/PictureFiles.h"

namespace {

using kv::test::PngSpec;

// Builds a 2 by 1 picture by encoding a PNG and decoding it again, so pixels must hold exactly two
// pixels of the given colour type.
QZ2::DecodedPicture decoded(int colorType, kv::test::Bytes pixels, kv::test::Bytes palette = {})
{
    PngSpec spec;
    spec.width = 2;
    spec.height = 1;
    spec.colorType = colorType;
    spec.pixels = std::move(pixels);
    spec.palette = std::move(palette);
    const kv::test::Bytes file = kv::test::encodePng(spec);
    QZ2::DecodedPicture picture;
    EXPECT_TRUE(QZ2::decodePng(file.data(), file.size(), picture));
    return picture;
}

TEST(MaskData, ThreeByThreeAlphaMapBecomesTwoBytes)
{
    QZ2::MaskData mask(9);
    mask.width = 3;
    mask.height = 3;
    mask.bitsPerPixel = 8;
    mask.data = {128, 127, 255, 0, 200, 1, 129, 0, 130};
    ASSERT_TRUE(mask.convertToBits(128));
    EXPECT_EQ(mask.bitsPerPixel, 1);
    ASSERT_EQ(mask.data.size(), 2u);
    // Bits fill each byte from the top and run on across rows without padding. The first eight
    // values against 128 give 1,0,1,0,1,0,1,0, and the ninth, 130, becomes the top bit of the
    // second byte.
    EXPECT_EQ(mask.data[0], 0b10101010);
    EXPECT_EQ(mask.data[1], 0b10000000);
    EXPECT_TRUE(mask.testBit(0, 0));  // exactly the threshold
    EXPECT_FALSE(mask.testBit(1, 0)); // one below
    EXPECT_TRUE(mask.testBit(2, 2));
    EXPECT_FALSE(mask.testBit(3, 0));
    EXPECT_FALSE(mask.testBit(-1, 0));
    EXPECT_FALSE(mask.testBit(0, 3));
    EXPECT_FALSE(mask.convertToBits(128)); // already bits
}

TEST(MaskData, PixelDepthsGiveTheirMaskBytes)
{
    const struct {
        const char* name;
        QZ2::DecodedPicture picture;
        uint8_t first;
        // The word is 0xAARRGGBB with alpha 0xFF where the picture has none: grey 77 is 0x4D,
        // giving 0xFF4D4D4D.
        uint32_t firstWord;
    } cases[] = {
        {"rgba uses alpha", decoded(PNG_COLOR_TYPE_RGBA, {10, 20, 30, 40, 0, 0, 0, 0}), 40, 0x280A141E},
        {"rgb uses red", decoded(PNG_COLOR_TYPE_RGB, {10, 20, 30, 0, 0, 0}), 10, 0xFF0A141E},
        {"grey", decoded(PNG_COLOR_TYPE_GRAY, {77, 0}), 77, 0xFF4D4D4D},
        {"palette uses red", decoded(PNG_COLOR_TYPE_PALETTE, {1, 0}, {0, 0, 0, 90, 91, 92}), 90, 0xFF5A5B5C},
    };
    for (const auto& c : cases) {
        auto alpha = QZ2::makeMaskData(c.picture, QZ2::kMaskAlpha);
        ASSERT_TRUE(alpha) << c.name;
        EXPECT_EQ(alpha->bitsPerPixel, 8) << c.name;
        EXPECT_EQ(alpha->byteAt(0, 0), c.first) << c.name;
        auto bits = QZ2::makeMaskData(c.picture, QZ2::kMaskBits);
        EXPECT_EQ(bits->bitsPerPixel, 8) << c.name; // bits are made when a user needs them
        auto table = QZ2::makeMaskData(c.picture, QZ2::kMaskColourTable);
        ASSERT_TRUE(table) << c.name;
        EXPECT_EQ(table->bitsPerPixel, 32) << c.name;
        // Two pixels of four bytes each.
        EXPECT_EQ(table->data.size(), 8u) << c.name;
        EXPECT_EQ(table->wordAt(0, 0), c.firstWord) << c.name;
        // 3 is not a known mask kind, so the result is empty.
        EXPECT_FALSE(QZ2::makeMaskData(c.picture, 3)) << c.name;
    }
}

} // namespace
