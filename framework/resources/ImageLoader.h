#pragma once
// The image loaders: the glue between a picture file and textures.
//
// An image resource owns one loader of each kind and asks them in order which
// accepts its file (by extension), lets that one report the picture's size and
// then decode it into one texture, or one texture per frame for pictures wider
// or taller than a texture may be. The source is a whole-file buffer (`data`,
// not owned) or, without one, the file itself. Loaders run on whichever thread
// loads their resource and share nothing but the renderer and the archive.
#include <memory>
#include <string>

#include "framework/core/BaseObject.h"
#include "framework/core/QZVector.h"
#include "framework/core/SmartPtr.h"
#include "framework/core/TypeRecords.h"
#include "framework/resources/DecodedPicture.h"
#include "framework/render/ImageData.h"
#include "framework/resources/MaskData.h"

namespace QZ2 {

class FileArchive;

class iImageLoader : public BaseObject {
    QZ2_OBJECT(types::iImageLoader)
public:
    ~iImageLoader() override;

    // Whether the file's extension names this loader's format.
    virtual bool canLoad(const std::string& fileName) = 0;
    virtual bool getSize(int& width, int& height) = 0;
    // Decodes into textures appended to `producedData`; true when every frame got one.
    virtual bool load() = 0;
    virtual bool checkSignature(const std::string& fileName, FileArchive* archive) = 0;

    void clearProducedData() { producedData.clear(); }

    const unsigned char* data = nullptr; // whole-file buffer, not owned; null: read the file
    int dataSize = 0;
    int flags = 0; // kDecodeAlphaOnly, kDecodePadding
    std::string fileName;
    int frameCount = 1;
    int columnCount = 1;
    QZVector<SmartPtr<ImageData>> producedData;

protected:
    // The bytes to decode: the buffer, or the file read whole; false when neither.
    bool sourceBytes(std::vector<unsigned char>& storage, const unsigned char*& begin, size_t& size) const;
    using SizeReader = bool (*)(const unsigned char*, size_t, int&, int&);
    using Decoder = bool (*)(const unsigned char*, size_t, DecodedPicture&);
    // The source's size or pixels by the format's reader.
    bool readSize(SizeReader reader, int& width, int& height) const;
    bool decode(Decoder decoder, DecodedPicture& picture) const;
    // One texture per frame from the renderer, filled by the texel rules. The
    // picture's own alpha counts for `useAlpha` only when `alphaFromPicture`.
    bool makeTextures(const DecodedPicture& picture, bool alphaFromPicture);
};

class ImageLoaderPNG : public iImageLoader {
public:
    bool canLoad(const std::string& fileName) override;
    bool getSize(int& width, int& height) override;
    bool load() override;
    // The PNG signature in the file's first 4 bytes; the archive is not used.
    bool checkSignature(const std::string& fileName, FileArchive* archive) override;

    // Mask data of a PNG picture for a mask kind; null when the file cannot be
    // read or is not a PNG picture.
    static std::unique_ptr<MaskData> loadMaskFromFile(const std::string& fileName, int kind);
    static std::unique_ptr<MaskData> loadMaskFromMemory(const unsigned char* data, size_t size, int kind);
};

class ImageLoaderJPG : public iImageLoader {
public:
    bool canLoad(const std::string& fileName) override;
    bool getSize(int& width, int& height) override;
    bool load() override;
    // FF D8 and "JFIF" or "Exif" in the first 11 bytes, from the archive entry
    // while the archive is in use and holds the name, else from the file.
    bool checkSignature(const std::string& fileName, FileArchive* archive) override;
};

} // namespace QZ2
