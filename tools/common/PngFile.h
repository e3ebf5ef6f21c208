#pragma once
// Writing PNG files for the data set: 8-bit grey (masks, font layers) or 8-bit
// RGBA with straight alpha. No time or text chunks, so the same pixels always
// give the same bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace kvtools {

struct Picture {
    int width = 0;
    int height = 0;
    int channels = 4; // 1 grey, 4 RGBA
    std::vector<std::uint8_t> pixels;

    Picture() = default;
    Picture(int w, int h, int c) : width(w), height(h), channels(c), pixels(size_t(w) * size_t(h) * size_t(c), 0) {}
    std::uint8_t* at(int x, int y) { return &pixels[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels)]; }
    [[nodiscard]] const std::uint8_t* at(int x, int y) const
    {
        return &pixels[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels)];
    }
};

// Writes the picture whole (through a temporary name); false with a message on error.
bool writePng(const std::string& path, const Picture& picture);

} // namespace kvtools
