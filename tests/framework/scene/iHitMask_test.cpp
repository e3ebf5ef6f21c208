/*
 * Checks mask hit testing on a sprite: a point hits only where the mask's value reaches the
 * threshold. The mask is either built from the picture's alpha on the first test that needs it and
 * then kept, or assigned ready-made as a declared mask. Most tests call hitTestMask directly with
 * picture coordinates. The last one goes through hitTest, so the sprite's position, scale and
 * rotation are undone before the mask is read.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/core/SmartPtr.h"
#include "framework/resources/Mask.h"
#include "framework/resources/MaskData.h"
#include "framework/scene/Sprite.h"
#include "framework/scene/iHitMask.h"
#include "tests/framework/scene/SceneTestSupport.h"

namespace {

using namespace QZ2;
using scenetest::MemoryImageData;

// A 8 x 4 picture, opaque but for pixel (3, 2) at alpha 128 and (4, 2) at 127.
SmartPtr<Image> picture(MemoryImageData** pixels)
{
    auto* data = new MemoryImageData(8, 4);
    for (uint32_t& p : data->pixels)
        p = 0xFF00FF00;
    // The top byte is alpha, so these two neighbours in row 2 sit on either side of a threshold of
    // 128: 0x80 is 128 and 0x7F is 127.
    data->pixels[2 * 8 + 3] = 0x80FFFFFF;
    data->pixels[2 * 8 + 4] = 0x7FFFFFFF;
    *pixels = data;
    return SmartPtr<Image>(new Image(data, 1, 1));
}

// A sprite hit only where its picture is solid enough.
class MaskedSprite : public Sprite, public iHitMask {
public:
    explicit MaskedSprite(Image* image) : Sprite(0, 0, image) {}
    ImageFrame* getMaskFrame() override { return image ? image->getFirstFrame() : nullptr; }
    bool hitTest(float gx, float gy) override
    {
        // The mask is indexed in picture pixels, so the global point has to be converted before
        // the lookup; the sprite's own test runs first and rejects with the untouched global
        // point.
        if (!Sprite::hitTest(gx, gy))
            return false;
        const Point_t<float> local = globalToLocal(gx, gy);
        return hitTestMask(PointF(local.x, local.y));
    }
};

TEST(iHitMask, ThresholdDecidesAndPointsTruncate)
{
    MemoryImageData* pixels = nullptr;
    SmartPtr<Image> image = picture(&pixels);
    SmartPtr<MaskedSprite> s(new MaskedSprite(image));
    EXPECT_FALSE(s->hitTestMask(PointF(0, 0))); // no threshold, no "hitmask": never hit
    EXPECT_EQ(s->mask.get(), nullptr);

    s->threshold = 128;
    // Coordinates truncate toward zero: 3.9, 2.5 reads pixel (3, 2), and -0.5 still lands in
    // column 0, while -1.0 falls outside. The far edges, 8 and 4, are outside too.
    const struct {
        float x, y;
        bool hit;
    } cases[] = {{3.9f, 2.5f, true}, {4.0f, 2.0f, false}, {-0.5f, 0.0f, true}, {-1.0f, 0.0f, false},
                 {7.9f, 3.9f, true}, {8.0f, 0.0f, false}, {0.0f, 4.0f, false}};
    for (const auto& k : cases)
        EXPECT_EQ(s->hitTestMask(PointF(k.x, k.y)), k.hit) << k.x << "," << k.y;
    EXPECT_NE(s->mask.get(), nullptr);
}

TEST(iHitMask, ReleasedMaskIsBuiltAgain)
{
    MemoryImageData* pixels = nullptr;
    SmartPtr<Image> image = picture(&pixels);
    SmartPtr<MaskedSprite> s(new MaskedSprite(image));
    s->threshold = 128;
    EXPECT_FALSE(s->hitTestMask(PointF(4, 2)));
    // The pixel turns opaque behind the mask already built from it, so the answer changes only
    // after releaseMask.
    pixels->pixels[2 * 8 + 4] = 0xFFFFFFFF;
    EXPECT_FALSE(s->hitTestMask(PointF(4, 2))); // the cached mask
    s->releaseMask();
    EXPECT_TRUE(s->hitTestMask(PointF(4, 2)));
}

// A declared mask as a mask resource loads it: 8-bit values, 4 x 1, of the given kind.
SmartPtr<Mask> loadedMask(int kind)
{
    SmartPtr<Mask> mask(new Mask(std::string("masks/door.png")));
    mask->maskKind = kind;
    mask->data = std::make_unique<MaskData>(4);
    mask->data->width = 4;
    mask->data->height = 1;
    mask->data->bitsPerPixel = 8;
    mask->data->data = {0, 127, 128, 255};
    return mask;
}

TEST(iHitMask, ADeclaredMaskOfEitherKindHitsWhereItsValueReachesTheThreshold)
{
    struct Case {
        int kind;
        int threshold; // -1: the declaration gave none
        bool hits[4];
    };
    const Case cases[] = {
        {kMaskAlpha, 128, {false, false, true, true}}, {kMaskBits, 128, {false, false, true, true}},
        {kMaskAlpha, 255, {false, false, false, true}}, {kMaskBits, 1, {false, true, true, true}},
        // Without a threshold of its own the mask keeps its own one.
        {kMaskAlpha, -1, {false, false, true, true}}, {kMaskBits, -1, {false, false, true, true}},
    };
    for (const Case& c : cases) {
        // There is no picture here, so a hit can come only from the assigned mask.
        SmartPtr<MaskedSprite> s(new MaskedSprite(nullptr));
        s->mask = loadedMask(c.kind);
        s->threshold = c.threshold;
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(s->hitTestMask(PointF(float(x), 0.0f)), c.hits[x])
                << "kind " << c.kind << ", threshold " << c.threshold << ", x " << x;
    }
}

TEST(iHitMask, NoFrameMeansNoHit)
{
    SmartPtr<MaskedSprite> s(new MaskedSprite(nullptr));
    // With a threshold set, the miss comes from the missing frame and not from a missing
    // threshold.
    s->threshold = 1;
    EXPECT_FALSE(s->hitTestMask(PointF(0, 0)));
    EXPECT_EQ(s->mask.get(), nullptr);
}

TEST(iHitMask, HitsThroughPlacementAndMask)
{
    MemoryImageData* pixels = nullptr;
    SmartPtr<Image> image = picture(&pixels);
    SmartPtr<GameNode> root(new GameNode);
    auto* s = new MaskedSprite(image);
    GameNode::addChild(s, root);
    s->threshold = 128;
    s->setPosition(100, 100);
    s->setScale(2.0f);
    // At scale 2 the point (107.8, 105) maps back to (3.9, 2.5), the pixel with alpha 128.
    EXPECT_TRUE(s->hitTest(100 + 2 * 3.9f, 100 + 2 * 2.5f));
    EXPECT_FALSE(s->hitTest(100 + 2 * 4.2f, 100 + 2 * 2.5f));
    // Same column one row up, at (4, 1), is opaque, so the miss before it came from the mask and
    // not from the sprite's bounds.
    EXPECT_TRUE(s->hitTest(100 + 2 * 4.2f, 100 + 2 * 1.5f));
    s->setRotation(float(M_PI)); // a half turn about the top-left corner
    EXPECT_TRUE(s->hitTest(100 - 2 * 3.9f, 100 - 2 * 2.5f));
    EXPECT_FALSE(s->hitTest(100 - 2 * 4.2f, 100 - 2 * 2.5f));
}

} // namespace
