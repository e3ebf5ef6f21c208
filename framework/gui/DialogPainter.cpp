/*
 * Paints the nine-part frame of a dialog and works out which sizes its parts can fill. fitWidth
 * and fitHeight round a wanted size up so that whole edge tiles fit between the corners. paint
 * then works back to front: cleared target, optional background, centre, edges, corners. That
 * order matters, because tiles may run past their span and are then covered by the corners or cut
 * by the clip stack. The border offsets move only the centre; the edges and corners are placed by
 * their own picture sizes.
 */
#include "framework/gui/DialogPainter.h"

#include <algorithm>
#include <cmath>

#include "framework/core/ObjectFactory.h"
#include "framework/core/PolygonF.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/render/Graphics.h"
#include "framework/render/ImageData.h"
#include "framework/render/Renderer.h"
#include "framework/render/iRenderTarget.h"

namespace QZ2 {

namespace {

const CreatorRegistration registration("DialogPainter", &createFromNode<DialogPainter>);

constexpr int kBlendCopy = 3;
constexpr int kBlendBuffer = 5;

// The smallest fixed + n * tile (n whole) that reaches `wanted`, or the larger of
// fixed and wanted without a tile.
float fitToTiles(float fixed, float tile, float wanted)
{
    if (tile <= 0.0f)
        return std::max(fixed, wanted);
    const float rest = wanted - fixed;
    // A wanted size that the fixed part already covers takes no tile. With fixed 20 and tile 16,
    // wanted 100 leaves 80 and takes 5 tiles, giving 100; wanted 101 leaves 81, takes 6 tiles and
    // gives 116.
    const float n = rest <= 0.0f ? 0.0f : std::ceil(rest / tile);
    // The outer max keeps float rounding from answering slightly less than was asked for.
    return std::max(fixed + n * tile, wanted);
}

void drawFrameAt(Graphics& graphics, ImageFrame* frame, float x, float y)
{
    if (!frame)
        return;
    graphics.setImageFrame(frame);
    graphics.drawImageOffset(x, y);
}

} // namespace

DialogPainter::DialogPainter(const PropertyNode* node) : AbstractPainter(node)
{
    if (!node)
        return;
    if (node->hasProperty("centercolor"))
        centreColour = node->getValue("centercolor")->getInt();
    if (node->hasProperty("centeralpha"))
        centreAlpha = node->getValue("centeralpha")->getInt();
    if (node->hasProperty("clearcolor"))
        clearColour = node->getValue("clearcolor")->getInt();
    // One of the four keys is enough to create the offsets, and from then on all four insets of
    // the centre come from them instead of the edge pictures.
    if (node->hasProperty("offsetleft") || node->hasProperty("offsetright") || node->hasProperty("offsettop") ||
        node->hasProperty("offsetbottom"))
        borderOffsets = std::make_unique<BorderOffsets>(readBorderOffsets(*node));
}

DialogPainter::~DialogPainter() = default;

void DialogPainter::setBackground(Image* image)
{
    background = image;
}

float DialogPainter::fitWidth(float wanted)
{
    // The upper and lower corners on one side may differ in width, so the wider one counts for
    // that side.
    float fixed = std::max(partWidth(TopLeft), partWidth(BottomLeft)) +
                  std::max(partWidth(TopRight), partWidth(BottomRight));
    // A frame whose corners have no width is measured by its side edges instead.
    if (fixed == 0.0f)
        fixed = partWidth(Left) + partWidth(Right);
    // The wider of the two horizontal edges sets the step; when both have no width, the centre
    // picture does.
    float tile = std::max(partWidth(Top), partWidth(Bottom));
    if (tile == 0.0f)
        tile = partWidth(Centre);
    return fitToTiles(fixed, tile, wanted);
}

float DialogPainter::fitHeight(float wanted)
{
    float fixed = std::max(partHeight(TopLeft), partHeight(TopRight)) +
                  std::max(partHeight(BottomLeft), partHeight(BottomRight));
    if (fixed == 0.0f)
        fixed = partHeight(Top) + partHeight(Bottom);
    float tile = std::max(partHeight(Left), partHeight(Right));
    if (tile == 0.0f)
        tile = partHeight(Centre);
    return fitToTiles(fixed, tile, wanted);
}

void DialogPainter::tileFrame(Graphics& graphics, ImageFrame* frame, float x, float y, float width, float height)
{
    // A frame without width or height would keep the loops below from advancing, so they would not
    // end.
    if (!frame || frame->width <= 0 || frame->height <= 0)
        return;
    graphics.setImageFrame(frame);
    for (float yy = y; yy < y + height; yy += float(frame->height))
        for (float xx = x; xx < x + width; xx += float(frame->width))
            graphics.drawImageOffset(xx, yy);
}

void DialogPainter::paint(Graphics& graphics, float x, float y, float width, float height)
{
    float w = width;
    float h = height;
    // If either side is missing, both are replaced by the size of the target's picture, so a valid
    // width passed with a zero height is dropped too.
    if (w <= 0.0f || h <= 0.0f) {
        w = h = 0.0f;
        if (graphics.target)
            if (const ImageData* data = graphics.target->getImageData()) {
                w = float(data->width);
                h = float(data->height);
            }
    }
    const Renderer* renderer = Renderer::instance;
    const float screenW = renderer ? float(renderer->width) : w;
    const float screenH = renderer ? float(renderer->height) : h;

    // The background covers the screen and not just the dialog, so setting one widens the clip to
    // the screen size. This outer clip stays in place until the end of the method.
    graphics.pushClip(PolygonF(background ? RectF{0, 0, screenW, screenH} : RectF{0, 0, w, h}));
    // The clear takes its colour and alpha from the context. They are put back to white and 255
    // afterwards so that the pictures are not drawn with the clear settings.
    graphics.setAlpha(0);
    graphics.setColor(uint32_t(clearColour));
    graphics.clear();
    graphics.setColor(0xFFFFFF);
    graphics.setAlpha(255);
    graphics.setBlendMode(kBlendCopy);

    if (background && background->getFirstFrame()) {
        graphics.setImageFrame(background->getFirstFrame());
        graphics.setBounds(0, 0, screenW, screenH);
        graphics.drawImage();
    }

    const float left = borderOffsets ? float(borderOffsets->left) : partWidth(Left);
    const float top = borderOffsets ? float(borderOffsets->top) : partHeight(Top);
    const float right = borderOffsets ? float(borderOffsets->right) : partWidth(Right);
    const float bottom = borderOffsets ? float(borderOffsets->bottom) : partHeight(Bottom);
    const float innerW = w - (right + left);
    const float innerH = h - (bottom + top);

    if (ImageFrame* centre = getFrame(Centre)) {
        graphics.setAlpha(255);
        // tileFrame does not cut its last row and column, so this clip does: an inner width of 100
        // with a 32 wide tile draws 4 columns, 128 pixels, of which 28 are cut.
        graphics.pushClip(PolygonF(RectF{x + left, y + top, innerW, innerH}));
        tileFrame(graphics, centre, x + left, y + top, innerW, innerH);
        graphics.popClip();
    } else {
        graphics.setAlpha(centreAlpha);
        graphics.setColor(uint32_t(centreColour));
        graphics.fillRect(x + left, y + top, innerW, innerH);
    }

    graphics.setAlpha(255);
    graphics.setColor(0xFFFFFF);
    graphics.setBlendMode(kBlendBuffer);

    // The edges span the gap between the corners. With 10 wide corners, a 16 wide tile and a width
    // of 90, the gap is 70 and takes 5 tiles; the 10 pixels too many lie under the right corner.
    tileFrame(graphics, getFrame(Top), x + partWidth(TopLeft), y, w - (partWidth(TopRight) + partWidth(TopLeft)),
              partHeight(Top));
    tileFrame(graphics, getFrame(Bottom), x + partWidth(BottomLeft), y + h - partHeight(Bottom),
              w - (partWidth(BottomRight) + partWidth(BottomLeft)), partHeight(Bottom));
    tileFrame(graphics, getFrame(Left), x, y + partHeight(TopLeft), partWidth(Left),
              h - (partHeight(BottomLeft) + partHeight(TopLeft)));
    tileFrame(graphics, getFrame(Right), x + w - partWidth(Right), y + partHeight(TopRight), partWidth(Right),
              h - (partHeight(BottomRight) + partHeight(TopRight)));

    // The corners come last to cover the ends of the edge tiles. Those on the right and at the
    // bottom are placed back from the far side by their own size.
    drawFrameAt(graphics, getFrame(TopLeft), x, y);
    drawFrameAt(graphics, getFrame(TopRight), x + w - partWidth(TopRight), y);
    drawFrameAt(graphics, getFrame(BottomLeft), x, y + h - partHeight(BottomLeft));
    drawFrameAt(graphics, getFrame(BottomRight), x + w - partWidth(BottomRight), y + h - partHeight(BottomRight));

    // The contexts dialogs paint through are discarded after one pass, but a
    // caller's own context should get its clip stack back as it was.
    graphics.popClip();
    changed = false;
}

} // namespace QZ2
