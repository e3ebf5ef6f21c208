/*
 * Turns a picture, held in a caller's buffer or read from disk, into one texture per grid frame,
 * or into mask data for PNG. The base class fetches the bytes and passes them to a format's reader
 * or decoder as a function pointer; the two subclasses choose that function and the tests that
 * come before it. Decoded pixels then go through makeTextures, which appends to producedData.
 * Source, flags and grid fields must be set before getSize or load, because both read them from
 * the object.
 */
#include "framework/resources/ImageLoader.h"

#include <filesystem>
#include <fstream>

#include "framework/files/Files.h"
#include "framework/render/Renderer.h"
#include "framework/files/FileArchive.h"
#include "framework/render/ImageData.h"
#include "framework/resources/ResourcePrefetch.h"

namespace QZ2 {

namespace {

// A file shorter than count makes read fail, so callers never test a partly filled array.
bool readFirstBytes(const std::string& fileName, unsigned char* out, std::streamsize count)
{
    std::ifstream file(toHostPath(fileName), std::ios::binary);
    return file && file.read(reinterpret_cast<char*>(out), count) && file.gcount() == count;
}

bool fileOnDisk(const std::string& fileName)
{
    std::error_code error;
    // The error_code overload turns a missing or unreachable path into false instead of an
    // exception.
    return std::filesystem::is_regular_file(toHostPath(fileName), error);
}

} // namespace

iImageLoader::~iImageLoader() = default;

bool iImageLoader::sourceBytes(std::vector<unsigned char>& storage, const unsigned char*& begin, size_t& size) const
{
    PictureSource source;
    source.data = data;
    // A negative dataSize counts as zero. A non-null buffer still wins over the file then, so the
    // reader gets zero bytes and there is no fallback to fileName.
    source.size = data ? static_cast<size_t>(dataSize > 0 ? dataSize : 0) : 0;
    source.path = toHostPath(fileName);
    return source.bytes(storage, begin, size);
}

bool iImageLoader::readSize(SizeReader reader, int& width, int& height) const
{
    // The bytes may point into this vector, so it has to outlive the reader call.
    std::vector<unsigned char> storage;
    const unsigned char* bytes = nullptr;
    size_t size = 0;
    return sourceBytes(storage, bytes, size) && reader(bytes, size, width, height);
}

bool iImageLoader::decode(Decoder decoder, DecodedPicture& picture) const
{
    std::vector<unsigned char> storage;
    const unsigned char* bytes = nullptr;
    size_t size = 0;
    return sourceBytes(storage, bytes, size) && decoder(bytes, size, picture);
}

bool iImageLoader::makeTextures(const DecodedPicture& picture, bool alphaFromPicture)
{
    Renderer* renderer = Renderer::instance;
    // Integer division can give an empty frame: a picture 3 wide in 4 columns has frame width 0
    // and is refused below.
    const FrameSize frame = frameSizeOf(picture, frameCount, columnCount);
    if (!renderer || frame.width <= 0 || frame.height <= 0)
        return false;
    int made = 0;
    for (int i = 0; i < frameCount; ++i) {
        // writeFrameTexels writes every texel: no fill first.
        SmartPtr<ImageData> texture =
            renderer->createTexture(frame.width, frame.height, Renderer::TexelStart::WrittenWhole);
        // Stopping here leaves the earlier frames' textures in producedData; only the false result
        // shows that the set is incomplete.
        if (!texture || !texture->beginAccess(false))
            break;
        // The target is the texture's real size, not the frame's. A 100-wide frame in a 128-wide
        // texture has room for the padding column at x = 100, and the remaining columns are
        // cleared.
        const PixelRect target{static_cast<uint8_t*>(texture->getBits()), texture->pitch, texture->textureWidth,
                               texture->textureHeight};
        const bool someAlpha = writeFrameTexels(picture, i, frameCount, columnCount, flags, target);
        // A picture with an alpha channel whose texels are all 255 still gets useAlpha false,
        // unless it is loaded as a mask.
        texture->useAlpha = (flags & kDecodeAlphaOnly) != 0 || (alphaFromPicture && someAlpha);
        texture->alphaOnly = (flags & kDecodeAlphaOnly) != 0;
        texture->endAccess();
        producedData.pushBack(texture);
        texture->modified = false; // its contents now come from the file
        ++made;
    }
    return made == frameCount;
}

// ---- PNG -------------------------------------------------------------------

bool ImageLoaderPNG::canLoad(const std::string& name)
{
    return getExtension(name).find("png") != std::string::npos;
}

bool ImageLoaderPNG::checkSignature(const std::string& name, FileArchive*)
{
    unsigned char bytes[4];
    return readFirstBytes(name, bytes, 4) && hasPngSignature(bytes, 4);
}

bool ImageLoaderPNG::getSize(int& width, int& height)
{
    // Four bytes rule out a wrong file before it is read whole. A buffer skips this because
    // readPngSize tests the signature itself.
    if (!data && !checkSignature(fileName, nullptr))
        return false;
    return readSize(readPngSize, width, height);
}

bool ImageLoaderPNG::load()
{
    if (!data && !checkSignature(fileName, nullptr))
        return false;
    DecodedPicture picture;
    // A loose file may have been decoded ahead, while the start-up did other work.
    const bool decoded = (!data && ResourcePrefetch::takePicture(fileName, picture)) || decode(decodePng, picture);
    // ARGB32 is the only layout that carries its own alpha; the others get theirs from the
    // conversion rules.
    return decoded && makeTextures(picture, picture.layout == PixelLayout::ARGB32);
}

std::unique_ptr<MaskData> ImageLoaderPNG::loadMaskFromFile(const std::string& name, int kind)
{
    PictureSource source;
    source.path = toHostPath(name);
    std::vector<unsigned char> storage;
    const unsigned char* bytes = nullptr;
    size_t size = 0;
    if (!source.bytes(storage, bytes, size))
        return nullptr;
    return loadMaskFromMemory(bytes, size, kind);
}

std::unique_ptr<MaskData> ImageLoaderPNG::loadMaskFromMemory(const unsigned char* bytes, size_t size, int kind)
{
    DecodedPicture picture;
    if (!decodePng(bytes, size, picture))
        return nullptr;
    return makeMaskData(picture, kind);
}

// ---- JPEG ------------------------------------------------------------------

bool ImageLoaderJPG::canLoad(const std::string& name)
{
    const std::string extension = getExtension(name);
    // Both tests are needed, since "jpeg" does not contain "jpg".
    return extension.find("jpg") != std::string::npos || extension.find("jpeg") != std::string::npos;
}

bool ImageLoaderJPG::checkSignature(const std::string& name, FileArchive* archive)
{
    unsigned char bytes[11];
    if (archive && FileArchive::instance && globalFileMode != FILEMODE_FILE) {
        // The lock spans locate to close because the later calls take no name and work on the
        // entry located here.
        std::lock_guard lock(archive->getLock());
        if (archive->locateEntry(name)) {
            bool complete = false;
            if (archive->openEntry() == 0) {
                complete = archive->read(bytes, 11) == 11;
                archive->closeEntry();
            }
            // Once the archive holds the name its answer is final, even if opening or reading
            // failed; the disk file is not tried.
            return complete && hasJpegSignature(bytes, 11);
        }
    }
    return readFirstBytes(name, bytes, 11) && hasJpegSignature(bytes, 11);
}

bool ImageLoaderJPG::getSize(int& width, int& height)
{
    // Only existence is tested, so a JPEG without "JFIF" or "Exif" at byte 6 can still be sized
    // and loaded if the library accepts it.
    if (!data && !fileOnDisk(fileName))
        return false;
    return readSize(readJpegSize, width, height);
}

bool ImageLoaderJPG::load()
{
    if (!data && !fileOnDisk(fileName))
        return false;
    DecodedPicture picture;
    return decode(decodeJpeg, picture) && makeTextures(picture, false);
}

} // namespace QZ2
