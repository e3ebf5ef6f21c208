#include "framework/render/Image.h"

#include <cstdlib>

#include "framework/core/PropertyNode.h"
#include "framework/core/StringUtils.h"

namespace QZ2 {

namespace {

bool readInt(const PropertyNode& node, const char* key, int& out)
{
    if (!node.hasProperty(key))
        return false;
    out = parseInt(node.getString(key));
    return true;
}

int ceilDiv(int a, int b)
{
    return b > 0 ? (a + b - 1) / b : a;
}

} // namespace

FrameRect readFrameRect(const PropertyNode& node)
{
    FrameRect r;
    readInt(node, "x", r.x);
    readInt(node, "y", r.y);
    readInt(node, "width", r.width);
    readInt(node, "height", r.height);
    int edge = 0;
    if (readInt(node, "minx", edge))
        r.x = edge + (r.width < 0 ? std::abs(r.width) : 0);
    if (readInt(node, "miny", edge))
        r.y = edge + (r.height < 0 ? std::abs(r.height) : 0);
    if (readInt(node, "maxx", edge))
        r.x = r.width >= 0 ? edge - r.width : edge;
    if (readInt(node, "maxy", edge))
        r.y = r.height >= 0 ? edge - r.height : edge;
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
    int value = 0;
    if (readInt(node, "columncount", value)) {
        columnCount = value;
        frameCount = value;
    }
    if (readInt(node, "framecount", value)) {
        frameCount = value;
        if (readInt(node, "rowcount", value) && value > 0)
            columnCount = ceilDiv(frameCount, value);
    } else if (readInt(node, "rowcount", value)) {
        frameCount = value * columnCount;
    }
    addGridFrames(readFrameRect(node), imageData, frameCount, columnCount);
}

ImageFrame* Image::getFirstFrame() const
{
    return frames.count > 0 ? frames.items[0].get() : nullptr;
}

void Image::addGridFrames(const FrameRect& rect, ImageData* imageData, int frameCount, int columns)
{
    // A grid without columns or rows has no frames (the division would fail).
    if (frameCount <= 0 || columns <= 0)
        return;
    const int frameWidth = rect.width / columns;
    const int rows = ceilDiv(frameCount, columns);
    const int frameHeight = rect.height / rows;
    for (int i = 0; i < frameCount; ++i) {
        const FrameRect cell{rect.x + (i % columns) * frameWidth, rect.y + (i / columns) * frameHeight, frameWidth,
                             frameHeight};
        frames.pushBack(SmartPtr<ImageFrame>(new ImageFrame(imageData, cell)));
    }
}

} // namespace QZ2
