#pragma once
// A font resource: a bitmap-font description file whose "font" node gives the
// glyphs and whose "layers" name the layer pictures (and their masks), loaded
// as image resources of their own. A layer that fails marks the font with its
// error but the layers that loaded stay usable. Its section holds it; labels
// hold the FontBitmap.
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/core/SmartPtr.h"
#include "framework/render/Image.h"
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

    // Layer pictures by their files, shared by the fonts that name the same ones
    // (the colour variants of one face, one face declared in several sections).
    using SharedPictures = std::unordered_map<std::string, SmartPtr<Image>>;
    // Each layer whose files are in `shared` draws from that picture (its own copy
    // goes when nothing else holds it); the others are added. Main thread, with
    // the loader kept out: image counts are plain integers.
    void shareLayerPictures(SharedPictures& shared);

    SmartPtr<FontBitmap> font;
    // The picture and mask files of each layer of `font`, in its order.
    std::vector<std::string> layerFiles;

private:
    // A layer picture over the device texture another font made from `files`
    // (see Renderer::shareTexture), or null: then the files are decoded.
    [[nodiscard]] SmartPtr<Image> sharedLayerPicture(const std::string& files) const;
    // Offers a layer picture just made from `files` to the fonts that load next.
    void offerLayerPicture(const std::string& files, const Image* image) const;
};

} // namespace QZ2
