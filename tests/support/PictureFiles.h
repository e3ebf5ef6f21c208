#pragma once
// Small PNG and JPEG files made in memory by the tests themselves, so no picture
// comes from outside the repository.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace kv::test {

using Bytes = std::vector<unsigned char>;

// PNG colour types of libpng: 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA.
struct PngSpec {
    int width = 1;
    int height = 1;
    int colorType = 2;
    int bitDepth = 8;
    Bytes pixels;  // packed rows as libpng expects them for the type and depth
    Bytes palette; // R, G, B per entry (colour type 3)
    bool interlaced = false;
};
Bytes encodePng(const PngSpec& spec);

// An RGB picture whose pixel (x, y) is (x & 255, y & 255, (x >> 8) * 16 + (y >> 8)).
Bytes coordinatePng(int width, int height);

// A JPEG of a uniform colour (3 components) or grey value (1 component).
Bytes encodeJpeg(int width, int height, int components, const uint8_t colour[3], int quality = 95);

void writeFile(const std::filesystem::path& path, const Bytes& bytes);

} // namespace kv::test
