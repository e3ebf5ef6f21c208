/*
 * Loads a picture, or a sheet that cuts one picture into named images, and lays an optional mask
 * file over its alpha. The constructors register the decoders and set an xml name aside as the
 * sheet. load() reads the sheet first, since that names the picture, then picks a decoder, builds
 * images from the textures it produces and lastly applies the mask. Images and decoders share the
 * textures by reference, so the decoders' references are cleared at the end. A modified texture
 * makes both load() and unload() leave the images alone.
 */
#include "framework/resources/ResourceImage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "framework/core/ObjectFactory.h"
#include "framework/core/Platform.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "framework/files/Files.h"
#include "framework/files/FileArchive.h"
#include "framework/render/Image.h"
#include "framework/render/ImageData.h"
#include "framework/render/ImageFrame.h"
#include "framework/resources/Mask.h"
#include "framework/files/PropertyStore.h"
#include "framework/files/ReadFile.h"

namespace QZ2 {

namespace {

const CreatorRegistration registration("Image", &createFromNode<ResourceImage>);

// A missing or empty value and "false" are off; any other text is on, "0" included.
bool isSet(const PropertyNode& node, const char* key)
{
    const std::string text = node.getString(key);
    return !text.empty() && text != "false";
}

// The first frame of the image that reaches past a picture of that size, or null.
// A negative size runs the other way from its corner.
const ImageFrame* frameOutside(const Image& image, int width, int height)
{
    // A frame with x = 10 and width = -4 spans 6 to 10. The sums are made in 64 bits so they
    // cannot overflow, and touching the right or bottom edge is still inside.
    for (const SmartPtr<ImageFrame>& frame : image.frames) {
        const int64_t x0 = std::min<int64_t>(frame->x, int64_t{frame->x} + frame->width);
        const int64_t x1 = std::max<int64_t>(frame->x, int64_t{frame->x} + frame->width);
        const int64_t y0 = std::min<int64_t>(frame->y, int64_t{frame->y} + frame->height);
        const int64_t y1 = std::max<int64_t>(frame->y, int64_t{frame->y} + frame->height);
        if (x0 < 0 || y0 < 0 || x1 > width || y1 > height)
            return frame.get();
    }
    return nullptr;
}

std::string describeRect(const ImageFrame& frame)
{
    return "x " + std::to_string(frame.x) + ", y " + std::to_string(frame.y) + ", width " +
           std::to_string(frame.width) + ", height " + std::to_string(frame.height);
}

} // namespace

ResourceImage::ResourceImage(const PropertyNode* node) : ResourceObject(node)
{
    if (node) {
        if (node->hasProperty("mask"))
            maskFile = node->getString("mask");
        if (node->hasProperty("padding"))
            padding = isSet(*node, "padding");
        readGridCounts(*node, frameCount, columnCount);
        if (node->hasProperty("usealphachannel"))
            useAlphaChannel = isSet(*node, "usealphachannel") ? kAlphaOn : kAlphaOff;
    }
    // Both constructors end with these two calls; moveSheetFile looks at the file name, so the
    // base must have set it by then.
    registerLoaders();
    moveSheetFile();
}

ResourceImage::ResourceImage(const std::string& file, const std::string& maskFileName, int frames)
    : ResourceObject(file), maskFile(maskFileName), frameCount(frames)
{
    registerLoaders();
    moveSheetFile();
}

ResourceImage::~ResourceImage() = default;

void ResourceImage::registerLoaders()
{
    // The order counts: load() takes the first loader that accepts the file and can tell its size.
    loaders.pushBack(SmartPtr<iImageLoader>(new ImageLoaderPNG()));
    loaders.pushBack(SmartPtr<iImageLoader>(new ImageLoaderJPG()));
}

// An empty fileName beside a set sheetFile means the picture is not known until readSheet has run.
void ResourceImage::moveSheetFile()
{
    if (getExtension(fileName) == "xml") {
        sheetFile = fileName;
        fileName.clear();
    }
}

// The map iterates in insertion order, so for a sheet this is the first element that was accepted,
// the same in every run.
Image* ResourceImage::getFirstImage() const
{
    return images.empty() ? nullptr : images.begin()->second.get();
}

Image* ResourceImage::getImage(const std::string& name) const
{
    const auto* found = images.find(name);
    return found ? found->get() : nullptr;
}

// One modified texture is enough to hold back reloading and unloading of the whole resource, not
// just of its own image.
bool ResourceImage::hasModifiedTexture() const
{
    for (const auto& [name, image] : images) {
        for (const auto& frame : image->frames) {
            if (frame->imageData && frame->imageData->modified)
                return true;
        }
    }
    return false;
}

void ResourceImage::packPicturesUntilDrawn()
{
    // Frames of one picture share its texture; packing it again does nothing.
    for (const auto& [name, image] : images) {
        for (const auto& frame : image->frames) {
            if (frame->imageData)
                frame->imageData->packUntilDrawn();
        }
    }
}

void ResourceImage::clearLoaderData()
{
    for (const auto& loader : loaders)
        loader->clearProducedData();
}

// If the sheet cannot be read, `sheets` stays null and fileName stays empty, so load() goes on to
// the mask file or, without one, ends in an error. Both paths are taken relative to the sheet's
// folder.
void ResourceImage::readSheet(SmartPtr<PropertyVector>& sheets)
{
    SmartPtr<PropertyStore> store = new PropertyStore(sheetFile);
    store->setMode(FILEMODE_DEFAULT);
    if (!store->loadAll())
        return;
    const PropertyNode& sheet = *store->getNode("sheet");
    const std::string folder = getFolderPart(sheetFile);
    if (sheet.hasProperty("image"))
        fileName = makeResourcePath(folder + "/" + sheet.getString("image"));
    if (sheet.hasProperty("mask"))
        maskFile = folder + "/" + sheet.getString("mask");
    sheets = sheet.getVector("sheets");
}

void ResourceImage::load()
{
    if (hasModifiedTexture()) {
        setLoaded();
        return;
    }
    SmartPtr<PropertyVector> sheets;
    if (!sheetFile.empty()) {
        // Drops the picture name found by an earlier load, so that a sheet that now fails to read
        // does not go on with the old one.
        fileName.clear();
        readSheet(sheets);
    }

    // With a mask but no picture, the mask file itself is decoded, as alpha only. applyMask is
    // then skipped below, because fileName is empty.
    const bool fromMask = fileName.empty();
    const std::string source = fromMask ? maskFile : fileName;
    if (source.empty())
        setError(kErrorEmptyFileName);
    else if (!fileExistsOnDisk(source))
        setError(kErrorFileNotFound);

    if (errorCode == kErrorNone) {
        const int flags = (fromMask ? kDecodeAlphaOnly : 0) | (padding ? kDecodePadding : 0);
        MemoryBuffer_t<unsigned char> buffer;
        // A failed read is not reported here: the buffer stays empty and the loader gets null data
        // with just the file name.
        if (FileArchive::instance && globalFileMode != FILEMODE_FILE)
            (void)readFile(storageMode, source, buffer);

        iImageLoader* chosen = nullptr;
        int width = 0;
        int height = 0;
        for (const auto& loader : loaders) {
            if (!loader->canLoad(source))
                continue;
            // A bare pointer into `buffer`, which therefore has to live past chosen->load().
            loader->data = buffer.empty() ? nullptr : buffer.data();
            loader->dataSize = buffer.size();
            loader->flags = flags;
            loader->fileName = source;
            // The picture is decoded whole by default; the real grid is handed over below only
            // when the picture exceeds the texture limit.
            loader->frameCount = 1;
            loader->columnCount = 1;
            // A loader that takes the name but cannot tell the size is passed over and the next
            // one is tried. If none is left, no error is set here, and the empty image table
            // reports it at the end.
            if (loader->getSize(width, height)) {
                chosen = loader.get();
                break;
            }
        }

        bool decoded = false;
        // A grid of more frames than the picture has pixels would be empty frames.
        if (chosen && frameCount > 0 && columnCount > 0 && !gridFits({0, 0, width, height}, frameCount, columnCount))
            setError(kErrorInvalidFormat);
        if (chosen && errorCode == kErrorNone) {
            const int64_t rows = gridRows(frameCount, columnCount);
            if (width > kMaxTextureSide || height > kMaxTextureSide) {
                // A picture over the limit passes if its cells fit. Were the limit 4096, an 8192 x
                // 512 picture of 4 columns in one row would have cells 2048 wide and be accepted.
                // The column and row checks come first because both are divisors.
                if (columnCount <= 0 || rows <= 0 || width / columnCount > kMaxTextureSide ||
                    height / rows > kMaxTextureSide) {
                    setError(kErrorTooBig);
                } else {
                    // With the grid set, the loader may return several textures, which the last
                    // image branch below turns into frames.
                    chosen->frameCount = frameCount;
                    chosen->columnCount = columnCount;
                }
            }
            if (errorCode == kErrorNone) {
                decoded = chosen->load();
                if (!decoded)
                    setError(kErrorInvalidFormat);
            }
        }

        if (decoded) {
            QZVector<SmartPtr<ImageData>>& produced = chosen->producedData;
            // kAlphaAsDecoded keeps the flag the loader chose; the other two settings override it
            // on every texture.
            if (useAlphaChannel != kAlphaAsDecoded) {
                for (const auto& data : produced)
                    data->useAlpha = useAlphaChannel == kAlphaOn;
            }
            if (sheets && produced.count > 0) {
                // All elements of the sheet are cut from the first texture and share it.
                const ImageData& picture = *produced.items[0];
                for (const auto& item : sheets->items()) {
                    PropertyNode* element = item->nodeOrEmpty();
                    SmartPtr<Image> image(new Image(*element, produced.items[0]));
                    // An element whose grid does not fit its rectangle has no frames.
                    if (image->frames.count == 0)
                        setError(kErrorInvalidFormat);
                    // A frame past the picture's edge would be drawn from texture memory the
                    // picture never filled: the element is refused whole.
                    if (const ImageFrame* outside = frameOutside(*image, picture.width, picture.height)) {
                        Platform::debugLog("", "Error: the sprite sheet \"" + sheetFile + "\" cuts its element \"" +
                                                   element->getString("name") + "\" at (" + describeRect(*outside) +
                                                   "), outside its picture of " + std::to_string(picture.width) +
                                                   " x " + std::to_string(picture.height) + "; refused\n");
                        // The refusal marks the resource with an error, but the remaining elements
                        // are still read and kept.
                        setError(kErrorInvalidFormat);
                        continue;
                    }
                    // A name that occurs twice keeps its first place in the order and takes the
                    // later image.
                    images.set(element->getString("name"), image);
                }
            } else if (produced.count == 1) {
                // One texture: the image cuts its frames from it by the grid.
                images.set("", SmartPtr<Image>(new Image(produced.items[0], columnCount, frameCount)));
            } else if (produced.count > 1) {
                images.set("", SmartPtr<Image>(new Image(columnCount, produced)));
            } else {
                setError(kErrorInvalidFormat);
            }
        }
        if (!images.empty() && !fileName.empty() && !maskFile.empty())
            applyMask();
        // Done after the images have been built, since they hold their own references to the
        // textures by then.
        clearLoaderData();
    }

    // The general error is used only when nothing more exact was set. Images and an error can
    // exist together, as after a partly refused sheet.
    if (images.empty()) {
        clearLoaderData();
        if (errorCode == kErrorNone)
            setError(kErrorUnspecified);
    }
    setLoaded();
}

void ResourceImage::applyMask()
{
    // A mask made from a file name keeps the default alpha kind, which gives the 8-bit data
    // checked for below. It lives just for this call.
    SmartPtr<Mask> mask = new Mask(maskFile);
    mask->load();
    Image* image = getFirstImage();
    if (mask->errorCode != kErrorNone || !mask->data || mask->data->bitsPerPixel != 8 || !image ||
        image->frames.count == 0) {
        setError(kErrorSubResource);
        return;
    }
    const MaskData& values = *mask->data;

    // One pass over the shared texture, or one per frame when each frame has its own.
    bool shared = true;
    // Frames of every image are compared, not just those of the first: a single different texture
    // switches to a pass per frame of the first image.
    ImageData* first = image->frames.items[0]->imageData;
    for (const auto& [name, held] : images) {
        for (const auto& frame : held->frames)
            shared = shared && frame->imageData.get() == first;
    }
    const int passes = shared ? 1 : image->frames.count;
    const int columns = columnCount > 0 ? columnCount : 1;

    // A mask smaller than the cells it must cover would be read past its end.
    for (int e = 0; e < passes; ++e) {
        const ImageData* data = image->frames.items[e]->imageData;
        // Frame 5 in 4 columns is column 1, row 1, so with 64 x 32 cells the mask must be at least
        // 128 x 64. All cells are checked before any is written, so a mask that is too small
        // leaves no texture half changed.
        if (!data || values.width < data->width * (e % columns + 1) || values.height < data->height * (e / columns + 1)) {
            setError(kErrorSubResource);
            return;
        }
    }

    for (int e = 0; e < passes; ++e) {
        ImageData* data = image->frames.items[e]->imageData;
        // Opened for writing, unlike the read-only access in Mask. A texture that cannot be opened
        // keeps its alpha and the others are still done.
        if (!data->beginAccess(false))
            continue;
        const int w = data->width;
        const int h = data->height;
        const int column = e % columns;
        const int row = e / columns;
        // Index of the cell's first mask byte. In a mask 256 wide, column 1, row 1 of 64 x 32
        // cells starts at 64 + 256 * 32 = 8256.
        const size_t start = static_cast<size_t>(w) * static_cast<size_t>(column) +
                             static_cast<size_t>(values.width) * static_cast<size_t>(h) * static_cast<size_t>(row);
        if (padding && data->textureWidth == w)
            padding = false; // no spare column
        const int extraColumn = padding ? 1 : 0;
        const int extraRow = padding && data->textureHeight > h ? 1 : 0;
        auto* bits = static_cast<uint8_t*>(data->getBits());
        for (int y = 0; y < h + extraRow; ++y) {
            // The padding row repeats the alpha of the last real row, and the padding column below
            // does the same: with w = 64, x = 64 reads mask byte 63. Without the clamp they would
            // read the neighbouring cell or run past the mask.
            const uint8_t* maskRow = values.data.data() + start + static_cast<size_t>(std::min(y, h - 1)) * static_cast<size_t>(values.width);
            uint8_t* texels = bits + static_cast<ptrdiff_t>(y) * data->pitch;
            for (int x = 0; x < w + extraColumn; ++x) {
                uint32_t texel = 0;
                std::memcpy(&texel, texels + static_cast<ptrdiff_t>(x) * 4, 4);
                // Replaces the top byte and keeps the colour: 0xFF102030 under mask value 0x40
                // becomes 0x40102030.
                texel = (texel & 0x00FFFFFFu) | (uint32_t{maskRow[std::min(x, w - 1)]} << 24);
                std::memcpy(texels + static_cast<ptrdiff_t>(x) * 4, &texel, 4);
            }
        }
        // The mask's alpha is used unless the declaration turned alpha off; it is written into the
        // texels either way.
        data->useAlpha = useAlphaChannel != kAlphaOff;
        data->alphaOnly = false;
        data->endAccess();
    }
}

void ResourceImage::unload()
{
    // Returns before the load state is reset, so the resource still counts as loaded.
    if (hasModifiedTexture())
        return;
    resetLoadState();
    images.clear();
    clearLoaderData();
}

// The table holds one reference to each image and each image one to its frames, so a count above 1
// means someone else holds it too. A modified texture counts as held whatever the counts are.
bool ResourceImage::isHeldOutside() const
{
    if (hasModifiedTexture())
        return true;
    for (const auto& [name, image] : images) {
        if (image->refCount() > 1)
            return true;
        for (const SmartPtr<ImageFrame>& frame : image->frames) {
            if (frame->refCount() > 1)
                return true;
        }
    }
    return false;
}

bool ResourceImage::isSameResource(const ResourceObject* other) const
{
    if (!other || !other->isKindOf(types::ResourceImage))
        return false;
    const auto* image = static_cast<const ResourceImage*>(other);
    // Empty picture names never match, so a sheet whose picture is not yet known is not the same
    // as any other resource.
    return image->maskFile == maskFile && !fileName.empty() && fileName == image->fileName;
}

void ResourceImage::describe(std::string& out) const
{
    std::string prefix;
    if (Image* image = getFirstImage()) {
        if (ImageFrame* frame = image->getFirstFrame()) {
            // Large enough for any two ints: 11 characters each, the x and the end mark make 24.
            char size[32];
            std::snprintf(size, sizeof size, "%dx%d", frame->width, frame->height);
            prefix += size;
        }
    }
    describeWithPrefix(out, prefix);
}

} // namespace QZ2
