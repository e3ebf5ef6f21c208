// Drawing of bitmap fonts: one textured quad per glyph through the drawing
// context, layer by layer from the last to the first.
#include "framework/core/PolygonF.h"
#include "framework/render/FontBitmap.h"
#include "framework/render/Graphics.h"
#include "framework/resources/Image.h"
#include "framework/resources/ImageData.h"
#include "framework/resources/ImageFrame.h"

namespace QZ2 {

FontLayer::FontLayer() = default;

FontLayer::FontLayer(float layerPadding, int layerColour, Image* layerImage)
    : padding(layerPadding), colour(layerColour), image(layerImage)
{
}

// Defined here, where Image is a complete type; the class's header only forward-declares it, and
// the image member releases its reference on destruction.
FontLayer::~FontLayer() = default;

// The last layer alone decides. An alpha-only picture takes its colour from draw and so has none
// of its own; a layer without a frame or pixel data counts as coloured, a font without layers does
// not.
bool FontBitmap::hasOwnColours()
{
    if (layers.count == 0)
        return false;
    const FontLayer* top = layers.items[layers.count - 1];
    ImageFrame* frame = top->image ? top->image->getFirstFrame() : nullptr;
    return !frame || !frame->imageData || !frame->imageData->alphaOnly;
}

PolygonF* FontBitmap::buildGlyphQuad(const Glyph& glyph, float padding, float frameWidth, float frameHeight)
{
    const float width = glyph.sw + 2 * padding;
    const float height = glyph.sh + 2 * padding;
    auto* quad = new PolygonF(RectF{0, 0, width, height});
    // The padding of all cells before this one, two per column, is added to the unpadded position.
    // Vertically, sy 40, row 1, padding 2, sh 16 and a frame 128 high give a top of 44 / 128 and a
    // bottom of 64 / 128.
    const float left = (glyph.sx + 2 * padding * static_cast<float>(glyph.cell.x)) / frameWidth;
    const float top = (glyph.sy + 2 * padding * static_cast<float>(glyph.cell.y)) / frameHeight;
    const float right = left + width / frameWidth;
    const float bottom = top + height / frameHeight;
    const float u[4] = {left, right, right, left};
    const float v[4] = {top, top, bottom, bottom};
    // The arrays follow the corner order top left, top right, bottom right, bottom left; the
    // polygon's points must come in the same order or the glyph appears twisted.
    for (int i = 0; i < quad->points.count && i < 4; ++i) {
        quad->points.items[i].u = u[i];
        quad->points.items[i].v = v[i];
    }
    quad->isRectangle = true;
    quad->isConvex = true;
    quad->isClosed = true;
    return quad;
}

void FontBitmap::draw(Graphics& graphics, const FontText& text)
{
    QZVector<FontCharPositions> positions(text.lines.count);
    std::vector<std::vector<int>> codes(static_cast<size_t>(text.lines.count));
    for (int l = 0; l < text.lines.count; ++l) {
        // Decoded once per line and used for both layout and drawing, so index i means the same
        // character in codes and positions.
        codes[static_cast<size_t>(l)] = codePointsOf(text.lines.items[l].text);
        layoutCodePoints(codes[static_cast<size_t>(l)], &positions.items[l], text.charSpacing, 0, -1);
    }
    const AnchorPoint rememberedPivot = graphics.pivot;
    // A copy of the point, because setPivotPoint changes the context's pivot at every glyph and
    // each new value must be worked out from the original one.
    const PointF pivot = graphics.pivot.point;

    for (int index = layers.count - 1; index >= 0; --index) {
        const FontLayer* layer = layers.items[index];
        ImageFrame* frame = layer->image ? layer->image->getFirstFrame() : nullptr;
        if (!frame)
            continue;
        graphics.setImageFrame(frame);
        uint32_t glyphColour = 0xFFFFFF;
        // Only an alpha-only picture is tinted: by the text's colour of the same index if there is
        // one, else by the layer's. With white, other pictures keep their own colours.
        if (frame->imageData && frame->imageData->alphaOnly)
            glyphColour = static_cast<uint32_t>(index < text.colours.count ? text.colours.items[index] : layer->colour);
        const float padding = layer->padding;
        const auto frameWidth = static_cast<float>(frame->width);
        const auto frameHeight = static_cast<float>(frame->height);

        for (int l = 0; l < text.lines.count; ++l) {
            const FontLine& line = text.lines.items[l];
            const std::vector<int>& lineCodes = codes[static_cast<size_t>(l)];
            const FontCharPositions& laid = positions.items[l];
            for (int i = 0; i < laid.count && i < static_cast<int>(lineCodes.size()); ++i) {
                const int ch = lineCodes[static_cast<size_t>(i)];
                if (isWhiteSpace(ch))
                    continue;
                // Layout placed the glyph with the font's largest padding in front. Taking off
                // this layer's padding puts the bare glyph at the same spot in each layer: with a
                // largest padding of 4 and a layer padding of 1, the quad starts at 3 and its
                // glyph at 4.
                const float px = laid.items[i].x + line.position.x - padding;
                const float py = laid.items[i].y + line.position.y - padding;
                graphics.setPivotPoint(pivot.x - px, pivot.y - py);
                const int resolved = resolveCharacter(ch);
                if (resolved != 0) {
                    // Set for each glyph, since a box drawn for an earlier character may have left
                    // the layer's colour behind.
                    graphics.setColor(glyphColour);
                    graphics.setShape(buildGlyphQuad(getGlyph(resolved), padding, frameWidth, frameHeight));
                    graphics.drawImageOffset(px, py);
                } else {
                    // The mark of a character the font cannot show.
                    graphics.setColor(static_cast<uint32_t>(layer->colour));
                    graphics.fillRect(px + 1, py + 1, defaultGlyph.advance + 2 * padding - 1,
                                      2 * padding - 1 + glyphHeight);
                }
            }
        }
    }
    graphics.setPivot(rememberedPivot);
}

} // namespace QZ2
