/*
 * Checks that PNG and JPEG bytes decode to the right pixels and that frames are written correctly
 * into textures. The input files are built in memory, so the expected texels are known beforehand.
 * A picture is decoded first and then read either one texel at a time through texelAt or as a
 * whole frame through writeFrameTexels into a Texture, whose mark shows up wherever a write was
 * missed. JPEG colours are compared within a tolerance because the format is lossy. Damaged files
 * are fed to the decoders and size readers to pin down which are refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <png.h>

#include "framework/resources/DecodedPicture.h"
#include "tests/support/PictureFiles.h"

namespace {

using QZ2::DecodedPicture;
using QZ2::PixelLayout;
using kv::test::Bytes;
using kv::test::PngSpec;

// What a new texture's texels are cleared to: transparent white.
constexpr uint32_t kCleared = 0x00FFFFFFu;

// A texture-sized block of texels, pre-filled with a mark that no texel rule writes.
struct Texture {
    static constexpr uint32_t kUntouched = 0x12345678;
    int width;
    int height;
    std::vector<uint32_t> texels;
    // The cast comes before the multiplication, so the count is computed in size_t and not in int.
    Texture(int w, int h) : width(w), height(h), texels(static_cast<size_t>(w) * h, kUntouched) {}
    // The pitch is in bytes, four per texel with no gap between rows. The rect points into texels,
    // so it is valid only while this Texture lives.
    QZ2::PixelRect rect() { return {reinterpret_cast<uint8_t*>(texels.data()), width * 4, width, height}; }
    uint32_t at(int x, int y) const { return texels[static_cast<size_t>(y) * width + x]; }
};

// Pixels are the packed samples as the bit depth lays them out: at 4 bits, the single byte 0x01
// holds two palette indices, 0 and then 1. The palette is a run of red, green, blue triples.
PngSpec png(int width, int height, int colorType, int bitDepth, Bytes pixels, Bytes palette = {})
{
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colorType = colorType;
    spec.bitDepth = bitDepth;
    spec.pixels = std::move(pixels);
    spec.palette = std::move(palette);
    return spec;
}

// Uses EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
// function that returns one. After a failed decode the caller still gets a picture and has to cope
// with it.
DecodedPicture decodedPng(const PngSpec& spec)
{
    const Bytes file = kv::test::encodePng(spec);
    DecodedPicture picture;
    EXPECT_TRUE(QZ2::decodePng(file.data(), file.size(), picture));
    return picture;
}

TEST(DecodedPicture, PngKindsGiveTheirTexels)
{
    // Texels are 0xAARRGGBB. With alphaOnly set, palette and grey pictures turn their red or grey
    // byte into alpha over white (0x80 gives 0x80FFFFFF), RGB24 puts red into alpha over zero
    // colour bits (0x10 gives 0x10000000), and ARGB32 texels stay as they are. In the 16-bit case
    // the second byte of each sample is the one expected: FF 10 gives 10.
    const struct {
        const char* name;
        PngSpec spec;
        PixelLayout layout;
        uint32_t normal;
        uint32_t alphaOnly;
    } cases[] = {
        {"palette", png(1, 1, PNG_COLOR_TYPE_PALETTE, 8, {1}, {0, 0, 0, 0x80, 0x40, 0x20}),
         PixelLayout::Palette8, 0xFF804020, 0x80FFFFFF},
        {"palette 4-bit", png(2, 1, PNG_COLOR_TYPE_PALETTE, 4, {0x01}, {9, 9, 9, 0x11, 0x22, 0x33}),
         PixelLayout::Palette8, 0xFF090909, 0x09FFFFFF},
        {"grey", png(1, 1, PNG_COLOR_TYPE_GRAY, 8, {0x7F}), PixelLayout::Grey8, 0xFF7F7F7F, 0x7FFFFFFF},
        {"grey 1-bit", png(1, 1, PNG_COLOR_TYPE_GRAY, 1, {0x80}), PixelLayout::Grey8, 0xFFFFFFFF, 0xFFFFFFFF},
        {"rgb", png(1, 1, PNG_COLOR_TYPE_RGB, 8, {0x10, 0x20, 0x30}), PixelLayout::RGB24, 0xFF102030, 0x10000000},
        {"rgba", png(1, 1, PNG_COLOR_TYPE_RGBA, 8, {0x10, 0x20, 0x30, 0x40}), PixelLayout::ARGB32, 0x40102030,
         0x40102030},
        {"grey alpha", png(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0x55, 0x66}), PixelLayout::ARGB32, 0x66555555,
         0x66555555},
        {"rgb 16-bit", png(1, 1, PNG_COLOR_TYPE_RGB, 16, {0xFF, 0x10, 0xFF, 0x20, 0xFF, 0x30}), PixelLayout::RGB24,
         0xFF102030, 0x10000000},
    };
    for (const auto& c : cases) {
        const DecodedPicture picture = decodedPng(c.spec);
        // Stops the test here if the decode failed, before texelAt reads from a picture without
        // pixels.
        ASSERT_EQ(picture.width, c.spec.width) << c.name;
        EXPECT_EQ(picture.layout, c.layout) << c.name;
        EXPECT_EQ(QZ2::texelAt(picture, 0, 0, false), c.normal) << c.name;
        EXPECT_EQ(QZ2::texelAt(picture, 0, 0, true), c.alphaOnly) << c.name;
    }
}

TEST(DecodedPicture, InterlacedPngDecodesLikeAPlainOne)
{
    // Nine by nine is one more than the 8 by 8 interlace pattern, so the passes also have to
    // handle an incomplete block.
    PngSpec spec = png(9, 9, PNG_COLOR_TYPE_GRAY, 8, {});
    spec.interlaced = true;
    // The values run from 0 to 240 without wrapping, so each pixel is unique and a misplaced one
    // shows.
    for (int i = 0; i < 81; ++i)
        spec.pixels.push_back(static_cast<unsigned char>(i * 3));
    const DecodedPicture picture = decodedPng(spec);
    ASSERT_EQ(picture.pixels.size(), 81u);
    EXPECT_EQ(Bytes(picture.pixels.begin(), picture.pixels.end()), spec.pixels);
}

TEST(DecodedPicture, FramesAreCutFromTheGrid)
{
    const Bytes file = kv::test::coordinatePng(300, 200);
    DecodedPicture picture;
    ASSERT_TRUE(QZ2::decodePng(file.data(), file.size(), picture));
    // Six frames in three columns make two rows: 300 / 3 = 100 wide and 200 / 2 = 100 high.
    const QZ2::FrameSize frame = QZ2::frameSizeOf(picture, 6, 3);
    EXPECT_EQ(frame.width, 100);
    EXPECT_EQ(frame.height, 100);

    Texture texture(128, 128);
    // False means that no texel of the frame was below opaque.
    EXPECT_FALSE(QZ2::writeFrameTexels(picture, 4, 6, 3, 0, texture.rect()));
    // Frame 4 is column 1, row 1: source (100..199, 100..199).
    EXPECT_EQ(texture.at(0, 0), 0xFF646400u);
    // The frame's last texel is source pixel (199, 199), and 199 is 0xC7.
    EXPECT_EQ(texture.at(99, 99), 0xFFC7C700u);
    // The rest of the texture is cleared as a new texture is: no fill needed before.
    EXPECT_EQ(texture.at(100, 0), kCleared);
    EXPECT_EQ(texture.at(0, 100), kCleared);
    EXPECT_EQ(texture.at(127, 127), kCleared);
}

TEST(DecodedPicture, PaddingRepeatsTheLastColumnAndRow)
{
    const Bytes file = kv::test::coordinatePng(100, 100);
    DecodedPicture picture;
    ASSERT_TRUE(QZ2::decodePng(file.data(), file.size(), picture));

    Texture roomy(128, 128);
    QZ2::writeFrameTexels(picture, 0, 1, 1, QZ2::kDecodePadding, roomy.rect());
    for (int y = 0; y < 100; ++y)
        EXPECT_EQ(roomy.at(100, y), roomy.at(99, y)) << y;
    // Runs to 101 to take in the corner: (100, 100) must equal (100, 99), which is itself a copy
    // of (99, 99).
    for (int x = 0; x < 101; ++x)
        EXPECT_EQ(roomy.at(x, 100), roomy.at(x, 99)) << x;
    EXPECT_EQ(roomy.at(99, 99), 0xFF636300u);
    // The padding is one texel wide, so column 101 and row 101 are cleared again.
    EXPECT_EQ(roomy.at(101, 0), kCleared);
    EXPECT_EQ(roomy.at(0, 101), kCleared);
    EXPECT_EQ(roomy.at(127, 127), kCleared);

    // With no spare column or row the padding has to be left out: texel 100 of a row would land in
    // the next row, and row 100 would lie beyond the vector.
    Texture exact(100, 100);
    QZ2::writeFrameTexels(picture, 0, 1, 1, QZ2::kDecodePadding, exact.rect());
    EXPECT_EQ(exact.at(99, 99), 0xFF636300u);
}

TEST(DecodedPicture, SomeAlphaBelowOpaqueIsReported)
{
    PngSpec spec = png(2, 1, PNG_COLOR_TYPE_RGBA, 8, {1, 2, 3, 255, 4, 5, 6, 255});
    Texture texture(2, 1);
    EXPECT_FALSE(QZ2::writeFrameTexels(decodedPng(spec), 0, 1, 1, 0, texture.rect()));
    // Byte 7 is the alpha of the second pixel (4 + 3). One step below 255 is enough to be
    // reported.
    spec.pixels[7] = 254;
    EXPECT_TRUE(QZ2::writeFrameTexels(decodedPng(spec), 0, 1, 1, 0, texture.rect()));
    EXPECT_EQ(texture.at(1, 0), 0xFE040506u);
}

// Rows long enough to be converted in blocks, with a tail: every texel comes out
// exact, and one texel below opaque is found wherever in the row it lies.
TEST(DecodedPicture, WideTranslucentRowsGiveEveryTexelAndFindTheirAlpha)
{
    // 37 leaves a remainder for blocks of 4, 8, 16 or 32 texels.
    constexpr int kWidth = 37;
    Bytes pixels;
    for (int i = 0; i < kWidth * 2; ++i)
        for (int channel = 0; channel < 3; ++channel)
            pixels.push_back(static_cast<unsigned char>((i * 7 + channel * 91) & 0xFF));
    // -1 matches no pixel, so that round is fully opaque. The others lie at the start, around
    // multiples of 16 and 32, in the tail, and in the second row at column 35.
    for (const int translucent : {-1, 0, 15, 31, 32, kWidth - 1, kWidth + 35}) {
        Bytes rgba;
        for (int i = 0; i < kWidth * 2; ++i) {
            rgba.insert(rgba.end(), pixels.begin() + i * 3, pixels.begin() + i * 3 + 3);
            rgba.push_back(i == translucent ? 0xFE : 0xFF);
        }
        const DecodedPicture picture = decodedPng(png(kWidth, 2, PNG_COLOR_TYPE_RGBA, 8, rgba));
        // Three columns and one row to spare: padding takes column 37 and row 2, and columns 38
        // and 39 must be cleared.
        Texture texture(kWidth + 3, 3);
        EXPECT_EQ(QZ2::writeFrameTexels(picture, 0, 1, 1, QZ2::kDecodePadding, texture.rect()), translucent >= 0)
            << translucent;
        for (int i = 0; i < kWidth * 2; ++i) {
            const unsigned char* p = &rgba[static_cast<size_t>(i) * 4];
            // Reorders file bytes R, G, B, A into 0xAARRGGBB: the first pixel 0, 91, 182 with
            // alpha 255 becomes 0xFF005BB6.
            const uint32_t expected = (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
            EXPECT_EQ(texture.at(i % kWidth, i / kWidth), expected) << translucent << " texel " << i;
        }
        EXPECT_EQ(texture.at(kWidth, 1), texture.at(kWidth - 1, 1));
        EXPECT_EQ(texture.at(kWidth - 1, 2), texture.at(kWidth - 1, 1));
        EXPECT_EQ(texture.at(kWidth + 1, 0), kCleared);
        EXPECT_EQ(texture.at(kWidth + 2, 2), kCleared);
    }
}

TEST(DecodedPicture, BrokenPngsFailWithoutReadingPastTheirBuffer)
{
    const Bytes good = kv::test::coordinatePng(20, 20);
    DecodedPicture picture;
    int w = 0;
    int h = 0;
    // The cuts fall inside the 8-byte signature, right after it, in the header chunk's checksum,
    // halfway, and one byte before the 12-byte end chunk.
    for (size_t cut : {size_t{3}, size_t{8}, size_t{30}, good.size() / 2, good.size() - 13}) {
        // A heap copy of exactly `cut` bytes, so reading past it trips the address checker.
        const Bytes truncated(good.begin(), good.begin() + static_cast<ptrdiff_t>(cut));
        EXPECT_FALSE(QZ2::decodePng(truncated.data(), truncated.size(), picture)) << cut;
        EXPECT_TRUE(picture.pixels.empty());
    }
    Bytes corrupt = good;
    corrupt[40] ^= 0xFF; // inside the image data: its checksum no longer holds
    EXPECT_FALSE(QZ2::decodePng(corrupt.data(), corrupt.size(), picture));
    // A damaged byte in the compressed pixels themselves: the chunk's CRC refuses it.
    const char* const idat = "IDAT";
    const auto chunk = std::search(good.begin(), good.end(), idat, idat + 4);
    ASSERT_LT(chunk + 12, good.end());
    Bytes damagedPixels = good;
    // Skips the four letters of the chunk type and lands six bytes into its compressed data.
    damagedPixels[static_cast<size_t>(chunk - good.begin()) + 10] ^= 0x10;
    EXPECT_FALSE(QZ2::decodePng(damagedPixels.data(), damagedPixels.size(), picture));
    EXPECT_TRUE(QZ2::readPngSize(good.data(), good.size(), w, h));
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 20);
    EXPECT_FALSE(QZ2::readPngSize(nullptr, 0, w, h));

    // The width is a big-endian number at offset 16, after the signature (8), the chunk length (4)
    // and the chunk type (4).
    Bytes huge = kv::test::coordinatePng(2, 2);
    huge[16] = 0x00; // width 0x00004E20 = 20000 in the header
    huge[17] = 0x00;
    huge[18] = 0x4E;
    huge[19] = 0x20;
    EXPECT_FALSE(QZ2::readPngSize(huge.data(), huge.size(), w, h));
}

TEST(DecodedPicture, JpegColourAndGrey)
{
    const uint8_t orange[3] = {240, 120, 16};
    const Bytes colour = kv::test::encodeJpeg(16, 8, 3, orange, 100);
    DecodedPicture picture;
    ASSERT_TRUE(QZ2::decodeJpeg(colour.data(), colour.size(), picture));
    EXPECT_EQ(picture.width, 16);
    EXPECT_EQ(picture.height, 8);
    EXPECT_EQ(picture.layout, PixelLayout::RGB24);
    const uint32_t texel = QZ2::texelAt(picture, 15, 7, false);
    EXPECT_EQ(texel >> 24, 0xFFu);
    EXPECT_NEAR(static_cast<int>((texel >> 16) & 255), 240, 3);
    EXPECT_NEAR(static_cast<int>((texel >> 8) & 255), 120, 3);
    EXPECT_NEAR(static_cast<int>(texel & 255), 16, 3);
    // A JPEG gets white colour bits here, whereas the RGB PNG above gets zero ones although both
    // have the RGB24 layout.
    EXPECT_EQ(QZ2::texelAt(picture, 0, 0, true) & 0xFFFFFFu, 0xFFFFFFu);

    const uint8_t grey[3] = {90, 0, 0};
    const Bytes greyFile = kv::test::encodeJpeg(8, 8, 1, grey, 100);
    ASSERT_TRUE(QZ2::decodeJpeg(greyFile.data(), greyFile.size(), picture));
    // Grey JPEGs are widened to three bytes per pixel, unlike grey PNGs, which keep one.
    EXPECT_EQ(picture.pixels.size(), 8u * 8u * 3u);
    const uint32_t greyTexel = QZ2::texelAt(picture, 7, 7, false);
    EXPECT_NEAR(static_cast<int>(greyTexel & 255), 90, 2);
    EXPECT_EQ((greyTexel >> 16) & 255, greyTexel & 255);
}

TEST(DecodedPicture, JpegCutShortStillDecodes)
{
    const uint8_t blue[3] = {0, 0, 255};
    const Bytes full = kv::test::encodeJpeg(32, 32, 3, blue, 90);
    const Bytes cut(full.begin(), full.end() - 2); // without its end-of-image marker
    DecodedPicture picture;
    EXPECT_TRUE(QZ2::decodeJpeg(cut.data(), cut.size(), picture));
    EXPECT_EQ(picture.width, 32);
}

TEST(DecodedPicture, BrokenJpegsFail)
{
    const uint8_t red[3] = {255, 0, 0};
    const Bytes good = kv::test::encodeJpeg(8, 8, 3, red);
    DecodedPicture picture;
    int w = 0;
    int h = 0;
    EXPECT_TRUE(QZ2::readJpegSize(good.data(), good.size(), w, h));
    EXPECT_EQ(w, 8);

    // An application marker claiming far more bytes than the file holds: the skip stops at the end.
    Bytes skipping = {0xFF, 0xD8, 0xFF, 0xE5, 0xFF, 0xF0, 1, 2, 3};
    // The claimed length 0xFFF0 is 65520, but only three bytes follow it.
    EXPECT_FALSE(QZ2::readJpegSize(skipping.data(), skipping.size(), w, h));
    EXPECT_FALSE(QZ2::decodeJpeg(skipping.data(), skipping.size(), picture));

    const Bytes noise = {0xFF, 0xD8, 0x00, 0x11, 0x22};
    EXPECT_FALSE(QZ2::decodeJpeg(noise.data(), noise.size(), picture));
    EXPECT_TRUE(picture.pixels.empty());
    EXPECT_FALSE(QZ2::decodeJpeg(good.data(), 0, picture));
}

TEST(DecodedPicture, Signatures)
{
    const Bytes png = kv::test::coordinatePng(1, 1);
    EXPECT_TRUE(QZ2::hasPngSignature(png.data(), png.size()));
    EXPECT_FALSE(QZ2::hasPngSignature(png.data(), 3));
    const uint8_t grey[3] = {1, 1, 1};
    const Bytes jpeg = kv::test::encodeJpeg(1, 1, 3, grey);
    EXPECT_TRUE(QZ2::hasJpegSignature(jpeg.data(), jpeg.size()));
    Bytes exif = jpeg;
    // Offset 6 follows the start marker, the application marker and its length, where the
    // segment's identifier stands.
    std::memcpy(exif.data() + 6, "Exif", 4);
    EXPECT_TRUE(QZ2::hasJpegSignature(exif.data(), exif.size()));
    EXPECT_FALSE(QZ2::hasJpegSignature(png.data(), png.size()));
    // Ten bytes already include the identifier at 6 to 9, yet they are too few.
    EXPECT_FALSE(QZ2::hasJpegSignature(jpeg.data(), 10));
}

} // namespace
