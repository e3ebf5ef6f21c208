#pragma once
// The pixels of a mask, kept in main memory beside an image.
//
// Three forms: an 8-bit alpha map (one byte per pixel, row after row), a 1-bit
// hit map (pixel i = y * width + x is bit 7 - i % 8 of byte i / 8, rows not
// padded) or a 32-bit colour table (one ARGB word per pixel). Owned by its
// Mask (or by whoever asked the PNG decoder for it); used on one thread at a time.
#include <cstdint>
#include <memory>
#include <vector>

namespace QZ2 {

struct DecodedPicture;

class MaskData {
public:
    // `byteCount` bytes, width = byteCount, height 1, bitsPerPixel 0: its
    // makers then set the real shape.
    explicit MaskData(int byteCount);
    virtual ~MaskData() = default;

    std::vector<uint8_t> data;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;

    // Turns 8-bit data into the bit map: a bit is set where its byte is at
    // least `threshold`. Data of another depth stay as they are (false).
    bool convertToBits(int threshold);

    // The bit of pixel (x, y) of a bit map; false outside the mask or for other depths.
    [[nodiscard]] bool testBit(int x, int y) const;
    // The byte of pixel (x, y) of an 8-bit map; 0 outside it or for other depths.
    [[nodiscard]] uint8_t byteAt(int x, int y) const;
    // The word of pixel (x, y) of a colour table; 0 outside it or for other depths.
    [[nodiscard]] uint32_t wordAt(int x, int y) const;
};

// Mask kinds.
inline constexpr int kMaskAlpha = 0;
inline constexpr int kMaskBits = 1;
inline constexpr int kMaskColourTable = 2;

// Mask data of a decoded PNG picture for `kind`: kinds 0 and 1 give one byte a
// pixel (palette red, grey, red of RGB, alpha of ARGB), kind 2 one ARGB word a
// pixel; any other kind gives none.
std::unique_ptr<MaskData> makeMaskData(const DecodedPicture& picture, int kind);

} // namespace QZ2
