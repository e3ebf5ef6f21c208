#pragma once
// A font resource: a bitmap-font description file whose "font" node gives the
// glyphs and whose "layers" name the layer pictures (and their masks), loaded
// as image resources of their own. A layer that fails marks the font with its
// error but the layers that loaded stay usable. Its section holds it; labels
// hold the FontBitmap.
#include "framework/core/SmartPtr.h"
#include "framework/resources/ResourceObject.h"

namespace QZ2 {

class FontBitmap;

class ResourceFont : public ResourceObject {
    QZ2_OBJECT(types::ResourceFont)
public:
    explicit ResourceFont(const PropertyNode* node);
    ~ResourceFont() override;

    void load() override;
    BaseObject* getData() override;
    void unload() override;
    bool isSameResource(const ResourceObject* other) const override;
    void describe(std::string& out) const override;

    SmartPtr<FontBitmap> font;
};

} // namespace QZ2
