#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/render/Image.h"
#include "framework/render/ImageData.h"
#include "framework/resources/Mask.h"

namespace {

using namespace QZ2;

// A picture in main memory: one ARGB word a pixel.
class MemoryTexture : public ImageData {
public:
    MemoryTexture(int w, int h) : ImageData(w, h, w, h, true), pixels(size_t(w) * size_t(h), 0u) { pitch = w * 4; }
    void* getBits() override { return pixels.data(); }
    bool lock(bool readOnly) override
    {
        locks.push_back(readOnly);
        return true;
    }
    bool unlock() override { return true; }
    std::vector<uint32_t> pixels;
    std::vector<bool> locks; // each lock's read-only flag
};

// A sheet element's frame over `texture`.
SmartPtr<Image> element(ImageData* texture, std::initializer_list<std::pair<const char*, int>> keys)
{
    SmartPtr<PropertyNode> node = new PropertyNode("element", "element");
    for (const auto& [key, value] : keys)
        node->add(new PropertyValue(key, "", std::to_string(value)));
    return SmartPtr<Image>(new Image(*node, texture));
}

// The mask's rows as text: '#' for a set bit, '.' for a clear one.
std::string bitsOf(const Mask& mask)
{
    std::string out;
    for (int y = 0; y < mask.data->height; ++y) {
        if (y)
            out += '/';
        for (int x = 0; x < mask.data->width; ++x)
            out += mask.data->testBit(x, y) ? '#' : '.';
    }
    return out;
}

TEST(MaskFromFrame, CoversTheFrameWhateverItsSignAndPlace)
{
    // 6 x 2: row 0 solid in columns 0, 1 and 3, row 1 solid in column 0 only.
    SmartPtr<MemoryTexture> texture(new MemoryTexture(6, 2));
    for (int x : {0, 1, 3})
        texture->pixels[size_t(x)] = 0xFF000000u;
    texture->pixels[6] = 0xFF000000u;
    const struct {
        const char* name;
        std::initializer_list<std::pair<const char*, int>> keys;
        const char* bits;
    } cases[] = {
        {"plain", {{"x", 0}, {"y", 0}, {"width", 4}, {"height", 2}}, "##.#/#..."},
        {"mirrored across", {{"minx", 0}, {"maxx", 4}, {"width", -4}, {"height", 2}}, "#.##/...#"},
        {"mirrored upright", {{"x", 0}, {"miny", 0}, {"maxy", 2}, {"width", 4}, {"height", -2}}, "#.../##.#"},
        {"starts left of the texture", {{"maxx", 2}, {"width", 4}, {"height", 1}}, "..##"},
        {"starts above the texture", {{"x", 0}, {"maxy", 1}, {"width", 2}, {"height", 2}}, "../##"},
        {"runs past the right edge", {{"x", 3}, {"y", 0}, {"width", 5}, {"height", 1}}, "#...."},
        {"wholly outside", {{"x", -9}, {"y", 7}, {"width", 2}, {"height", 1}}, ".."},
    };
    for (const auto& c : cases) {
        SmartPtr<Image> image = element(texture.get(), c.keys);
        ASSERT_NE(image->getFirstFrame(), nullptr) << c.name;
        SmartPtr<Mask> mask(new Mask(image->getFirstFrame(), 128));
        ASSERT_TRUE(mask->data) << c.name;
        EXPECT_EQ(mask->maskKind, kMaskBits) << c.name;
        EXPECT_EQ(bitsOf(*mask), c.bits) << c.name;
    }
}

// Reading for a mask changes nothing: a lock that may write would have the picture
// uploaded again, and a device keep a copy of its pixels from then on.
TEST(MaskFromFrame, ReadsThePictureWithAReadOnlyLock)
{
    SmartPtr<MemoryTexture> texture(new MemoryTexture(4, 2));
    texture->pixels[1] = 0xFF000000u;
    SmartPtr<Image> image = element(texture.get(), {{"x", 0}, {"y", 0}, {"width", 4}, {"height", 2}});
    ASSERT_NE(image->getFirstFrame(), nullptr);
    SmartPtr<Mask> mask(new Mask(image->getFirstFrame(), 128));
    ASSERT_TRUE(mask->data);
    EXPECT_EQ(bitsOf(*mask), ".#../....");
    EXPECT_EQ(texture->locks, std::vector<bool>{true});
    EXPECT_EQ(texture->lockCount, 0) << "and unlocked again";
}

TEST(MaskFromFrame, FrameLargerThanAnyTextureMakesNoMask)
{
    SmartPtr<MemoryTexture> texture(new MemoryTexture(2, 2));
    SmartPtr<Image> image = element(texture.get(), {{"x", 0}, {"y", 0}, {"width", -100000}, {"height", 100000}});
    SmartPtr<Mask> mask(new Mask(image->getFirstFrame(), 1));
    EXPECT_FALSE(mask->data);
    EXPECT_FALSE(mask->isLoaded());
}

} // namespace
