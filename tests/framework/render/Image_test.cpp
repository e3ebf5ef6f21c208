// Frames, grids and sprite-sheet elements; nested access of image data.
#include <gtest/gtest.h>

#include <vector>

#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/render/Image.h"

using namespace QZ2;

namespace {

// Image data over a vector of pixels that counts its real locks.
class MemoryData : public ImageData {
public:
    // One 32-bit value per pixel, all zero at first; the data is managed and its texture size
    // equals its image size.
    MemoryData(int w, int h) : ImageData(w, h, w, h, true), pixels(size_t(w * h), 0) {}
    void* getBits() override { return bits; }
    bool lock(bool) override
    {
        // A refused lock returns before anything changes, so the count, bits and pitch keep their
        // old values.
        if (failLocks)
            return false;
        ++locks;
        bits = pixels.data();
        // The pitch is in bytes, four per pixel: a width of 2 gives 8.
        pitch = width * 4;
        return true;
    }
    bool unlock() override
    {
        ++unlocks;
        bits = nullptr;
        return true;
    }
    std::vector<uint32_t> pixels;
    void* bits = nullptr;
    int locks = 0;
    int unlocks = 0;
    bool failLocks = false;
};

// Builds an image element from key and value pairs. Numbers are passed as text, and a key left out
// is absent from the node, so the cases also exercise the defaults.
SmartPtr<PropertyNode> node(std::initializer_list<std::pair<const char*, const char*>> values)
{
    SmartPtr<PropertyNode> n = new PropertyNode("image", "Image");
    for (auto [key, value] : values)
        n->add(new PropertyValue(key, "Integer", value));
    return n;
}

} // namespace

// Five frames in two columns need three rows, so a cell is 100 / 2 = 50 wide and 90 / 3 = 30 high.
// Frame 3 is in column 1 of row 1, at (50, 30), which makes u 50 / 100. The last row is only half
// filled.
TEST(Image, GridCutsFramesRowByRow)
{
    SmartPtr<ImageData> data = new MemoryData(100, 90);
    SmartPtr<Image> image = new Image(data.get(), 2, 5);
    ASSERT_EQ(image->frames.count, 5);
    const int expected[5][2] = {{0, 0}, {50, 0}, {0, 30}, {50, 30}, {0, 60}};
    for (int i = 0; i < 5; ++i) {
        const ImageFrame& f = *image->frames[i];
        EXPECT_EQ(f.x, expected[i][0]);
        EXPECT_EQ(f.y, expected[i][1]);
        EXPECT_EQ(f.width, 50);
        EXPECT_EQ(f.height, 30);
    }
    EXPECT_FLOAT_EQ(image->frames[3]->u, 0.5f);
    EXPECT_FLOAT_EQ(image->frames[3]->dv, 30.0f / 90.0f);
    // One reference is the local pointer's and five belong to the frames, one each.
    EXPECT_EQ(data->refCount(), 6);
}

TEST(Image, NoFramesWithoutDataOrCount)
{
    SmartPtr<Image> empty = new Image(nullptr, 1, 1);
    EXPECT_EQ(empty->getFirstFrame(), nullptr);
    SmartPtr<ImageData> data = new MemoryData(10, 10);
    EXPECT_EQ(SmartPtr<Image>(new Image(data.get(), 1, 0))->frames.count, 0);
    EXPECT_EQ(SmartPtr<Image>(new Image(data.get(), 0, 3))->frames.count, 0); // no division by zero columns
}

TEST(Image, OneWholeFramePerImageData)
{
    QZVector<SmartPtr<ImageData>> list;
    list.pushBack(SmartPtr<ImageData>(new MemoryData(4, 5)));
    list.pushBack(SmartPtr<ImageData>(new MemoryData(6, 7)));
    // The 3 is only stored as the column count; the number of frames comes from the list, here
    // two.
    SmartPtr<Image> image = new Image(3, list);
    ASSERT_EQ(image->frames.count, 2);
    EXPECT_EQ(image->columnCount, 3);
    EXPECT_EQ(image->frames[1]->width, 6);
    EXPECT_FLOAT_EQ(image->frames[1]->du, 1.0f);
}

TEST(Image, FrameRectangleEdgesWhateverTheSizesSign)
{
    struct Case {
        std::initializer_list<std::pair<const char*, const char*>> keys;
        int x, y, w, h;
    };
    // A negative size mirrors the frame, so its origin is the far edge: with minx 10, maxx 50 and
    // width -40, x is 50. A missing edge is worked out from the other one: maxy 30 with height 10
    // gives y = 30 - 10 = 20, and miny 5 with height -10 gives y = 5 + 10 = 15.
    const Case cases[] = {
        {{{"minx", "10"}, {"maxx", "50"}, {"width", "40"}}, 10, 0, 40, 0},
        {{{"minx", "10"}, {"maxx", "50"}, {"width", "-40"}}, 50, 0, -40, 0},
        {{{"x", "3"}, {"y", "4"}, {"width", "5"}, {"height", "6"}}, 3, 4, 5, 6},
        {{{"maxy", "30"}, {"height", "10"}}, 0, 20, 0, 10},
        {{{"miny", "5"}, {"height", "-10"}}, 0, 15, 0, -10},
    };
    for (const Case& c : cases) {
        const FrameRect r = readFrameRect(*node(c.keys));
        EXPECT_EQ(r.x, c.x);
        EXPECT_EQ(r.y, c.y);
        EXPECT_EQ(r.width, c.w);
        EXPECT_EQ(r.height, c.h);
    }
}

TEST(Image, SpriteSheetElementReadsItsGrid)
{
    SmartPtr<ImageData> data = new MemoryData(200, 200);
    struct Case {
        std::initializer_list<std::pair<const char*, const char*>> keys;
        int columns, frames;
    };
    // Columns and frames default to one. Without a frame count, it is columns times rows, as in 3
    // * 2 = 6. With a frame count and rows but no columns, the columns are rounded up: 7 frames in
    // 2 rows need 4.
    const Case cases[] = {
        {{{"width", "100"}, {"height", "100"}}, 1, 1},
        {{{"width", "100"}, {"height", "100"}, {"columncount", "4"}}, 4, 4},
        {{{"width", "100"}, {"height", "100"}, {"framecount", "7"}, {"rowcount", "2"}}, 4, 7},
        {{{"width", "100"}, {"height", "100"}, {"columncount", "3"}, {"rowcount", "2"}}, 3, 6},
    };
    for (const Case& c : cases) {
        SmartPtr<Image> image = new Image(*node(c.keys), data.get());
        EXPECT_EQ(image->columnCount, c.columns);
        EXPECT_EQ(image->frames.count, c.frames);
    }
    SmartPtr<Image> mirrored = new Image(*node({{"minx", "10"}, {"maxx", "50"}, {"width", "-40"}, {"height", "8"}}),
                                         data.get());
    ASSERT_EQ(mirrored->frames.count, 1);
    EXPECT_EQ(mirrored->frames[0]->x, 50);
    EXPECT_EQ(mirrored->frames[0]->width, -40);
}

TEST(Image, CountsAndEdgesFromDataCannotOverflowTheGrid)
{
    SmartPtr<ImageData> data = new MemoryData(200, 200);
    struct Case {
        const char* name;
        std::initializer_list<std::pair<const char*, const char*>> keys;
        int frames;
    };
    // The rectangle is shared out among the cells, so a grid is refused when a cell would get less
    // than one pixel: 100 rows fit a height of 100, a million do not. Edges must fit an int too:
    // 2147483000 + 1000 passes 2147483647, and -2147483648 - 10 falls below the minimum.
    const Case cases[] = {
        {"rows times columns beyond an int",
         {{"width", "100"}, {"height", "100"}, {"columncount", "65536"}, {"rowcount", "65536"}}, 0},
        {"rounding up beyond an int",
         {{"width", "100"}, {"height", "100"}, {"framecount", "2147483647"}, {"rowcount", "2"}}, 0},
        {"more frames than rows of pixels", {{"width", "100"}, {"height", "100"}, {"framecount", "1000000"}}, 0},
        {"one pixel a frame", {{"width", "10"}, {"height", "10"}, {"framecount", "100"}, {"rowcount", "10"}}, 100},
        {"cells past the largest int", {{"x", "2147483000"}, {"width", "1000"}, {"height", "10"}}, 0},
        {"edge below the smallest int", {{"maxx", "-2147483648"}, {"width", "10"}, {"height", "10"}}, 0},
    };
    for (const Case& c : cases) {
        SmartPtr<Image> image = new Image(*node(c.keys), data.get());
        EXPECT_EQ(image->frames.count, c.frames) << c.name;
    }
    int frames = 1;
    int columns = 1;
    // 65536 * 65536 is 2^32, which would wrap to 0 in 32 bits; the frame count stops at the
    // largest int instead, and the columns stay as read.
    readGridCounts(*node({{"columncount", "65536"}, {"rowcount", "65536"}}), frames, columns);
    EXPECT_EQ(frames, 2147483647);
    EXPECT_EQ(columns, 65536);
}

TEST(ImageData, NestedAccessLocksOnceAndUnlocksOnce)
{
    SmartPtr<MemoryData> data = new MemoryData(2, 2);
    ASSERT_TRUE(data->beginAccess(true));
    ASSERT_TRUE(data->beginAccess(false));
    EXPECT_EQ(data->locks, 1);
    EXPECT_TRUE(data->firstLockReadOnly); // the first access's mode stays
    // This ends only the inner access. The outer one still needs the pixels, and a real unlock
    // would clear bits under it.
    data->endAccess();
    EXPECT_EQ(data->unlocks, 0);
    data->endAccess();
    EXPECT_EQ(data->unlocks, 1);
    data->endAccess(); // unbalanced: nothing
    EXPECT_EQ(data->unlocks, 1);
    data->failLocks = true;
    EXPECT_FALSE(data->beginAccess(false));
    // A failed lock must not be counted, or the next access would pass for a nested one and skip
    // the real lock.
    EXPECT_EQ(data->lockCount, 0);
}
