// The recording device stands in for the GPU in whole-game runs, where the
// resource loader's thread creates textures while the main thread draws and
// empties the log: no line may be lost or freed twice.
#include <gtest/gtest.h>

#include <thread>

#include "host/gpu/RecordingDevice.h"

namespace kv::gpu {
namespace {

TEST(RecordingDevice, TexturesMadeOnAnotherThreadAreLoggedBesideTheDrawing)
{
    RecordingDevice device(Caps{4096, 4096, false, false, true, true}, PresentParameters{});
    constexpr int kTextures = 2000;
    constexpr int kDraws = 4000;
    std::thread loader([&] {
        for (int i = 0; i < kTextures; ++i)
            device.createTexture(4, 4, 0, Format::ARGB8, Pool::Managed);
    });
    for (int i = 0; i < kDraws; ++i)
        device.drawPrimitive(Primitive::TriangleList, 0, 2);
    loader.join();
    EXPECT_EQ(device.count("createTexture"), kTextures);
    EXPECT_EQ(device.count("drawPrimitive"), kDraws);

    std::thread more([&] {
        for (int i = 0; i < kTextures; ++i)
            device.createTexture(4, 4, 0, Format::ARGB8, Pool::Managed);
    });
    for (int i = 0; i < kDraws; ++i) {
        device.drawPrimitive(Primitive::TriangleList, 0, 2);
        if (i % 16 == 0)
            device.clearLog();
    }
    more.join();
    device.clearLog();
    EXPECT_TRUE(device.log.empty());
}

} // namespace
} // namespace kv::gpu
