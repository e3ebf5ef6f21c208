#include "framework/resources/ResourceFont.h"

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "framework/files/Files.h"
#include "framework/render/FontBitmap.h"
#include "framework/render/Image.h"
#include "framework/render/ImageData.h"
#include "framework/render/Renderer.h"
#include "framework/files/PropertyStore.h"
#include "framework/resources/ResourceImage.h"

namespace QZ2 {

namespace {

const CreatorRegistration registration("Font", &createFromNode<ResourceFont>);

// Colour variants of a face name the same layer pictures and load one after the
// other: the second draws from the first one's device texture instead of decoding
// the files again. Only the texture is shared here (its counts are atomic), each
// font keeping image objects of its own, since a font may load on the loader
// thread while the main thread holds another; shareLayerPictures later merges
// the image objects too.
std::string sharingKey(const std::string& files, int storageMode)
{
    return "font layer " + std::to_string(storageMode) + '\n' + files;
}

} // namespace

SmartPtr<Image> ResourceFont::sharedLayerPicture(const std::string& files) const
{
    Renderer* renderer = Renderer::instance;
    ImageData* data = renderer ? renderer->shareTexture(sharingKey(files, storageMode)) : nullptr;
    if (!data)
        return nullptr;
    // The files' single whole-picture frame, as a layer's image resource makes it.
    return SmartPtr<Image>(new Image(data, 1, 1));
}

void ResourceFont::offerLayerPicture(const std::string& files, const Image* image) const
{
    const ImageFrame* frame = image ? image->getFirstFrame() : nullptr;
    if (Renderer::instance && frame && frame->imageData && image->frames.count == 1)
        Renderer::instance->offerTexture(sharingKey(files, storageMode), *frame->imageData);
}

ResourceFont::ResourceFont(const PropertyNode* node) : ResourceObject(node) {}

ResourceFont::~ResourceFont() = default;

void ResourceFont::load()
{
    loaded.store(false, std::memory_order_release);
    SmartPtr<PropertyStore> store = new PropertyStore(fileName);
    store->setMode(storageMode);
    if (!store->loadAll()) {
        setError(kErrorSubResource);
        setLoaded();
        return;
    }
    const PropertyNode& description = *store->getNode("font");
    font = new FontBitmap(description);
    layerFiles.clear();
    const std::string folder = getFolderPart(fileName);
    for (const auto& item : description.getVector("layers")->items()) {
        const PropertyNode& layer = *item->nodeOrEmpty();
        const std::string picture = layer.hasProperty("image") ? folder + "/" + layer.getString("image") : "";
        const std::string mask = layer.hasProperty("mask") ? folder + "/" + layer.getString("mask") : "";
        const std::string files = picture + '\n' + mask;
        SmartPtr<Image> picked = sharedLayerPicture(files);
        if (!picked) {
            SmartPtr<ResourceImage> image = new ResourceImage(picture, mask, 1);
            image->storageMode = storageMode;
            image->load();
            if (image->errorCode != kErrorNone) {
                setError(image->errorCode);
                continue;
            }
            picked = image->getFirstImage();
            offerLayerPicture(files, picked.get());
        }
        auto* fontLayer = new FontLayer();
        fontLayer->padding = layer.getValue("padding")->getFloat();
        fontLayer->colour = layer.getValue("color")->getInt();
        fontLayer->image = picked;
        font->addLayer(fontLayer);
        layerFiles.push_back(files);
    }
    setLoaded();
}

BaseObject* ResourceFont::getData()
{
    return font.get();
}

void ResourceFont::unload()
{
    resetLoadState();
    font.reset();
    layerFiles.clear();
}

void ResourceFont::shareLayerPictures(SharedPictures& shared)
{
    if (!font || layerFiles.size() != size_t(font->layers.count))
        return;
    for (size_t i = 0; i < layerFiles.size(); ++i) {
        FontLayer& layer = *font->layers[int(i)];
        if (!layer.image)
            continue;
        const auto [found, added] = shared.try_emplace(layerFiles[i], layer.image);
        if (!added)
            layer.image = found->second;
    }
}

bool ResourceFont::isSameResource(const ResourceObject* other) const
{
    return other && other->isKindOf(types::ResourceFont) && !fileName.empty() && fileName == other->fileName;
}

void ResourceFont::describe(std::string& out) const
{
    std::string prefix;
    prefix += std::string("Object: ") + (font ? "not 0" : "NULL") + "; ";
    describeWithPrefix(out, prefix);
}

} // namespace QZ2
