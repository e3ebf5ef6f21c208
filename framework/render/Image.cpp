/*
 * Cuts a picture into a grid of equal frames, with the counts and the rectangle given directly or
 * read from a property node. The node constructor reads the counts, then the rectangle, and hands
 * both to addGridFrames, which asks gridFits before it divides or allocates. Sums and products
 * that could pass an int are done in 64 bits and then clamped or rejected.
 */
#include "framework/render/Image.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "framework/core/PropertyNode.h"
#include "framework/core/StringUtils.h"

namespace QZ2 {

namespace {

// A missing key leaves `out` untouched, which is how the callers' defaults survive.
bool readInt(const PropertyNode& node, const char* key, int& out)
{
    if (!node.hasProperty(key))
        return false;
    out = parseInt(node.getString(key));
    return true;
}

bool fitsInt(int64_t value) { return value >= INT_MIN && value <= INT_MAX; }

int clampToInt(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX)); }

} // namespace

// Adding columnCount - 1 rounds up: 10 frames in 4 columns give 13 / 4 = 3 rows.
int64_t gridRows(int64_t frameCount, int64_t columnCount)
{
    return columnCount > 0 ? (frameCount + columnCount - 1) / columnCount : 0;
}

void readGridCounts(const PropertyNode& node, int& frameCount, int& columnCount)
{
    int value = 0;
    // Columns alone mean a single row, so the frame count follows until a later key changes it.
    if (readInt(node, "columncount", value)) {
        columnCount = value;
        frameCount = value;
    }
    if (readInt(node, "framecount", value)) {
        frameCount = value;
        // A row count of 0 or less gives no grid; the columns stay.
        if (readInt(node, "rowcount", value) && value > 0)
            columnCount = clampToInt(gridRows(frameCount, value));
    } else if (readInt(node, "rowcount", value)) {
        // Without a frame count the grid is full: 4 columns and 3 rows give 12 frames.
        frameCount = clampToInt(int64_t{value} * columnCount);
    }
}

bool gridFits(const FrameRect& rect, int64_t frameCount, int64_t columnCount)
{
    if (frameCount <= 0 || columnCount <= 0)
        return false;
    const int64_t rows = gridRows(frameCount, columnCount);
    // Sizes may be negative; widening first keeps abs from overflowing on INT_MIN.
    const int64_t width = std::abs(int64_t{rect.width});
    const int64_t height = std::abs(int64_t{rect.height});
    // The far cell's corner stays a number the frame can hold.
    return columnCount <= width && rows <= height && fitsInt(int64_t{rect.x} + rect.width) &&
           fitsInt(int64_t{rect.y} + rect.height);
}

FrameRect readFrameRect(const PropertyNode& node)
{
    FrameRect r;
    readInt(node, "x", r.x);
    readInt(node, "y", r.y);
    readInt(node, "width", r.width);
    readInt(node, "height", r.height);
    int64_t x = r.x;
    int64_t y = r.y;
    int edge = 0;
    // A negative width reaches left from x, so minx 10 with width -20 puts x at 30. The max keys
    // come later and win over the min keys.
    if (readInt(node, "minx", edge))
        x = int64_t{edge} + (r.width < 0 ? -int64_t{r.width} : 0);
    if (readInt(node, "miny", edge))
        y = int64_t{edge} + (r.height < 0 ? -int64_t{r.height} : 0);
    if (readInt(node, "maxx", edge))
        x = r.width >= 0 ? int64_t{edge} - r.width : edge;
    if (readInt(node, "maxy", edge))
        y = r.height >= 0 ? int64_t{edge} - r.height : edge;
    // An edge the frame's corner cannot reach leaves no frame.
    if (!fitsInt(x) || !fitsInt(y))
        return {};
    r.x = static_cast<int>(x);
    r.y = static_cast<int>(y);
    return r;
}

Image::Image(ImageData* imageData, int columnCount_, int frameCount) : columnCount(columnCount_)
{
    if (imageData)
        addGridFrames({0, 0, imageData->width, imageData->height}, imageData, frameCount, columnCount_);
}

Image::Image(int columnCount_, const QZVector<SmartPtr<ImageData>>& imageData) : columnCount(columnCount_)
{
    for (const SmartPtr<ImageData>& data : imageData)
        frames.pushBack(SmartPtr<ImageFrame>(new ImageFrame(data.get())));
}

Image::Image(const PropertyNode& node, ImageData* imageData)
{
    int frameCount = 1;
    readGridCounts(node, frameCount, columnCount);
    addGridFrames(readFrameRect(node), imageData, frameCount, columnCount);
}

ImageFrame* Image::getFirstFrame() const
{
    return frames.count > 0 ? frames.items[0].get() : nullptr;
}

void Image::addGridFrames(const FrameRect& rect, ImageData* imageData, int frameCount, int columns)
{
    // A grid without columns or rows, or with more than the rectangle has pixels, has no frames.
    if (!gridFits(rect, frameCount, columns))
        return;
    // Division drops the remainder: 100 pixels in 3 columns give 33 each, and the last pixel
    // column is in no frame. gridFits has ruled out zero divisors.
    const int frameWidth = rect.width / columns;
    const int frameHeight = rect.height / static_cast<int>(gridRows(frameCount, columns));
    for (int i = 0; i < frameCount; ++i) {
        // Frames run left to right, then down: with 4 columns, frame 5 is column 1, row 1.
        const FrameRect cell{rect.x + (i % columns) * frameWidth, rect.y + (i / columns) * frameHeight, frameWidth,
                             frameHeight};
        frames.pushBack(SmartPtr<ImageFrame>(new ImageFrame(imageData, cell)));
    }
}

} // namespace QZ2
