#include "framework/resources/DecodedPicture.h"

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <jpeglib.h>
#include <png.h>

#include "framework/render/Image.h"

namespace QZ2 {

int DecodedPicture::bytesPerPixel() const
{
    switch (layout) {
    case PixelLayout::Grey8:
    case PixelLayout::Palette8:
        return 1;
    case PixelLayout::RGB24:
        return 3;
    case PixelLayout::ARGB32:
        return 4;
    }
    return 4;
}

bool PictureSource::bytes(std::vector<unsigned char>& storage, const unsigned char*& begin, size_t& length) const
{
    if (data) {
        begin = data;
        length = size;
        return true;
    }
    // One read of the whole file (byte by byte through a stream iterator it cost
    // a few percent of the loader thread's time).
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return false;
    const std::streamoff fileSize = file.tellg();
    if (fileSize < 0 || !file.seekg(0))
        return false;
    storage.resize(static_cast<size_t>(fileSize));
    if (fileSize > 0 && !file.read(reinterpret_cast<char*>(storage.data()), fileSize))
        return false;
    begin = storage.data();
    length = storage.size();
    return true;
}

bool hasPngSignature(const unsigned char* data, size_t size)
{
    return data && size >= 4 && png_sig_cmp(data, 0, 4) == 0;
}

bool hasJpegSignature(const unsigned char* data, size_t size)
{
    if (!data || size < 11 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    return std::memcmp(data + 6, "JFIF", 4) == 0 || std::memcmp(data + 6, "Exif", 4) == 0;
}

namespace {

bool sizeAllowed(uint64_t width, uint64_t height)
{
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= static_cast<uint64_t>(kMaxPicturePixels);
}

// ---- PNG -------------------------------------------------------------------
// libpng reports errors by longjmp back to the setjmp in readPng. Only C frames
// and the trivial call-backs below lie between the two, and every C++ object
// the decode touches lives in the caller's frame, so the jump skips no
// destructor.

struct PngMemoryReader {
    const unsigned char* data;
    size_t size;
    size_t position;
};

// Copies what libpng asks for; asking past the end of the buffer is an error
// of the file (truncated), not a read outside the buffer.
void pngReadFromMemory(png_structp png, png_bytep out, size_t length)
{
    auto* reader = static_cast<PngMemoryReader*>(png_get_io_ptr(png));
    if (length > reader->size - reader->position)
        png_error(png, "truncated");
    std::memcpy(out, reader->data + reader->position, length);
    reader->position += length;
}

[[noreturn]] void pngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

struct PngReadContext {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngMemoryReader reader{};
    std::vector<png_bytep> rows;

    PngReadContext(const unsigned char* data, size_t size) : reader{data, size, 0}
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
        if (png)
            info = png_create_info_struct(png);
    }
    ~PngReadContext() { png_destroy_read_struct(&png, &info, nullptr); }
    PngReadContext(const PngReadContext&) = delete;
    PngReadContext& operator=(const PngReadContext&) = delete;
};

// Reads the header, and the pixels too when `out` is given. Depths the texel
// rules do not know are brought to theirs: 16-bit channels are cut to 8,
// 1/2/4-bit palettes and greys are widened to a byte, and grey with alpha
// becomes ARGB.
bool readPng(PngReadContext& context, int& width, int& height, DecodedPicture* out)
{
    png_structp png = context.png;
    png_infop info = context.info;
    if (!png || !info)
        return false;
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
    // Every chunk's CRC is still checked, the image data's included, so a damaged
    // file is still refused; zlib's second checksum over the inflated bytes was 7%
    // of the decoding time and caught nothing the CRC does not.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_set_read_fn(png, &context.reader, pngReadFromMemory);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    if (!sizeAllowed(w, h))
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    if (!out)
        return true;

    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE && bitDepth < 8)
        png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (colorType & PNG_COLOR_MASK_ALPHA)
        png_set_swap_alpha(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    switch (png_get_channels(png, info)) {
    case 1:
        out->layout = colorType == PNG_COLOR_TYPE_PALETTE ? PixelLayout::Palette8 : PixelLayout::Grey8;
        break;
    case 3:
        out->layout = PixelLayout::RGB24;
        break;
    case 4:
        out->layout = PixelLayout::ARGB32;
        break;
    default:
        return false;
    }
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * static_cast<size_t>(out->bytesPerPixel()))
        return false;
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp entries = nullptr;
        int entryCount = 0;
        if (png_get_PLTE(png, info, &entries, &entryCount) & PNG_INFO_PLTE) {
            for (int i = 0; i < std::min(entryCount, 256); ++i) {
                out->palette[static_cast<size_t>(i) * 3] = entries[i].red;
                out->palette[static_cast<size_t>(i) * 3 + 1] = entries[i].green;
                out->palette[static_cast<size_t>(i) * 3 + 2] = entries[i].blue;
            }
        }
    }
    out->width = width;
    out->height = height;
    out->pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) *
                       static_cast<size_t>(out->bytesPerPixel()));
    context.rows.resize(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        context.rows[static_cast<size_t>(y)] = const_cast<png_bytep>(out->row(y));
    png_read_image(png, context.rows.data());
    png_read_end(png, nullptr);
    return true;
}

// ---- JPEG ------------------------------------------------------------------
// The same pattern as for PNG: the library's error exit jumps back to the
// setjmp in readJpeg.

struct JpegErrorManager {
    jpeg_error_mgr library;
    std::jmp_buf jump;
};

[[noreturn]] void jpegErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

void jpegOutputMessage(j_common_ptr) {}

constexpr size_t kJpegSourceBuffer = 4096;

// Feeds the decompressor from a whole-file buffer in pieces of 4096 bytes.
// When the data run out it supplies an end-of-image marker, so a file cut
// short still decodes what it holds.
struct JpegMemorySource {
    jpeg_source_mgr library;
    const JOCTET* data;
    size_t remaining;
    bool startOfFile;
    JOCTET buffer[kJpegSourceBuffer + 2];
};

void jpegInitSource(j_decompress_ptr info)
{
    reinterpret_cast<JpegMemorySource*>(info->src)->startOfFile = true;
}

boolean jpegFillInput(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<JpegMemorySource*>(info->src);
    if (source->remaining > 0) {
        const size_t n = std::min(source->remaining, kJpegSourceBuffer);
        std::memcpy(source->buffer, source->data, n);
        source->data += n;
        source->remaining -= n;
        source->library.bytes_in_buffer = n;
    } else {
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        source->library.bytes_in_buffer = 2;
    }
    source->library.next_input_byte = source->buffer;
    source->startOfFile = false;
    return TRUE;
}

// Skips within the buffer, or past it into the data, never beyond their end.
void jpegSkipInput(j_decompress_ptr info, long count)
{
    auto* source = reinterpret_cast<JpegMemorySource*>(info->src);
    if (count <= 0)
        return;
    const auto n = static_cast<size_t>(count);
    if (n <= source->library.bytes_in_buffer) {
        source->library.next_input_byte += n;
        source->library.bytes_in_buffer -= n;
        return;
    }
    const size_t rest = std::min(n - source->library.bytes_in_buffer, source->remaining);
    source->data += rest;
    source->remaining -= rest;
    source->library.next_input_byte = source->buffer;
    source->library.bytes_in_buffer = 0;
}

void jpegTermSource(j_decompress_ptr) {}

void jpegSetMemorySource(j_decompress_ptr info, const unsigned char* data, size_t size)
{
    if (!info->src) {
        info->src = static_cast<jpeg_source_mgr*>((*info->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JpegMemorySource)));
    }
    auto* source = reinterpret_cast<JpegMemorySource*>(info->src);
    source->library.init_source = jpegInitSource;
    source->library.fill_input_buffer = jpegFillInput;
    source->library.skip_input_data = jpegSkipInput;
    source->library.resync_to_restart = jpeg_resync_to_restart;
    source->library.term_source = jpegTermSource;
    source->library.bytes_in_buffer = 0;
    source->library.next_input_byte = nullptr;
    source->data = data;
    source->remaining = size;
    source->startOfFile = true;
}

struct JpegReadContext {
    jpeg_decompress_struct info{};
    JpegErrorManager errors{};
    bool created = false;

    ~JpegReadContext()
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

bool readJpeg(JpegReadContext& context, const unsigned char* data, size_t size, int& width, int& height,
              DecodedPicture* out)
{
    jpeg_decompress_struct* info = &context.info;
    info->err = jpeg_std_error(&context.errors.library);
    context.errors.library.error_exit = jpegErrorExit;
    context.errors.library.output_message = jpegOutputMessage;
    if (setjmp(context.errors.jump))
        return false;
    jpeg_create_decompress(info);
    context.created = true;
    jpegSetMemorySource(info, data, size);
    jpeg_read_header(info, TRUE);
    if (!sizeAllowed(info->image_width, info->image_height))
        return false;
    width = static_cast<int>(info->image_width);
    height = static_cast<int>(info->image_height);
    if (!out)
        return true;

    // Grey pictures are widened to RGB by the library; CMYK has no RGB conversion.
    if (info->jpeg_color_space != JCS_GRAYSCALE && info->jpeg_color_space != JCS_YCbCr &&
        info->jpeg_color_space != JCS_RGB)
        return false;
    info->out_color_space = JCS_RGB;
    jpeg_start_decompress(info);
    if (info->output_components != 3 || static_cast<int>(info->output_width) != width ||
        static_cast<int>(info->output_height) != height)
        return false;
    out->layout = PixelLayout::RGB24;
    out->fromJpeg = true;
    out->width = width;
    out->height = height;
    out->pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    while (info->output_scanline < info->output_height) {
        JSAMPROW row = const_cast<JSAMPROW>(out->row(static_cast<int>(info->output_scanline)));
        if (jpeg_read_scanlines(info, &row, 1) != 1)
            return false;
    }
    jpeg_finish_decompress(info);
    return true;
}

} // namespace

bool readPngSize(const unsigned char* data, size_t size, int& width, int& height)
{
    if (!hasPngSignature(data, size))
        return false;
    PngReadContext context(data, size);
    int w = 0;
    int h = 0;
    if (!readPng(context, w, h, nullptr))
        return false;
    width = w;
    height = h;
    return true;
}

bool decodePng(const unsigned char* data, size_t size, DecodedPicture& out)
{
    out = DecodedPicture{};
    if (!hasPngSignature(data, size))
        return false;
    PngReadContext context(data, size);
    int w = 0;
    int h = 0;
    if (!readPng(context, w, h, &out)) {
        out = DecodedPicture{};
        return false;
    }
    return true;
}

bool readJpegSize(const unsigned char* data, size_t size, int& width, int& height)
{
    if (!data)
        return false;
    JpegReadContext context;
    int w = 0;
    int h = 0;
    if (!readJpeg(context, data, size, w, h, nullptr))
        return false;
    width = w;
    height = h;
    return true;
}

bool decodeJpeg(const unsigned char* data, size_t size, DecodedPicture& out)
{
    out = DecodedPicture{};
    if (!data)
        return false;
    JpegReadContext context;
    int w = 0;
    int h = 0;
    if (!readJpeg(context, data, size, w, h, &out)) {
        out = DecodedPicture{};
        return false;
    }
    return true;
}

FrameSize frameSizeOf(const DecodedPicture& picture, int frameCount, int columnCount)
{
    if (frameCount <= 0 || columnCount <= 0)
        return {};
    return {picture.width / columnCount, static_cast<int>(picture.height / gridRows(frameCount, columnCount))};
}

namespace {

// Converts `count` pixels of row `y` from column `x` into texels; returns the AND
// of the texels written (its top byte is below 0xFF when some alpha is).
uint32_t convertRow(const DecodedPicture& picture, int x, int y, int count, bool alphaOnly, uint32_t* out)
{
    const uint8_t* p = picture.row(y) + static_cast<size_t>(x) * static_cast<size_t>(picture.bytesPerPixel());
    uint32_t all = 0xFFFFFFFFu;
    switch (picture.layout) {
    case PixelLayout::Palette8:
        for (int i = 0; i < count; ++i) {
            const uint8_t* e = &picture.palette[static_cast<size_t>(p[i]) * 3];
            out[i] = alphaOnly ? (uint32_t{e[0]} << 24) + 0xFFFFFFu
                               : 0xFF000000u + (uint32_t{e[0]} << 16) + (uint32_t{e[1]} << 8) + e[2];
            all &= out[i];
        }
        break;
    case PixelLayout::Grey8:
        for (int i = 0; i < count; ++i) {
            out[i] = alphaOnly ? (uint32_t{p[i]} << 24) + 0xFFFFFFu : 0xFF000000u + p[i] * 0x010101u;
            all &= out[i];
        }
        break;
    case PixelLayout::RGB24:
        for (int i = 0; i < count; ++i, p += 3) {
            if (!alphaOnly)
                out[i] = 0xFF000000u + (uint32_t{p[0]} << 16) + (uint32_t{p[1]} << 8) + p[2];
            else if (picture.fromJpeg)
                out[i] = (uint32_t{p[0]} << 24) + 0xFFFFFFu;
            else
                out[i] = uint32_t{p[0]} << 24;
            all &= out[i];
        }
        break;
    case PixelLayout::ARGB32:
        if constexpr (std::endian::native == std::endian::little) {
            // The bytes A, R, G, B read as one word, turned round with shifts the
            // compiler runs four or eight texels at a time.
            for (int i = 0; i < count; ++i) {
                uint32_t word;
                std::memcpy(&word, p + static_cast<size_t>(i) * 4, 4);
                const uint32_t texel =
                    (word << 24) | ((word << 8) & 0x00FF0000u) | ((word >> 8) & 0x0000FF00u) | (word >> 24);
                out[i] = texel;
                all &= texel;
            }
        } else {
            for (int i = 0; i < count; ++i, p += 4) {
                out[i] = (uint32_t{p[0]} << 24) + (uint32_t{p[1]} << 16) + (uint32_t{p[2]} << 8) + p[3];
                all &= out[i];
            }
        }
        break;
    }
    return all;
}

} // namespace

uint32_t texelAt(const DecodedPicture& picture, int x, int y, bool alphaOnly)
{
    uint32_t texel = 0;
    convertRow(picture, x, y, 1, alphaOnly, &texel);
    return texel;
}

bool writeFrameTexels(const DecodedPicture& picture, int index, int frameCount, int columnCount, int flags,
                      const PixelRect& target)
{
    const FrameSize frame = frameSizeOf(picture, frameCount, columnCount);
    if (frame.width <= 0 || frame.height <= 0 || index < 0 || index >= frameCount || !target.bits)
        return false;
    const bool padding = (flags & kDecodePadding) != 0;
    const int padColumn = padding && frame.width < target.width ? 1 : 0;
    const int padRow = padding && frame.height < target.height ? 1 : 0;
    const int columns = std::min(frame.width + padColumn, target.width);
    const int rows = std::min(frame.height + padRow, target.height);
    const int sourceX = (index % columnCount) * frame.width;
    const int sourceY = (index / columnCount) * frame.height;
    const bool alphaOnly = (flags & kDecodeAlphaOnly) != 0;
    const int converted = std::min(frame.width, columns);

    // Each row is converted straight into the texture (rows of 4-byte texels, 4-byte aligned).
    constexpr uint32_t kCleared = 0x00FFFFFFu; // transparent white
    uint32_t all = 0xFFFFFFFFu;
    for (int y = 0; y < target.height; ++y) {
        auto* const row = reinterpret_cast<uint32_t*>(target.bits + static_cast<ptrdiff_t>(y) * target.pitch);
        if (y >= rows) {
            std::fill_n(row, target.width, kCleared);
            continue;
        }
        if (y >= frame.height) {
            // The padding row repeats the frame's last row.
            std::memcpy(row, target.bits + static_cast<ptrdiff_t>(y - 1) * target.pitch,
                        static_cast<size_t>(columns) * 4);
        } else {
            all &= convertRow(picture, sourceX, sourceY + y, converted, alphaOnly, row);
            if (columns > converted)
                row[converted] = row[converted - 1]; // the padding column repeats the row's last texel
        }
        std::fill(row + columns, row + target.width, kCleared);
    }
    return (all >> 24) < 0xFF;
}

} // namespace QZ2
