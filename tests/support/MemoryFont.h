#pragma once
// Bitmap fonts built in memory for the tests: a description node builder (the
// "font" node of a description file, with its "chars" and "kerning" items), and
// ready fonts whose characters all have one width, so that text sizes can be
// computed by hand.
#include <map>
#include <string>

#include "framework/core/PropertyNode.h"
#include "framework/core/SmartPtr.h"
#include "framework/render/FontBitmap.h"

namespace QZ2 {
class Image;
class Renderer;
} // namespace QZ2

namespace kv::test {

using FontKeys = std::map<std::string, std::string>;

// A node of that name holding one untyped value per key.
QZ2::PropertyNode* propertyNodeOf(const std::string& name, const FontKeys& keys);

// A "font" node: its own keys, then "chars" and "kerning" items.
class FontDescription {
public:
    explicit FontDescription(const FontKeys& keys = {});

    FontDescription& glyph(const FontKeys& keys);
    FontDescription& kerning(const std::string& chars, const std::string& width);
    [[nodiscard]] QZ2::SmartPtr<QZ2::FontBitmap> build() const;

    QZ2::SmartPtr<QZ2::PropertyNode> node;

private:
    QZ2::PropertyVector& vector(const std::string& name);
};

// A glyph of the given code, advance and bearing, size x size pixels at the
// grid's origin.
FontKeys glyphKeys(int code, float advance, float bx = 0, float by = 0, float size = 6);

QZ2::SmartPtr<QZ2::FontLayer> fontLayerOf(float padding, int colour, QZ2::Image* image = nullptr);

// Every printable ASCII character (and the space) `advance` pixels wide and
// `height` high, no padding, no layers; U+2026 too when `withEllipsis`.
// A run of n characters measures n * advance.
QZ2::SmartPtr<QZ2::FontBitmap> monospaceFont(float advance, float height, bool withEllipsis);

// Adds a layer that draws every glyph as a solid block in the text colour (an
// alpha-only picture, so the label's colours tint it). Needs the renderer's
// device; false when the picture could not be made.
bool addSolidLayer(QZ2::FontBitmap& font, QZ2::Renderer& renderer, int colour);

} // namespace kv::test
