// Any bytes given to the JPEG decoder end in a picture or in false, never in a
// crash or a read outside the buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/resources/DecodedPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int width = 0;
    int height = 0;
    QZ2::readJpegSize(data, size, width, height);
    QZ2::DecodedPicture picture;
    if (!QZ2::decodeJpeg(data, size, picture))
        return 0;
    const QZ2::FrameSize frame = QZ2::frameSizeOf(picture, 1, 1);
    std::vector<uint32_t> texels(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height));
    const QZ2::PixelRect target{reinterpret_cast<uint8_t*>(texels.data()), frame.width * 4, frame.width,
                                frame.height};
    QZ2::writeFrameTexels(picture, 0, 1, 1, QZ2::kDecodeAlphaOnly, target);
    return 0;
}
