/*
 * Builds font descriptions as property trees in memory and makes FontBitmap objects from them,
 * with no description file. Glyph and kerning calls append items to lists under one root node,
 * which build() hands to the font; monospaceFont takes that path for a whole character range.
 * addSolidLayer then gives a finished font something to draw.
 */
#include "tests/support/MemoryFont.h"

#include <algorithm>

#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "framework/render/Image.h"
#include "framework/render/ImageData.h"
#include "framework/render/Renderer.h"

namespace kv::test {

using namespace QZ2;

PropertyNode* propertyNodeOf(const std::string& name, const FontKeys& keys)
{
    auto* node = new PropertyNode(name, "");
    for (const auto& [key, text] : keys)
        node->add(new PropertyValue(key, "", text));
    return node;
}

FontDescription::FontDescription(const FontKeys& keys) : node(propertyNodeOf("font", keys)) {}

FontDescription& FontDescription::glyph(const FontKeys& keys)
{
    vector("chars").add(propertyNodeOf("", keys));
    return *this;
}

FontDescription& FontDescription::kerning(const std::string& chars, const std::string& width)
{
    vector("kerning").add(propertyNodeOf("", {{"chars", chars}, {"width", width}}));
    return *this;
}

SmartPtr<FontBitmap> FontDescription::build() const
{
    return new FontBitmap(*node);
}

PropertyVector& FontDescription::vector(const std::string& name)
{
    // The list is made on first use and later calls append to it, so a font without kerning pairs
    // has no "kerning" node at all.
    if (!node->getProperty(name))
        node->add(new PropertyVector(name));
    return *node->getVector(name);
}

FontKeys glyphKeys(int code, float advance, float bx, float by, float size)
{
    // Every value travels as text: a float 6 becomes "6.000000", while the code stays a plain
    // integer.
    return {{"c", std::to_string(code)},        {"sw", std::to_string(size)}, {"sh", std::to_string(size)},
            {"width", std::to_string(advance)}, {"bx", std::to_string(bx)},   {"by", std::to_string(by)}};
}

SmartPtr<FontLayer> fontLayerOf(float padding, int colour, Image* image)
{
    SmartPtr<FontLayer> layer = new FontLayer();
    layer->padding = padding;
    layer->colour = colour;
    layer->image = image;
    return layer;
}

SmartPtr<FontBitmap> monospaceFont(float advance, float height, bool withEllipsis)
{
    FontDescription description({{"spacewidth", std::to_string(advance)}});
    auto cell = [&](int code) {
        FontKeys keys = glyphKeys(code, advance, 0, 0, advance);
        // glyphKeys gave both sides the advance; only the height is replaced here.
        keys["sh"] = std::to_string(height);
        description.glyph(keys);
    };
    // Covers 0x21 to 0x7E. The space, 0x20, gets its width from "spacewidth" instead of a glyph.
    for (int code = 0x21; code < 0x7F; ++code)
        cell(code);
    if (withEllipsis)
        cell(0x2026);
    return description.build();
}

bool addSolidLayer(FontBitmap& font, Renderer& renderer, int colour)
{
    constexpr int kSide = 32;
    SmartPtr<ImageData> data = renderer.createTexture(kSide, kSide);
    if (!data || !data->beginAccess(false))
        return false;
    auto* bits = static_cast<uint8_t*>(data->getBits());
    // Rows are stepped by the pitch in bytes, which may exceed the 128 bytes that 32 pixels fill.
    for (int y = 0; y < kSide; ++y)
        std::fill_n(reinterpret_cast<uint32_t*>(bits + y * data->pitch), kSide, 0xFFFFFFFFu);
    data->endAccess();
    data->alphaOnly = true;
    font.addLayer(fontLayerOf(0, colour, new Image(data.get(), 1, 1)).get());
    return true;
}

} // namespace kv::test
