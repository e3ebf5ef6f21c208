// Any bytes given to the PNG decoder end in a picture or in false, never in a
// crash or a read outside the buffer; a picture also goes through the texel
// and mask rules.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/resources/DecodedPicture.h"
#include "framework/resources/MaskData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int width = 0;
    int height = 0;
    QZ2::readPngSize(data, size, width, height);
    QZ2::DecodedPicture picture;
    if (!QZ2::decodePng(data, size, picture))
        return 0;
    const int frames = 1 + static_cast<int>(size % 4);
    const QZ2::FrameSize frame = QZ2::frameSizeOf(picture, frames, 2);
    std::vector<uint32_t> texels(static_cast<size_t>(frame.width + 1) * static_cast<size_t>(frame.height + 1));
    const QZ2::PixelRect target{reinterpret_cast<uint8_t*>(texels.data()), (frame.width + 1) * 4, frame.width + 1,
                                frame.height + 1};
    for (int i = 0; i < frames; ++i)
        QZ2::writeFrameTexels(picture, i, frames, 2, QZ2::kDecodePadding | (i & 1), target);
    for (int kind = 0; kind < 3; ++kind) {
        auto mask = QZ2::makeMaskData(picture, kind);
        if (mask)
            mask->convertToBits(128);
    }
    return 0;
}
