/*
 * Encodes PNG and JPEG pictures into byte vectors with libpng and libjpeg, so tests can make image
 * files of a chosen format as they run. coordinatePng fills a spec and passes it through
 * encodePng, while encodeJpeg makes a picture of one colour. The resulting bytes can be used
 * directly or put on disk with writeFile.
 */
#include "tests/support/PictureFiles.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <jpeglib.h>
#include <png.h>

namespace kv::test {

namespace {

// libpng calls this for each piece of output; the io pointer is the vector given to
// png_set_write_fn.
void appendBytes(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Given explicitly because libpng's default flush would treat the io pointer as a FILE, and here
// it is a vector.
void noFlush(png_structp) {}

} // namespace

Bytes encodePng(const PngSpec& spec)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to this point.
    if (setjmp(png_jmpbuf(png)))
        std::abort(); // a fixture the test wrote wrongly
    png_set_write_fn(png, &out, appendBytes, noFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(spec.width), static_cast<png_uint_32>(spec.height),
                 spec.bitDepth, spec.colorType, spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> entries;
    // The palette is a flat run of red, green, blue bytes; an incomplete last triple is dropped,
    // so 7 bytes give 2 entries.
    for (size_t i = 0; i + 2 < spec.palette.size(); i += 3)
        entries.push_back({spec.palette[i], spec.palette[i + 1], spec.palette[i + 2]});
    if (spec.colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, entries.data(), static_cast<int>(entries.size()));
    png_write_info(png, info);
    // Has to follow png_write_info: png_set_swap takes effect only once the writer knows the bit
    // depth is 16.
    if (spec.bitDepth == 16)
        png_set_swap(png); // fixtures give 16-bit samples in host order
    // Rows are packed, so a 1-bit grey row 10 pixels wide takes 2 bytes; the spec must hold this
    // many bytes for each row.
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_bytep> rows;
    for (int y = 0; y < spec.height; ++y)
        rows.push_back(const_cast<png_bytep>(spec.pixels.data() + static_cast<size_t>(y) * rowBytes));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes coordinatePng(int width, int height)
{
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colorType = PNG_COLOR_TYPE_RGB;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            spec.pixels.push_back(static_cast<unsigned char>(x & 255));
            spec.pixels.push_back(static_cast<unsigned char>(y & 255));
            // Holds the high bits of both coordinates, so each pixel's colour is unique up to 4096
            // x 4096: x 300, y 260 gives 44, 4, 17.
            spec.pixels.push_back(static_cast<unsigned char>((x >> 8) * 16 + (y >> 8)));
        }
    return encodePng(spec);
}

Bytes encodeJpeg(int width, int height, int components, const uint8_t colour[3], int quality)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // Installed before jpeg_create_compress, which may already report errors through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // Reads the input colour space set above and resets the quality, so it stands between the two.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    Bytes row;
    for (int x = 0; x < width; ++x)
        for (int c = 0; c < components; ++c)
            row.push_back(colour[c]);
    // The same row is written for every scanline.
    while (info.next_scanline < info.image_height) {
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    // The buffer pointer and size are final only after jpeg_finish_compress; libjpeg allocated the
    // memory, and it is freed here once copied.
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace kv::test
