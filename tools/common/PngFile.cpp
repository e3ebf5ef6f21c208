/*
 * Encodes a picture into PNG bytes held in memory and passes them to writeFileAtomically only once
 * encoding has finished, so a failed encode leaves the target file untouched. libpng delivers its
 * output in pieces through appendBytes and reports errors by jumping back to the setjmp point in
 * writePng.
 */
#include "tools/common/PngFile.h"

#include <png.h>

#include <cstdio>
#include <iostream>

#include "tools/common/Recipe.h"

namespace kvtools {

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// A null flush callback would make libpng use its stdio one, which would treat the string pointer
// as a FILE.
void flushNothing(png_structp) {}

} // namespace

bool writePng(const std::string& path, const Picture& picture)
{
    if (picture.width <= 0 || picture.height <= 0 || (picture.channels != 1 && picture.channels != 4)) {
        std::cerr << path << ": empty or unsupported picture\n";
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::string bytes;
    // libpng errors land here with a nonzero result, so this must come before the encoding calls.
    // The string is declared above it and outlives the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::cerr << path << ": PNG encoding failed\n";
        return false;
    }
    png_set_write_fn(png, &bytes, appendBytes, flushNothing);
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8,
                 picture.channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    // Unfiltered rows: our flat-coloured art compresses a fifth smaller so, and
    // decodes in about half the time (every picture is decoded at each start).
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    // Each row is read as width * channels contiguous bytes, top row first.
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, const_cast<png_bytep>(picture.at(0, y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return writeFileAtomically(path, bytes);
}

} // namespace kvtools
