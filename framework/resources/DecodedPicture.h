#pragma once
// A PNG or JPEG picture decoded whole into main memory, and the texel rules that
// turn it into 32-bit ARGB texture pixels.
//
// The image loaders decode a file once into a DecodedPicture and then write one
// texture per frame from it; the PNG mask entry points build mask data from it.
// Decoding never ends the process and never reads outside its buffer: a corrupt,
// truncated or oversized file gives false and leaves `out` empty. Any thread may
// decode; nothing here is shared.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/UnsetVector.h"

namespace QZ2 {

// How a decoded picture stores its pixels, row after row without padding.
enum class PixelLayout {
    Grey8,    // one grey byte
    Palette8, // one palette index
    RGB24,    // R, G, B
    ARGB32,   // A, R, G, B (alpha swapped to the front)
};

struct DecodedPicture {
    int width = 0;
    int height = 0;
    PixelLayout layout = PixelLayout::RGB24;
    bool fromJpeg = false;                 // JPEG colour converts differently as an alpha-only picture
    std::array<uint8_t, 256 * 3> palette{}; // R, G, B per entry; entries past the file's are black
    // Sized without being zeroed: the decoder writes every row.
    kv::host::UnsetVector<uint8_t> pixels;

    [[nodiscard]] int bytesPerPixel() const;
    [[nodiscard]] int bitsPerPixel() const { return bytesPerPixel() * 8; }
    [[nodiscard]] const uint8_t* row(int y) const
    {
        return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel());
    }
};

// Largest side and pixel count a picture may have; larger headers are refused
// before anything is allocated.
inline constexpr int kMaxPictureSide = 16384;
inline constexpr int64_t kMaxPicturePixels = int64_t{1} << 26;

// Where a picture comes from: a whole-file buffer, or else the file itself.
struct PictureSource {
    const unsigned char* data = nullptr; // not owned
    size_t size = 0;
    std::string path; // used when data is null

    // The file's bytes (or the buffer's), or false when the file cannot be read.
    bool bytes(std::vector<unsigned char>& storage, const unsigned char*& begin, size_t& length) const;
};

// The first 4 bytes of a PNG file.
bool hasPngSignature(const unsigned char* data, size_t size);
// FF D8 and "JFIF" or "Exif" at byte 6 within the first 11 bytes.
bool hasJpegSignature(const unsigned char* data, size_t size);

bool readPngSize(const unsigned char* data, size_t size, int& width, int& height);
bool decodePng(const unsigned char* data, size_t size, DecodedPicture& out);
bool readJpegSize(const unsigned char* data, size_t size, int& width, int& height);
bool decodeJpeg(const unsigned char* data, size_t size, DecodedPicture& out);

// Flags of a decode: the picture is a mask used as the image; frames get an
// extra column and row that repeat their last ones (against filtering seams).
inline constexpr int kDecodeAlphaOnly = 1;
inline constexpr int kDecodePadding = 2;

// A locked texture: `width` x `height` texels of 4 bytes, rows `pitch` bytes apart.
struct PixelRect {
    uint8_t* bits = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
};

// The size of one cell of a picture cut into `frameCount` frames in `columnCount` columns.
struct FrameSize {
    int width = 0;
    int height = 0;
};
FrameSize frameSizeOf(const DecodedPicture& picture, int frameCount, int columnCount);

// One texel of the picture at (x, y) by the conversion table of its layout.
uint32_t texelAt(const DecodedPicture& picture, int x, int y, bool alphaOnly);

// Writes frame `index` of the grid into `target` (top-left aligned) with the
// padding column and row when `flags` asks for them and the texture has room;
// every other texel of `target` becomes transparent white (a new texture's
// cleared texels), so the target needs no fill before. Returns true when some
// texel of the frame has an alpha below 255.
bool writeFrameTexels(const DecodedPicture& picture, int index, int frameCount, int columnCount, int flags,
                      const PixelRect& target);

} // namespace QZ2
