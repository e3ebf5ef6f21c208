/*
 * Fills a mask's pixels in one of two ways. The node and file constructors just record a file and
 * a kind; load() then decodes the PNG, from the archive or from disk, and unload() drops the
 * pixels again. The frame constructor needs no load(): it copies the alpha of a texture, packs it
 * into bits and marks the mask loaded itself.
 */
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
    // With none of these keys the kind stays alpha and the file name is what the base constructor
    // left.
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
    // A negative size runs the frame the other way from its edge (a mirrored
    // frame): mask column c shows texture column x - 1 - c, as the drawing does.
    const int width = frame->width < 0 ? -frame->width : frame->width;
    const int height = frame->height < 0 ? -frame->height : frame->height;
    const int stepX = frame->width < 0 ? -1 : 1;
    const int stepY = frame->height < 0 ? -1 : 1;
    // For x = 10 and width = -4 the start is 9, and columns 0 to 3 read 9, 8, 7, 6. The 64-bit sum
    // cannot overflow at the ends of the int range.
    const int64_t firstX = frame->width < 0 ? int64_t{frame->x} - 1 : frame->x;
    const int64_t firstY = frame->height < 0 ? int64_t{frame->y} - 1 : frame->y;
    // Multiplied in 64 bits and checked before the cast to int below, since two int sizes can
    // overflow an int.
    const int64_t pixels = int64_t{width} * height;
    if (pixels > kMaxMaskPixels)
        return;
    data = std::make_unique<MaskData>(static_cast<int>(pixels));
    data->width = width;
    data->height = height;
    data->bitsPerPixel = 8;
    ImageData* texture = frame->imageData;
    // Read only: the picture stays as it is, and neither needs uploading again nor
    // keeps a copy of its pixels here once the driver holds them.
    if (!texture->beginAccess(true))
        return;
    // Pixels outside the texture stay 0.
    const auto* bits = static_cast<const uint8_t*>(texture->getBits());
    for (int y = 0; y < height; ++y) {
        const int64_t ty = firstY + int64_t{stepY} * y;
        if (ty < 0 || ty >= texture->textureHeight)
            continue;
        const uint8_t* row = bits + static_cast<ptrdiff_t>(ty) * texture->pitch;
        for (int x = 0; x < width; ++x) {
            const int64_t tx = firstX + int64_t{stepX} * x;
            if (tx < 0 || tx >= texture->textureWidth)
                continue;
            uint32_t texel = 0;
            // Alpha is the top byte of the 32-bit texel: 0x80FF0000 gives 0x80. Copying the bytes
            // avoids an unaligned read.
            std::memcpy(&texel, row + static_cast<ptrdiff_t>(tx) * 4, 4);
            data->data[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                static_cast<uint8_t>(texel >> 24);
        }
    }
    texture->endAccess();
    // Must follow the whole copy, because packing replaces the byte map that the loop writes into.
    convertToBitMask();
    setLoaded();
}

Mask::~Mask() = default;

void Mask::convertToBitMask()
{
    // The kind changes only when the data really was converted, so the two stay in step.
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
    // Runs after a failure too, so being loaded does not mean there is data; errorCode tells.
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
