#include "framework/resources/Mask.h"

#include <cstring>

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/files/FileArchive.h"
#include "framework/render/ImageData.h"
#include "framework/render/ImageFrame.h"
#include "framework/resources/ImageLoader.h"
#include "framework/files/ReadFile.h"

namespace QZ2 {

namespace {

const CreatorRegistration registration("Mask", &createFromNode<Mask>);

} // namespace

Mask::Mask(const PropertyNode* node) : ResourceObject(node)
{
    if (!node)
        return;
    const struct {
        const char* key;
        int kind;
    } keys[] = {{"alphamask", kMaskAlpha}, {"bitmask", kMaskBits}, {"colorlut", kMaskColourTable}};
    for (const auto& key : keys) {
        if (node->hasProperty(key.key)) {
            maskKind = key.kind;
            fileName = node->getString(key.key);
        }
    }
}

Mask::Mask(const std::string& file) : ResourceObject(file) {}

Mask::Mask(ImageFrame* frame, int maskThreshold) : threshold(maskThreshold)
{
    if (!frame || !frame->imageData)
        return;
    data = std::make_unique<MaskData>(frame->width * frame->height);
    data->width = frame->width;
    data->height = frame->height;
    data->bitsPerPixel = 8;
    ImageData* texture = frame->imageData;
    if (!texture->beginAccess(false))
        return;
    const auto* bits = static_cast<const uint8_t*>(texture->getBits());
    const int columns = std::min(frame->width, texture->textureWidth - frame->x);
    const int rows = std::min(frame->height, texture->textureHeight - frame->y);
    for (int y = 0; y < rows; ++y) {
        const uint8_t* row = bits + static_cast<ptrdiff_t>(frame->y + y) * texture->pitch;
        for (int x = 0; x < columns; ++x) {
            uint32_t texel = 0;
            std::memcpy(&texel, row + static_cast<ptrdiff_t>(frame->x + x) * 4, 4);
            data->data[static_cast<size_t>(y) * static_cast<size_t>(frame->width) + static_cast<size_t>(x)] =
                static_cast<uint8_t>(texel >> 24);
        }
    }
    texture->endAccess();
    convertToBitMask();
    setLoaded();
}

Mask::~Mask() = default;

void Mask::convertToBitMask()
{
    if (data && data->convertToBits(threshold))
        maskKind = kMaskBits;
}

void Mask::load()
{
    if (fileName.empty())
        setError(kErrorEmptyFileName);
    else if (!fileExistsOnDisk(fileName))
        setError(kErrorFileNotFound);
    if (errorCode == kErrorNone) {
        if (FileArchive::instance && globalFileMode != FILEMODE_FILE) {
            MemoryBuffer_t<unsigned char> buffer;
            if (readFile(storageMode, fileName, buffer))
                data = ImageLoaderPNG::loadMaskFromMemory(buffer.data(), static_cast<size_t>(buffer.size()), maskKind);
        } else {
            data = ImageLoaderPNG::loadMaskFromFile(fileName, maskKind);
        }
        if (!data)
            setError(kErrorUnspecified);
    }
    setLoaded();
}

void Mask::unload()
{
    resetLoadState();
    data.reset();
}

void Mask::describe(std::string& out) const
{
    std::string prefix;
    prefix += " Mask";
    describeWithPrefix(out, prefix);
}

} // namespace QZ2
