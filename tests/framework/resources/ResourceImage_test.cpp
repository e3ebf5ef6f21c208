/*
 * Writes pictures, masks and sprite sheets to a scratch folder, loads them as image and mask
 * resources and checks the frames, texels, flags and error codes that result. Most pictures come
 * from coordinatePng, which encodes each pixel's position in its colour, so a texel read back
 * tells which pixel it came from. Loading follows one path: a declaration or a file name makes a
 * ResourceImage, load() fills it, and the tests then go through its images and frames to the image
 * data. Texels are read through a read-only lock, which can itself change a packed texture. A
 * failed load still counts as loaded, so errorCode and getFirstImage() tell success from failure.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <png.h>

#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/render/Image.h"
#include "framework/render/ImageData.h"
#include "framework/render/ImageDataD3D.h"
#include "framework/render/ImageFrame.h"
#include "framework/resources/Mask.h"
#include "framework/resources/ResourceImage.h"
#include "tests/support/DebugCapture.h"
#include "tests/framework/render/RenderTestSupport.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TestEnvironment.h"

namespace {

using QZ2::ResourceImage;
using QZ2::ResourceObject;
using QZ2::SmartPtr;
namespace fs = std::filesystem;

// Runs each test in a fresh working folder with a renderer on the recording device.
class ResourceImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved first, because TearDown has to return the whole process to it.
        previous = fs::current_path();
        folder = kv::test::makeTempDir("images");
        fs::current_path(folder);
        fs::create_directories("gfx");
    }
    void TearDown() override { fs::current_path(previous); }

    // Pixels are given row by row from the top, with the channels the colour type asks for: one
    // byte a pixel for grey, three for RGB, four for RGBA. The count must match, so 4 x 2 in grey
    // takes 8 bytes and in RGB 24.
    static void writePng(const char* name, int width, int height, int colorType, const kv::test::Bytes& pixels)
    {
        kv::test::PngSpec spec;
        spec.width = width;
        spec.height = height;
        spec.colorType = colorType;
        spec.pixels = pixels;
        kv::test::writeFile(name, kv::test::encodePng(spec));
    }
    // Repeats one pixel's bytes: a count of 4 with {1, 2, 3, 255} gives 16 bytes, a 2 x 2 RGBA
    // picture of one colour.
    static kv::test::Bytes filled(size_t count, std::initializer_list<uint8_t> pixel)
    {
        kv::test::Bytes out;
        for (size_t i = 0; i < count; ++i)
            out.insert(out.end(), pixel);
        return out;
    }
    static SmartPtr<QZ2::PropertyNode> declaration(std::initializer_list<std::pair<const char*, const char*>> keys)
    {
        SmartPtr<QZ2::PropertyNode> node = new QZ2::PropertyNode("IMG", "Image");
        for (const auto& [key, value] : keys)
            node->add(new QZ2::PropertyValue(key, "", value));
        return node;
    }
    // Reads one texel as 0xAARRGGBB. The coordinates are the texture's, not the frame's, and are
    // not checked, so callers must stay within textureWidth and textureHeight. If the lock is
    // refused the result is 0, which none of the constants expected in this file equals.
    static uint32_t texel(QZ2::ImageData* data, int x, int y)
    {
        uint32_t value = 0;
        if (data->beginAccess(true)) {
            // Rows are pitch bytes apart, which may be more than the width times 4. Copying the
            // four bytes avoids reading through a pointer of another type.
            std::memcpy(&value, static_cast<uint8_t*>(data->getBits()) + y * data->pitch + x * 4, 4);
            data->endAccess();
        }
        return value;
    }

    // The images are locals of the test bodies, so they are released before this member and still
    // have a renderer while they go.
    kv::test::RenderServices services{true};
    fs::path previous;
    fs::path folder;
};

TEST_F(ResourceImageTest, GridKeys)
{
    // Whichever counts are given, the rest are worked out. 8 frames in 2 rows make 8 / 2 = 4
    // columns; 4 columns in 3 rows make 12 frames; 5 columns alone mean a single row of 5. A row
    // count of 0 must not be divided by: it leaves 3 frames and 1 column. No keys at all give one
    // frame.
    const struct {
        std::initializer_list<std::pair<const char*, const char*>> keys;
        int frames;
        int columns;
    } cases[] = {
        {{{"framecount", "8"}, {"rowcount", "2"}}, 8, 4},
        {{{"columncount", "4"}, {"rowcount", "3"}}, 12, 4},
        {{{"columncount", "5"}}, 5, 5},
        {{{"framecount", "3"}, {"rowcount", "0"}}, 3, 1},
        {{}, 1, 1},
    };
    for (const auto& c : cases) {
        SmartPtr<ResourceImage> image = new ResourceImage(declaration(c.keys).get());
        EXPECT_EQ(image->frameCount, c.frames);
        EXPECT_EQ(image->columnCount, c.columns);
    }
    // The .xml ending, whatever its case, makes the file a sheet and leaves fileName empty. The
    // sheet's name gets lower case and forward slashes, while the mask's name keeps its capital M.
    SmartPtr<ResourceImage> keyed = new ResourceImage(
        declaration({{"file", "GFX\\Sheet.XML"}, {"mask", "gfx/M.png"}, {"padding", "yes"}, {"usealphachannel", "false"}}).get());
    EXPECT_EQ(keyed->sheetFile, "gfx/sheet.xml");
    EXPECT_TRUE(keyed->fileName.empty());
    EXPECT_EQ(keyed->maskFile, "gfx/M.png");
    EXPECT_TRUE(keyed->padding);
    EXPECT_EQ(keyed->useAlphaChannel, ResourceImage::kAlphaOff);
    EXPECT_EQ(keyed->loaders.count, 2);
}

TEST_F(ResourceImageTest, PictureCutIntoFrames)
{
    kv::test::writeFile("gfx/strip.png", kv::test::coordinatePng(300, 200));
    SmartPtr<ResourceImage> image = new ResourceImage(declaration({{"file", "gfx/strip.png"}, {"framecount", "6"}, {"rowcount", "2"}}).get());
    image->load();
    EXPECT_EQ(image->errorCode, ResourceObject::kErrorNone);
    EXPECT_TRUE(image->isLoaded());
    QZ2::Image* first = image->getFirstImage();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->frames.count, 6);
    // 6 frames in 2 rows are 3 columns, so a frame is 300 / 3 = 100 by 200 / 2 = 100. Frames are
    // numbered along the rows: frame 4 is row 1, column 1, which puts it at (100, 100).
    QZ2::ImageFrame* frame = first->frames.items[4];
    EXPECT_EQ(frame->x, 100);
    EXPECT_EQ(frame->y, 100);
    EXPECT_EQ(frame->width, 100);
    EXPECT_FALSE(frame->imageData->modified); // filled from its file
    // In this picture red is the column and green the row: 150 is 0x96 and 120 is 0x78. The
    // position counts from the texture's corner, not the frame's, as the six frames are cut from
    // one texture.
    EXPECT_EQ(texel(frame->imageData, 150, 120), 0xFF967800u);
    EXPECT_FALSE(frame->imageData->useAlpha); // 24-bit picture
    std::string text;
    image->describe(text);
    // The description opens with the size of one frame, not with the picture's 300 x 200.
    EXPECT_EQ(text.rfind("100x100", 0), 0u) << text;
    EXPECT_NE(text.find("\"gfx/strip.png\" Loaded."), std::string::npos);
}

// A picture's texture is made without a fill and written whole: where the texture
// is larger than the picture (rounded up to powers of two here), the texels beyond
// it, and beyond the padding column and row when asked for, hold a new texture's
// transparent white, as they did when the texture was cleared first.
TEST_F(ResourceImageTest, TexelsBeyondThePictureAreTransparentWhite)
{
    // Has to be set before the load, which is when the texture's size is chosen: 100 x 60 becomes
    // 128 x 64.
    services.renderer->powerOfTwoTextures = true;
    kv::test::writeFile("gfx/small.png", kv::test::coordinatePng(100, 60));
    for (const char* padding : {"false", "yes"}) {
        SCOPED_TRACE(padding);
        SmartPtr<ResourceImage> image =
            new ResourceImage(declaration({{"file", "gfx/small.png"}, {"padding", padding}}).get());
        image->load();
        ASSERT_EQ(image->errorCode, ResourceObject::kErrorNone);
        QZ2::ImageData* data = image->getFirstImage()->frames.items[0]->imageData;
        ASSERT_EQ(data->textureWidth, 128);
        ASSERT_EQ(data->textureHeight, 64);
        const bool padded = padding[0] == 'y';
        // The last pixel of the picture itself, 99 being 0x63 and 59 being 0x3B. It must be right
        // with and without padding.
        EXPECT_EQ(texel(data, 99, 59), 0xFF633B00u);
        // Padding repeats the picture's last column in column 100 and its last row in row 60, so
        // each texel there equals its neighbour inside. Without padding both are already outside
        // the picture.
        EXPECT_EQ(texel(data, 100, 10), padded ? texel(data, 99, 10) : 0x00FFFFFFu);
        EXPECT_EQ(texel(data, 10, 60), padded ? texel(data, 10, 59) : 0x00FFFFFFu);
        // These lie past the padding as well: column 101 and row 61 are the first ones after it,
        // and (127, 63) is the texture's far corner.
        for (const auto& [x, y] : {std::pair{101, 0}, {127, 63}, {0, 61}, {101, 61}, {127, 0}})
            EXPECT_EQ(texel(data, x, y), 0x00FFFFFFu) << x << ", " << y;
    }
}

TEST_F(ResourceImageTest, HeldOutsideWhileASpriteHoldsAnImageOrAPainterAFrame)
{
    kv::test::writeFile("gfx/strip.png", kv::test::coordinatePng(300, 200));
    SmartPtr<ResourceImage> image = new ResourceImage(declaration({{"file", "gfx/strip.png"}, {"framecount", "6"}, {"rowcount", "2"}}).get());
    image->load();
    ASSERT_NE(image->getFirstImage(), nullptr);
    // getFirstImage() gives a plain pointer, which counts as no holder; only a SmartPtr does.
    EXPECT_FALSE(image->isHeldOutside()); // only its resource holds it
    {
        // The inner block ends this reference, so the check after it shows that the answer follows
        // the current holders and is not remembered.
        SmartPtr<QZ2::Image> shown = image->getFirstImage();
        EXPECT_TRUE(image->isHeldOutside());
    }
    EXPECT_FALSE(image->isHeldOutside());
    {
        // A painter may hold a single frame without its image, and that has to count too. Frame 3
        // is used, so a check of the first frame alone would not pass.
        SmartPtr<QZ2::ImageFrame> painted = image->getFirstImage()->frames.items[3];
        EXPECT_TRUE(image->isHeldOutside());
    }
    EXPECT_FALSE(image->isHeldOutside());
}

TEST_F(ResourceImageTest, DeclaredCountsBeyondThePictureAreRefused)
{
    kv::test::writeFile("gfx/small.png", kv::test::coordinatePng(8, 8));
    kv::test::writeFile("gfx/sheet.png", kv::test::coordinatePng(16, 16));
    // The limits are the pixels: 8 x 8 = 64 for the plain picture, 16 x 16 = 256 for the sheet.
    // 65536 x 65536 is 2^32, which wraps to 0 in 32 bits, and 2147483647 is the largest int, so
    // adding to it while rounding up to whole rows would overflow. An x of 2147483640 plus a width
    // of 16 passes that limit as well. 64 frames in 8 rows leave one pixel each and are still
    // accepted.
    const struct {
        const char* name;
        std::initializer_list<std::pair<const char*, const char*>> keys;
        const char* element; // a sheet element's keys, or null for the plain picture
        int error;
    } cases[] = {
        {"rows times columns", {{"file", "gfx/small.png"}, {"columncount", "65536"}, {"rowcount", "65536"}}, nullptr,
         ResourceObject::kErrorInvalidFormat},
        {"frames rounded up", {{"file", "gfx/small.png"}, {"framecount", "2147483647"}, {"rowcount", "2"}}, nullptr,
         ResourceObject::kErrorInvalidFormat},
        {"a million frames", {{"file", "gfx/small.png"}, {"framecount", "1000000"}}, nullptr,
         ResourceObject::kErrorInvalidFormat},
        {"one pixel a frame", {{"file", "gfx/small.png"}, {"framecount", "64"}, {"rowcount", "8"}}, nullptr,
         ResourceObject::kErrorNone},
        {"element frames", {{"file", "gfx/grid.xml"}}, R"(width="16" height="16" framecount="2147483647" rowcount="2")",
         ResourceObject::kErrorInvalidFormat},
        {"element cells", {{"file", "gfx/grid.xml"}}, R"(x="2147483640" width="16" height="16" columncount="2")",
         ResourceObject::kErrorInvalidFormat},
        {"element that fits", {{"file", "gfx/grid.xml"}}, R"(width="16" height="16" columncount="4")",
         ResourceObject::kErrorNone},
    };
    for (const auto& c : cases) {
        // The sheet cases all write the same file, so each has to be loaded before the next one
        // overwrites it.
        if (c.element) {
            std::ofstream("gfx/grid.xml") << R"(<root><sheet id="sheet"><String id="image" value="sheet.png"/>
<Vector id="sheets"><element name="cells" )" << c.element << R"(/></Vector></sheet></root>)";
        }
        SmartPtr<ResourceImage> image = new ResourceImage(declaration(c.keys).get());
        image->load();
        EXPECT_EQ(image->errorCode, c.error) << c.name;
        // May be null after a refusal, hence the test before the count is read further down.
        const QZ2::Image* first = image->getFirstImage();
        if (c.error == ResourceObject::kErrorNone) {
            ASSERT_NE(first, nullptr) << c.name;
            EXPECT_GT(first->frames.count, 0) << c.name;
        }
        // Never more frames than pixels.
        EXPECT_LE(first ? first->frames.count : 0, 256) << c.name;
    }
}

TEST_F(ResourceImageTest, WidePicturesBecomeOneTexturePerFrame)
{
    kv::test::writeFile("gfx/wide.png", kv::test::coordinatePng(2048, 4));
    // Four columns make each frame 2048 / 4 = 512 wide, and each frame gets a texture of its own.
    SmartPtr<ResourceImage> split = new ResourceImage(declaration({{"file", "gfx/wide.png"}, {"columncount", "4"}}).get());
    split->load();
    ASSERT_EQ(split->errorCode, ResourceObject::kErrorNone);
    QZ2::Image* image = split->getFirstImage();
    ASSERT_EQ(image->frames.count, 4);
    EXPECT_NE(image->frames.items[0]->imageData, image->frames.items[1]->imageData);
    // Frame 2 starts at 2 * 512 = 1024, and since it has its own texture, that pixel is found at
    // (0, 0). Red holds only the low byte of the column, which is 0 here, and blue carries the
    // rest.
    EXPECT_EQ(texel(image->frames.items[2]->imageData, 0, 0), 0xFF000040u); // x = 1024: (0, 0, 4 * 16)

    // With no columns declared there is nothing to split by, so the same picture is refused as too
    // big and no image is made.
    SmartPtr<ResourceImage> whole = new ResourceImage(declaration({{"file", "gfx/wide.png"}}).get());
    whole->load();
    EXPECT_EQ(whole->errorCode, ResourceObject::kErrorTooBig);
    EXPECT_EQ(whole->getFirstImage(), nullptr);
}

// Packed until drawn, every texture the picture made holds its texels packed, and a
// lock reads them as they were.
TEST_F(ResourceImageTest, PicturesPackedUntilDrawnReadTheSame)
{
    // One flat colour throughout, so any texel read after unpacking has the same known value: red
    // 0x30, green 0x60, blue 0x90 and alpha 0xC0 read back as 0xC0306090.
    writePng("gfx/flat.png", 64, 32, PNG_COLOR_TYPE_RGBA, filled(64 * 32, {0x30, 0x60, 0x90, 0xC0}));
    SmartPtr<ResourceImage> picture =
        new ResourceImage(declaration({{"file", "gfx/flat.png"}, {"columncount", "2"}, {"framecount", "2"}}).get());
    picture->load();
    ASSERT_EQ(picture->errorCode, ResourceObject::kErrorNone);
    QZ2::Image* image = picture->getFirstImage();
    ASSERT_EQ(image->frames.count, 2);
    // The texture is a member of the derived class, and the checked cast makes the test fail
    // cleanly if the image data is of another kind.
    auto* data = dynamic_cast<QZ2::ImageDataD3D*>(image->frames.items[1]->imageData.get());
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->texture, nullptr);
    // Loading alone does not pack; that takes the explicit call below.
    EXPECT_FALSE(data->texture->isPacked());

    picture->packPicturesUntilDrawn();
    // Has to be checked before the texel is read, because that read takes a lock and unpacks the
    // texture.
    EXPECT_TRUE(data->texture->isPacked());
    EXPECT_EQ(texel(data, 40, 20), 0xC0306090u);
    EXPECT_FALSE(data->texture->isPacked()) << "a lock unpacks it";
}

TEST_F(ResourceImageTest, ErrorCodes)
{
    kv::test::writeFile("gfx/notes.txt", {'h', 'i'});
    kv::test::Bytes broken = kv::test::coordinatePng(8, 8);
    // A PNG closes with a chunk of 12 bytes, so cutting 20 also damages what stands before it. The
    // start of the file is untouched: it is recognised as a PNG and then fails as invalid, unlike
    // the text file, which is not a PNG at all and gives kErrorUnspecified.
    broken.resize(broken.size() - 20);
    kv::test::writeFile("gfx/broken.png", broken);
    const uint8_t grey[3] = {9, 9, 9};
    kv::test::writeFile("gfx/photo.png", kv::test::encodeJpeg(4, 4, 3, grey)); // a JPEG named .png
    const struct {
        const char* file;
        int error;
    } cases[] = {
        {"", ResourceObject::kErrorEmptyFileName},
        {"gfx/missing.png", ResourceObject::kErrorFileNotFound},
        {"gfx/notes.txt", ResourceObject::kErrorUnspecified},
        {"gfx/broken.png", ResourceObject::kErrorInvalidFormat},
        {"gfx/photo.png", ResourceObject::kErrorUnspecified},
    };
    for (const auto& c : cases) {
        SmartPtr<ResourceImage> image = new ResourceImage(c.file, "", 1);
        // The capture spans the load alone and ends before the checks, so the text searched below
        // was logged by this load.
        kv::test::DebugCapture debug;
        image->load();
        debug.end();
        EXPECT_EQ(image->errorCode, c.error) << c.file;
        // A failed load still counts as loaded. The missing image and the error code are what tell
        // a caller that it failed.
        EXPECT_TRUE(image->isLoaded()) << c.file;
        EXPECT_EQ(image->getFirstImage(), nullptr) << c.file;
        // Every failure is logged with the file's name and what went wrong.
        EXPECT_TRUE(debug.said({std::string("the resource \"") + c.file + "\" did not load: " +
                                ResourceObject::getErrorText(c.error)}))
            << debug.text();
    }
}

TEST_F(ResourceImageTest, JpegAndAlphaRules)
{
    const uint8_t teal[3] = {0, 128, 128};
    kv::test::writeFile("gfx/photo.jpeg", kv::test::encodeJpeg(16, 16, 3, teal, 100));
    SmartPtr<ResourceImage> photo = new ResourceImage("gfx/photo.jpeg", "", 1);
    photo->load();
    ASSERT_EQ(photo->errorCode, ResourceObject::kErrorNone);
    // Only the alpha is compared, because JPEG does not keep colours exactly. The format has no
    // alpha, so it must read as fully opaque.
    EXPECT_EQ(texel(photo->getFirstImage()->frames.items[0]->imageData, 3, 3) >> 24, 0xFFu);

    writePng("gfx/opaque.png", 2, 2, PNG_COLOR_TYPE_RGBA, filled(4, {1, 2, 3, 255}));
    SmartPtr<ResourceImage> opaque = new ResourceImage("gfx/opaque.png", "", 1);
    opaque->load();
    // The picture has an alpha channel, but every value in it is 255, so blending is left off. The
    // usealphachannel key below turns it on for the same file.
    EXPECT_FALSE(opaque->getFirstImage()->frames.items[0]->imageData->useAlpha);
    SmartPtr<ResourceImage> forced = new ResourceImage(declaration({{"file", "gfx/opaque.png"}, {"usealphachannel", "1"}}).get());
    forced->load();
    EXPECT_TRUE(forced->getFirstImage()->frames.items[0]->imageData->useAlpha);
}

TEST_F(ResourceImageTest, MaskBecomesTheAlpha)
{
    writePng("gfx/colour.png", 4, 2, PNG_COLOR_TYPE_RGB, filled(8, {200, 100, 50}));
    // Two rows of four: 0, 64, 128, 255 and then 10, 20, 30, 40. The value at (1, 0) is therefore
    // 64, or 0x40, and at (3, 1) it is 40, or 0x28. The colour 200, 100, 50 is 0xC86432
    // everywhere.
    kv::test::Bytes alpha = {0, 64, 128, 255, 10, 20, 30, 40};
    writePng("gfx/colour_mask.png", 4, 2, PNG_COLOR_TYPE_GRAY, alpha);
    SmartPtr<ResourceImage> image = new ResourceImage("gfx/colour.png", "gfx/colour_mask.png", 1);
    image->load();
    ASSERT_EQ(image->errorCode, ResourceObject::kErrorNone);
    QZ2::ImageData* data = image->getFirstImage()->frames.items[0]->imageData;
    EXPECT_EQ(texel(data, 1, 0), 0x40C86432u);
    EXPECT_EQ(texel(data, 3, 1), 0x28C86432u);
    EXPECT_TRUE(data->useAlpha);
    // Joining the mask to the colours writes to the texture after the picture was read, so it no
    // longer matches what its file alone would give.
    EXPECT_TRUE(data->modified);
    image->unload(); // written by code: stays loaded
    EXPECT_TRUE(image->isLoaded());

    // With no colour picture the mask supplies the alpha and the colour is white: the grey of 128
    // at (2, 0) reads as 0x80FFFFFF.
    SmartPtr<ResourceImage> maskOnly = new ResourceImage("", "gfx/colour_mask.png", 1);
    maskOnly->load();
    ASSERT_EQ(maskOnly->errorCode, ResourceObject::kErrorNone);
    QZ2::ImageData* alphaOnly = maskOnly->getFirstImage()->frames.items[0]->imageData;
    EXPECT_TRUE(alphaOnly->alphaOnly);
    EXPECT_EQ(texel(alphaOnly, 2, 0), 0x80FFFFFFu);

    // 2 x 2 does not cover the 4 x 2 picture. A mask that is too small and one that is absent give
    // the same code, which sets a mask's fault apart from one of the picture itself.
    writePng("gfx/small_mask.png", 2, 2, PNG_COLOR_TYPE_GRAY, {1, 2, 3, 4});
    SmartPtr<ResourceImage> tooSmall = new ResourceImage("gfx/colour.png", "gfx/small_mask.png", 1);
    tooSmall->load();
    EXPECT_EQ(tooSmall->errorCode, ResourceObject::kErrorSubResource);
    SmartPtr<ResourceImage> missingMask = new ResourceImage("gfx/colour.png", "gfx/none.png", 1);
    missingMask->load();
    EXPECT_EQ(missingMask->errorCode, ResourceObject::kErrorSubResource);
}

TEST_F(ResourceImageTest, SpriteSheetImagesShareOneTexture)
{
    kv::test::writeFile("gfx/atlas.png", kv::test::coordinatePng(64, 32));
    kv::test::writeFile("gfx/atlas.xml", {});
    std::ofstream("gfx/atlas.xml") << R"(<root><sheet id="sheet"><String id="image" value="atlas.png"/>
<Vector id="sheets">
  <element name="zeta" x="0" y="0" width="32" height="32"/>
  <element name="alpha" x="32" y="0" width="32" height="16" columncount="2"/>
</Vector></sheet></root>)";
    SmartPtr<ResourceImage> sheet = new ResourceImage("gfx/atlas.xml", "", 1);
    sheet->load();
    ASSERT_EQ(sheet->errorCode, ResourceObject::kErrorNone);
    ASSERT_EQ(sheet->images.size(), 2u);
    // The first image is the one written first in the sheet. "zeta" comes before "alpha" there, so
    // an order by name would fail this check.
    EXPECT_EQ(sheet->getFirstImage(), sheet->getImage("zeta"));
    QZ2::Image* alpha = sheet->getImage("alpha");
    ASSERT_EQ(alpha->frames.count, 2);
    // The element starts at 32 and its width of 32 is divided between 2 columns of 16, so frame 1
    // starts at 32 + 16 = 48.
    EXPECT_EQ(alpha->frames.items[1]->x, 48);
    EXPECT_EQ(alpha->frames.items[0]->imageData, sheet->getImage("zeta")->frames.items[0]->imageData);
}

// A sheet element whose frames reach past the picture is refused with the sheet,
// the element and the rectangle named; the other elements stay usable.
TEST_F(ResourceImageTest, SheetFramesOutsideThePictureAreRefusedByName)
{
    kv::test::writeFile("gfx/cutout.png", kv::test::coordinatePng(64, 32));
    // The picture is 64 x 32. With maxx 70 and width 16 the left edge is 70 - 16 = 54, and the
    // right edge passes 64. A negative width runs leftwards from x: from 8 it reaches -8 and is
    // refused, from 16 it reaches 0 and fits. A width of 40 in 2 columns gives frames of 20; the
    // first, from 32 to 52, fits, so the message names the second, from 52 to 72.
    const struct {
        const char* keys;
        const char* rectangle; // as the message gives the first frame outside, or null when it fits
    } cases[] = {
        {R"(x="48" y="0" width="32" height="32")", "x 48, y 0, width 32, height 32"},
        {R"(x="0" y="-1" width="16" height="16")", "x 0, y -1, width 16, height 16"},
        {R"(maxx="70" width="16" height="16")", "x 54, y 0, width 16, height 16"},
        {R"(x="8" y="0" width="-16" height="16")", "x 8, y 0, width -16, height 16"},
        {R"(x="0" y="16" width="16" height="32")", "x 0, y 16, width 16, height 32"},
        {R"(x="32" y="0" width="40" height="16" columncount="2")", "x 52, y 0, width 20, height 16"},
        {R"(x="32" y="16" width="32" height="16" columncount="2")", nullptr},
        {R"(x="16" y="0" width="-16" height="32")", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        std::ofstream("gfx/cutout.xml") << R"(<root><sheet id="sheet"><String id="image" value="cutout.png"/>
<Vector id="sheets"><element name="keep" width="16" height="16"/><element name="cells" )"
                                        << c.keys << R"(/></Vector></sheet></root>)";
        SmartPtr<ResourceImage> sheet = new ResourceImage("gfx/cutout.xml", "", 1);
        kv::test::DebugCapture debug;
        sheet->load();
        debug.end();
        // "keep" lies wholly inside the picture and must survive whatever happens to the element
        // after it.
        ASSERT_NE(sheet->getImage("keep"), nullptr);
        EXPECT_EQ(sheet->getImage("keep")->frames.count, 1);
        if (!c.rectangle) {
            EXPECT_EQ(sheet->errorCode, ResourceObject::kErrorNone) << debug.text();
            EXPECT_NE(sheet->getImage("cells"), nullptr);
            continue;
        }
        // The error stands for the sheet as a whole although one element is usable, so the code
        // alone does not say that nothing was loaded.
        EXPECT_EQ(sheet->errorCode, ResourceObject::kErrorInvalidFormat);
        EXPECT_EQ(sheet->getImage("cells"), nullptr);
        EXPECT_TRUE(debug.said({"\"gfx/cutout.xml\" cuts its element \"cells\" at (" + std::string(c.rectangle) + ")"}))
            << debug.text();
    }
}

TEST_F(ResourceImageTest, MaskResources)
{
    // The first pixel's alpha of 200 and, in the next picture, its red of 77 differ from their
    // other channels, so the byte read back shows which channel the mask took.
    writePng("gfx/rgba.png", 2, 1, PNG_COLOR_TYPE_RGBA, {10, 20, 30, 200, 0, 0, 0, 100});
    writePng("gfx/rgb.png", 2, 1, PNG_COLOR_TYPE_RGB, {77, 1, 1, 0, 0, 0});
    const uint8_t grey[3] = {9, 9, 9};
    kv::test::writeFile("gfx/photo.jpg", kv::test::encodeJpeg(2, 2, 3, grey));
    // Here -1 is the code of a load that worked; a JPEG gives 0, an absent file 1 and no file name
    // at all 2. A declaration with both an alpha mask and a colour table becomes a colour table. A
    // first of -1 means that the mask's bytes are not looked at.
    const struct {
        std::initializer_list<std::pair<const char*, const char*>> keys;
        int error;
        int kind;
        int first;
    } cases[] = {
        {{{"alphamask", "gfx/rgba.png"}}, -1, QZ2::kMaskAlpha, 200},
        {{{"bitmask", "gfx/rgb.png"}}, -1, QZ2::kMaskBits, 77},
        {{{"alphamask", "gfx/rgba.png"}, {"colorlut", "gfx/rgb.png"}}, -1, QZ2::kMaskColourTable, -1},
        {{{"alphamask", "gfx/photo.jpg"}}, 0, QZ2::kMaskAlpha, -1},
        {{{"alphamask", "gfx/gone.png"}}, 1, QZ2::kMaskAlpha, -1},
        {{}, 2, QZ2::kMaskAlpha, -1},
    };
    for (const auto& c : cases) {
        SmartPtr<QZ2::PropertyNode> node = new QZ2::PropertyNode("M", "Mask");
        for (const auto& [key, value] : c.keys)
            node->add(new QZ2::PropertyValue(key, "", value));
        SmartPtr<QZ2::Mask> mask = new QZ2::Mask(node.get());
        mask->load();
        EXPECT_EQ(mask->errorCode, c.error);
        EXPECT_EQ(mask->maskKind, c.kind);
        if (c.first >= 0) {
            ASSERT_TRUE(mask->data);
            EXPECT_EQ(mask->data->byteAt(0, 0), c.first);
        }
    }
}

TEST_F(ResourceImageTest, HitMaskFromAFrame)
{
    // The three alphas are 0, 200 and 127. Against the threshold of 128 only the middle one sets
    // its bit, and 127 shows that a value just below it does not.
    writePng("gfx/shape.png", 3, 1, PNG_COLOR_TYPE_RGBA, {0, 0, 0, 0, 0, 0, 0, 200, 0, 0, 0, 127});
    SmartPtr<ResourceImage> image = new ResourceImage("gfx/shape.png", "", 1);
    image->load();
    SmartPtr<QZ2::Mask> mask = new QZ2::Mask(image->getFirstImage()->getFirstFrame(), 128);
    EXPECT_TRUE(mask->isLoaded());
    EXPECT_EQ(mask->maskKind, QZ2::kMaskBits);
    EXPECT_FALSE(mask->data->testBit(0, 0));
    EXPECT_TRUE(mask->data->testBit(1, 0));
    EXPECT_FALSE(mask->data->testBit(2, 0));
    image->unload(); // the frame was locked for writing: the image stays
    EXPECT_TRUE(image->isLoaded());
}

} // namespace
