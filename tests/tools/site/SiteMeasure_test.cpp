// The dig sites' measures on small pictures made here: each tells apart what it
// is meant to and gives nothing for a mere tint.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/common/SiteMeasure.h"

namespace {

using namespace kvtools::site;

struct Pic {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

constexpr std::uint32_t argb(Rgb c, int a = 255)
{
    return std::uint32_t(a) << 24 | std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | std::uint32_t(c.b);
}

Pic paint(int w, int h, const std::function<std::uint32_t(int, int)>& at)
{
    Pic p{w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.pixels.push_back(at(x, y));
    return p;
}

const Rgb kGround{0xE9, 0xE2, 0xD0};
const Rgb kInk{0x3A, 0x24, 0x10};

// A 120 x 80 hole: a heap of `soil` round a pit, an ink rim, clear corners.
Pic hole(Rgb soil)
{
    return paint(120, 80, [soil](int x, int y) {
        const double hx = (x + 0.5 - 60) / 56, hy = (y + 0.5 - 44) / 36;
        const double px = (x + 0.5 - 60) / 50, py = (y + 0.5 - 46) / 29.6;
        const double heap = hx * hx + hy * hy;
        if (heap > 1.0)
            return 0u;
        if (px * px + py * py <= 1.0)
            return argb({0x1E, 0x12, 0x08});
        return heap > 0.9 ? argb(kInk) : argb(soil);
    });
}

TEST(SiteMeasure, AHeapOfTheGroundsOwnColourHasNoContrastADarkOneHasMuch)
{
    EXPECT_LT(heapContrast(hole(kGround), 60, 46, 50, 29.6, kGround), 1.05);
    EXPECT_GT(heapContrast(hole({0xA0, 0x70, 0x3F}), 60, 46, 50, 29.6, kGround), 3.0);
    // Only the pit and the rim: nothing of a heap to read.
    EXPECT_DOUBLE_EQ(heapContrast(hole(kInk), 60, 46, 50, 29.6, kGround), 1.0);
}

// A ground of one colour with a few stones; the same with the colours swapped.
Pic ground(Rgb base, Rgb stone, int every)
{
    return paint(200, 100, [=](int x, int y) { return argb((x / 5 + y / 5) % every == 0 ? stone : base); });
}

TEST(SiteMeasure, FlatGroundHasNoDetailAndATintedCopyDiffersInNone)
{
    const Box all{0, 0, 200, 100};
    EXPECT_DOUBLE_EQ(share(detailMask(paint(200, 100, [](int, int) { return argb(kGround); }), all)), 0.0);
    const auto stones = detailMask(ground(kGround, {0x80, 0x70, 0x60}, 4), all);
    EXPECT_NEAR(share(stones), 0.25, 0.02);
    const auto tinted = detailMask(ground({0xC7, 0x68, 0x3A}, {0x40, 0x20, 0x10}, 4), all);
    EXPECT_DOUBLE_EQ(maskDifference(stones, tinted), 0.0);
    const auto other = detailMask(ground(kGround, {0x80, 0x70, 0x60}, 3), all);
    EXPECT_GT(maskDifference(stones, other), 0.5);
}

// A sky with a triangle of `fill` whose apex stands at `apex`.
Pic landmark(int apex, Rgb fill)
{
    return paint(300, 100, [=](int x, int y) {
        const bool inside = y > 10 && std::abs(x - apex) < (y - 10);
        return argb(inside ? fill : Rgb{0x9C, 0xCB, 0xEA});
    });
}

TEST(SiteMeasure, ATintKeepsTheSkylineAnotherShapeMovesIt)
{
    const auto first = skyline(landmark(150, {0xD9, 0xA7, 0x5E}), 50, 250, 100);
    EXPECT_EQ(first[100], 11); // the apex
    EXPECT_EQ(first[0], 100);  // open sky to the bottom
    EXPECT_DOUBLE_EQ(skylineDistance(first, skyline(landmark(150, {0x3F, 0x7A, 0x4A}), 50, 250, 100)), 0.0);
    EXPECT_GT(skylineDistance(first, skyline(landmark(230, {0xD9, 0xA7, 0x5E}), 50, 250, 100)), 25.0);
}

// A prop drawn with ink lines over its fill: a box outlined in ink with a plank line
// at `plank`, a soft ink shadow beside it.
Pic prop(Rgb fill, int plank)
{
    return paint(60, 40, [=](int x, int y) {
        if (x >= 50)
            return argb(kInk, 90); // the shadow: ink, but no line
        if (x < 10 || x >= 40 || y < 5 || y >= 35)
            return 0u;
        const bool rim = x < 12 || x >= 38 || y < 7 || y >= 33;
        return argb(rim || y == plank ? kInk : fill);
    });
}

TEST(SiteMeasure, ATintKeepsAPropsInkLinesAnotherDrawingMovesThem)
{
    const auto lines = inkMask(prop({0xB0, 0x7A, 0x3A}, 20));
    ASSERT_EQ(lines.size(), 60u * 40u);
    EXPECT_NEAR(share(lines), (30.0 * 30 - 26.0 * 26 + 26) / (60 * 40), 1e-9); // the rim and one plank line
    EXPECT_FALSE(lines[20 * 60 + 55]);                                       // the shadow
    EXPECT_DOUBLE_EQ(maskDifference(lines, inkMask(prop({0xB2, 0x2E, 0x2E}, 20))), 0.0);
    EXPECT_GT(maskDifference(lines, inkMask(prop({0xB0, 0x7A, 0x3A}, 12))), 0.05);
    const Pic blank = paint(60, 40, [](int, int) { return 0u; });
    EXPECT_DOUBLE_EQ(maskDifference(lines, inkMask(blank)), 1.0);
}

TEST(SiteMeasure, DirtCoversTheShareOfTheScaledFindUnderIt)
{
    const Pic find = paint(64, 64, [](int x, int y) { return x >= 16 && x < 48 && y >= 16 && y < 48 ? argb(kInk) : 0u; });
    const Pic clear = paint(64, 64, [](int, int) { return 0u; });
    const Pic lowerHalf = paint(64, 64, [](int, int y) { return y >= 32 ? argb(kInk) : 0u; });
    EXPECT_DOUBLE_EQ(coveredShare(find, 1.0, clear), 0.0);
    EXPECT_NEAR(coveredShare(find, 1.0, lowerHalf), 0.5, 0.01);
    // Drawn at half its size the find lies in the dirt picture's middle 16 rows.
    const Pic band = paint(64, 64, [](int, int y) { return y >= 24 && y < 40 ? argb(kInk) : 0u; });
    EXPECT_NEAR(coveredShare(find, 0.5, band), 1.0, 0.01);
    EXPECT_NEAR(coveredShare(find, 1.0, band), 0.5, 0.01);
}

} // namespace
