#pragma once
// What sprites draw: an ordered list of frames with a column count (the frame
// grid). Images come from image resources (one texture cut into a grid, one
// texture per frame, or an element of a sprite sheet) and from the renderer
// (blank textures and render targets).
//
// Ownership: reference counted; the image holds its frames. Built on the loader
// thread or the main thread; drawn on the main thread.
#include <cstdint>

#include "framework/core/BaseObject.h"
#include "framework/core/QZVector.h"
#include "framework/core/SmartPtr.h"
#include "framework/core/TypeRecords.h"
#include "framework/render/ImageFrame.h"

namespace QZ2 {

class Graphics;
class PropertyNode;

// The frame rectangle of a sprite-sheet element: "x", "y", "width", "height",
// then "minx"/"miny" and "maxx"/"maxy" as edges whatever the size's sign.
// An edge beyond the reach of a frame's corner gives an empty rectangle.
FrameRect readFrameRect(const PropertyNode& node);
// The grid keys "columncount", "framecount" and "rowcount" over the counts'
// defaults; products beyond an int are held at its limits.
void readGridCounts(const PropertyNode& node, int& frameCount, int& columnCount);
// Rows of a grid: frameCount / columnCount rounded up; 0 without columns.
int64_t gridRows(int64_t frameCount, int64_t columnCount);
// Whether the grid has frames and gives each of them at least one pixel of
// `rect` each way (so declared counts cannot outnumber the picture's pixels).
bool gridFits(const FrameRect& rect, int64_t frameCount, int64_t columnCount);

class Image : public BaseObject {
    QZ2_OBJECT(types::Image)
public:
    // The whole picture cut into a grid; no frames without image data.
    Image(ImageData* imageData, int columnCount, int frameCount);
    // One whole-picture frame per image data, in order.
    Image(int columnCount, const QZVector<SmartPtr<ImageData>>& imageData);
    // A sprite-sheet element: the grid keys and the rectangle keys of `node`.
    Image(const PropertyNode& node, ImageData* imageData);

    // The first frame (not an extra reference), or null.
    [[nodiscard]] ImageFrame* getFirstFrame() const;
    // A new drawing context over the first frame's render-target texture, or over
    // the screen when the image is not a render target. Defined with the
    // drawing context (framework/render); the caller owns the result.
    [[nodiscard]] Graphics* createGraphics() const;

    // Appends `frameCount` frames of rect's grid; none when the grid does not fit.
    void addGridFrames(const FrameRect& rect, ImageData* imageData, int frameCount, int columnCount);

    int columnCount = 1;
    QZVector<SmartPtr<ImageFrame>> frames;
};

} // namespace QZ2
