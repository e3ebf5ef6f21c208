/*
 * Builds mask pixels from a decoded picture and reads them back by coordinate. makeMaskData gives
 * a byte map or a word map, and convertToBits can later pack a byte map into bits. bitsPerPixel
 * says which form the shared byte vector holds, and each reader answers false or 0 when it does
 * not match its own form.
 */
#include "framework/resources/MaskData.h"

#include <cstring>

#include "framework/resources/DecodedPicture.h"

namespace QZ2 {

MaskData::MaskData(int byteCount)
    : data(static_cast<size_t>(byteCount > 0 ? byteCount : 0)), width(byteCount), height(1)
{
}

bool MaskData::convertToBits(int threshold)
{
    // Also stops a second conversion, which would take packed bits for alpha bytes.
    if (bitsPerPixel != 8)
        return false;
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Rounds up to whole bytes: 10 pixels need (10 + 7) / 8 = 2.
    std::vector<uint8_t> bits((n + 7) / 8, 0);
    for (size_t i = 0; i < n && i < data.size(); ++i) {
        // Pixel 10 goes to byte 1 as 0x80 >> 2 = 0x20.
        if (data[i] >= threshold)
            bits[i / 8] |= static_cast<uint8_t>(0x80u >> (i % 8));
    }
    data = std::move(bits);
    bitsPerPixel = 1;
    return true;
}

bool MaskData::testBit(int x, int y) const
{
    if (bitsPerPixel != 1 || x < 0 || y < 0 || x >= width || y >= height)
        return false;
    const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
    // With width 8, pixel (3, 1) is i = 11: byte 1, mask 0x10.
    return i / 8 < data.size() && (data[i / 8] & (0x80u >> (i % 8))) != 0;
}

uint8_t MaskData::byteAt(int x, int y) const
{
    if (bitsPerPixel != 8 || x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
    return i < data.size() ? data[i] : 0;
}

uint32_t MaskData::wordAt(int x, int y) const
{
    if (bitsPerPixel != 32 || x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
    uint32_t word = 0;
    // The whole word must lie inside the data: i = 2 needs 12 bytes.
    if ((i + 1) * 4 <= data.size())
        std::memcpy(&word, data.data() + i * 4, 4);
    return word;
}

std::unique_ptr<MaskData> makeMaskData(const DecodedPicture& picture, int kind)
{
    if (picture.width <= 0 || picture.height <= 0)
        return nullptr;
    const int pixels = picture.width * picture.height;
    if (kind == kMaskAlpha || kind == kMaskBits) {
        auto mask = std::make_unique<MaskData>(pixels);
        mask->width = picture.width;
        mask->height = picture.height;
        mask->bitsPerPixel = 8;
        const int step = picture.bytesPerPixel();
        uint8_t* out = mask->data.data();
        for (int y = 0; y < picture.height; ++y) {
            // The source restarts at each row while the output runs on, so padding in the
            // picture's rows never reaches the mask.
            const uint8_t* p = picture.row(y);
            // Palette entries take three bytes, red first: index 5 reads byte 15.
            for (int x = 0; x < picture.width; ++x, p += step)
                *out++ = picture.layout == PixelLayout::Palette8 ? picture.palette[static_cast<size_t>(*p) * 3] : *p;
        }
        return mask;
    }
    if (kind == kMaskColourTable) {
        auto mask = std::make_unique<MaskData>(pixels * 4);
        mask->width = picture.width;
        mask->height = picture.height;
        mask->bitsPerPixel = 32;
        uint8_t* out = mask->data.data();
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x, out += 4) {
                const uint32_t word = texelAt(picture, x, y, false);
                std::memcpy(out, &word, 4);
            }
        return mask;
    }
    return nullptr;
}

} // namespace QZ2
