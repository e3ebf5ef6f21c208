#pragma once
// An image resource: a PNG or JPEG picture (optionally with a mask picture whose
// values become its alpha), cut into a frame grid, or a sprite sheet (an XML
// description naming the picture and its sub-images by name).
//
// Its section holds it; sprites hold the images it made. Loads on the loader
// thread or on demand (see ResourceObject). A texture that code has written
// into since it was filled from its file (a mask applied, a hit mask built)
// marks the resource as one that is never reloaded or unloaded.
#include <string>

#include "framework/core/QZVector.h"
#include "framework/core/SmartPtr.h"
#include "framework/resources/ImageLoader.h"
#include "framework/resources/OrderedMap.h"
#include "framework/resources/ResourceObject.h"

namespace QZ2 {

class Image;
class PropertyVector;

class ResourceImage : public ResourceObject {
    QZ2_OBJECT(types::ResourceImage)
public:
    // `useAlphaChannel` values.
    static constexpr int kAlphaOff = 0;
    static constexpr int kAlphaOn = 1;
    static constexpr int kAlphaAsDecoded = 2;
    // Pictures above this size on either side are cut into one texture per frame.
    static constexpr int kMaxTextureSide = 1024;

    explicit ResourceImage(const PropertyNode* node);
    // An image made in code, of one column; the caller loads it.
    ResourceImage(const std::string& fileName, const std::string& maskFileName, int frameCount);
    ~ResourceImage() override;

    void load() override;
    BaseObject* getData() override { return this; }
    void unload() override;
    bool isSameResource(const ResourceObject* other) const override;
    // A picture made from its mask alone (a font's layer) or from a sheet is told by that file.
    [[nodiscard]] std::string sourceFile() const override
    {
        return !fileName.empty() ? fileName : !maskFile.empty() ? maskFile : sheetFile;
    }
    [[nodiscard]] bool isHeldOutside() const override;
    void packPicturesUntilDrawn() override;
    void describe(std::string& out) const override;

    void registerLoaders();
    // The first image in declaration order; null when there is none. Not an extra reference.
    [[nodiscard]] Image* getFirstImage() const;
    // The image of a sprite-sheet element (a plain picture's is ""), or null.
    [[nodiscard]] Image* getImage(const std::string& name) const;
    // Whether some texture of the held images was written by code.
    [[nodiscard]] bool hasModifiedTexture() const;

    std::string maskFile;
    std::string sheetFile;
    OrderedMap<SmartPtr<Image>> images;
    QZVector<SmartPtr<iImageLoader>> loaders;
    int frameCount = 1;
    int columnCount = 1;
    bool padding = false;
    int useAlphaChannel = kAlphaAsDecoded;

private:
    void moveSheetFile();
    // Reads the sprite-sheet description into the file, the mask and `sheets`.
    void readSheet(SmartPtr<PropertyVector>& sheets);
    // Writes the mask file's values into the first image's alpha; error 4 when
    // the mask does not load or is smaller than the frames it must cover.
    void applyMask();
    void clearLoaderData();
};

} // namespace QZ2
