// The OpenGL device drawn for real under the offscreen driver, read back pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include "host/Memory.h"
#include "host/System.h"
#include "tests/host/GlTestContext.h"
#include "tests/support/ResidentPages.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

using namespace kv::gpu;
using kv::test::GlTestContext;

namespace {

int channel(uint32_t argb, int shift) { return int((argb >> shift) & 0xFF); }

bool near(uint32_t a, uint32_t b, int tolerance = 1)
{
    for (int shift : {0, 8, 16, 24})
        if (std::abs(channel(a, shift) - channel(b, shift)) > tolerance)
            return false;
    return true;
}

// Each table of cases below prints and names its tests by the case's name.
template <class Case>
    requires requires(const Case& c) { std::string_view(c.name); }
std::ostream& operator<<(std::ostream& os, const Case& c)
{
    return os << c.name;
}

constexpr auto caseName = [](const auto& info) { return std::string(info.param.name); };

// The renderer's usual pipeline on a device: shared buffers, screen projection,
// linear clamped sampling, vertex colour combined with the texture.
struct Pipeline {
    std::shared_ptr<Device> device = GlTestContext::makeDevice();
    std::shared_ptr<VertexBuffer> vertices;
    std::shared_ptr<IndexBuffer> indices;
    int used = 0;
    int usedIndices = 0;

    Pipeline()
    {
        vertices = device->createVertexBuffer(256 * 28, UsageDynamic | UsageWriteOnly);
        indices = device->createIndexBuffer(384 * 2, UsageDynamic | UsageWriteOnly);
        device->setStreamSource(vertices, 28);
        device->setIndices(indices);
        setTwoDimensionalStates(*device);
        target(device->getBackBuffer());
    }

    void target(const std::shared_ptr<Surface>& surface)
    {
        ASSERT_EQ(device->setRenderTarget(surface), Result::Ok);
        device->setTransform(TransformKind::Projection,
                             Matrix4::orthographic(float(surface->width()), float(surface->height()), -2, 10));
    }

    // Untextured pixels only: flat colour.
    void flat()
    {
        device->setTextureStageState(StageState::ColorOp, StageSelectArg1);
        device->setTextureStageState(StageState::ColorArg1, ArgDiffuse);
        device->setTextureStageState(StageState::AlphaOp, StageSelectArg1);
        device->setTextureStageState(StageState::AlphaArg1, ArgDiffuse);
    }

    // A quad covering pixels [x, x + w) x [y, y + h), drawn as an indexed list.
    void quad(float x, float y, float w, float h, uint32_t colour) { quad(x, y, w, h, colour, {0, 0, 1, 1}); }

    // The same with texture coordinates from (u0, v0) at its top left corner to
    // (u1, v1) at its bottom right.
    void quad(float x, float y, float w, float h, uint32_t colour, std::array<float, 4> uv)
    {
        auto* v = static_cast<Vertex*>(vertices->lock(LockNoOverwrite)) + used;
        const float x0 = x - 0.5f, y0 = y - 0.5f, x1 = x + w - 0.5f, y1 = y + h - 0.5f;
        v[0] = {x0, y0, 0, 1, colour, uv[0], uv[1]};
        v[1] = {x1, y0, 0, 1, colour, uv[2], uv[1]};
        v[2] = {x1, y1, 0, 1, colour, uv[2], uv[3]};
        v[3] = {x0, y1, 0, 1, colour, uv[0], uv[3]};
        vertices->unlock();
        auto* i = static_cast<uint16_t*>(indices->lock(LockNoOverwrite)) + usedIndices;
        const auto f = uint16_t(used);
        const uint16_t list[6] = {f, uint16_t(f + 1), uint16_t(f + 2), f, uint16_t(f + 2), uint16_t(f + 3)};
        std::copy(std::begin(list), std::end(list), i);
        indices->unlock();
        ASSERT_EQ(device->beginScene(), Result::Ok);
        ASSERT_EQ(device->drawIndexedPrimitive(Primitive::TriangleList, 0, used, 4, usedIndices, 2), Result::Ok);
        ASSERT_EQ(device->endScene(), Result::Ok);
        used += 4;
        usedIndices += 6;
    }

    // Two triangles from these vertices, through the indices when there are any
    // (counted from the first of the vertices).
    void draw(Primitive type, const std::vector<Vertex>& corners, const std::vector<uint16_t>& index)
    {
        auto* v = static_cast<Vertex*>(vertices->lock(LockNoOverwrite)) + used;
        std::copy(corners.begin(), corners.end(), v);
        vertices->unlock();
        ASSERT_EQ(device->beginScene(), Result::Ok);
        if (index.empty()) {
            ASSERT_EQ(device->drawPrimitive(type, used, 2), Result::Ok);
        } else {
            auto* i = static_cast<uint16_t*>(indices->lock(LockNoOverwrite)) + usedIndices;
            for (uint16_t n : index)
                *i++ = uint16_t(used + n);
            indices->unlock();
            ASSERT_EQ(device->drawIndexedPrimitive(type, 0, used, int(corners.size()), usedIndices, 2), Result::Ok);
            usedIndices += int(index.size());
        }
        ASSERT_EQ(device->endScene(), Result::Ok);
        used += int(corners.size());
    }

    std::vector<uint32_t> pixels(Surface& surface) { return kv::test::readPixels(*device, surface); }
};

std::shared_ptr<Texture> makeTexture(Device& device, int w, int h, const std::vector<uint32_t>& texels,
                                     Format format = Format::ARGB8)
{
    auto texture = device.createTexture(w, h, UsageNone, format, Pool::Managed);
    LockedRect rect;
    EXPECT_TRUE(texture->lock(rect, LockNone));
    for (int y = 0; y < h; ++y)
        std::copy_n(texels.begin() + y * w, w, reinterpret_cast<uint32_t*>(static_cast<char*>(rect.bits) + y * rect.pitch));
    texture->unlock();
    return texture;
}

} // namespace

TEST(GlDevice, TexturedQuadCoversExactlyItsPixelsWithLinearFiltering)
{
    KV_REQUIRE_GL();
    Pipeline p;
    const std::vector<uint32_t> texels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF,
                                          0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0,
                                          0xFF808080, 0xFF000000, 0xFFFFFF00, 0xFF00FFFF};
    auto texture = makeTexture(*p.device, 4, 3, texels);
    p.device->clear(0xFF000000 | 0x123456);
    p.device->setTexture(texture);
    p.quad(10, 7, 4, 3, 0xFFFFFFFF);
    const auto pixels = p.pixels(*p.device->getBackBuffer());
    ASSERT_EQ(pixels.size(), size_t(GlTestContext::kWidth * GlTestContext::kHeight));
    auto at = [&](int x, int y) { return pixels[size_t(y * GlTestContext::kWidth + x)]; };
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_TRUE(near(at(10 + x, 7 + y), texels[size_t(y * 4 + x)]))
                << x << "," << y << ": " << std::hex << at(10 + x, 7 + y);
    for (auto [x, y] : {std::pair{9, 7}, {14, 7}, {10, 6}, {10, 10}, {13, 9 + 1}})
        EXPECT_EQ(at(x, y) & 0xFFFFFF, 0x123456u) << x << "," << y;
}

namespace {

struct BlendCase {
    const char* name;
    uint32_t src, dst, op;
    bool separateMax;
    uint32_t expected; // source 0x80FF0000 over destination 0x400000FF
};

class GlDeviceBlend : public ::testing::TestWithParam<BlendCase> {};

} // namespace

TEST_P(GlDeviceBlend, CombinesSourceAndTargetByTheFactors)
{
    KV_REQUIRE_GL();
    const BlendCase& c = GetParam();
    Pipeline p;
    auto target = p.device->createTexture(8, 8, UsageRenderTarget, Format::ARGB8, Pool::Default);
    p.target(target->surfaceLevel0());
    p.flat();
    p.device->clear(0x400000FF);
    p.device->setRenderState(RenderState::SrcBlend, c.src);
    p.device->setRenderState(RenderState::DestBlend, c.dst);
    p.device->setRenderState(RenderState::BlendOp, c.op);
    p.device->setRenderState(RenderState::SeparateAlphaBlendEnable, c.separateMax ? 1 : 0);
    p.device->setRenderState(RenderState::BlendOpAlpha, BlendOpMax);
    p.quad(2, 2, 4, 4, 0x80FF0000);
    const auto pixels = p.pixels(*target->surfaceLevel0());
    EXPECT_TRUE(near(pixels[size_t(3 * 8 + 3)], c.expected, 2)) << std::hex << pixels[size_t(3 * 8 + 3)];
    EXPECT_EQ(pixels[0], 0x400000FFu); // outside the quad
}

INSTANTIATE_TEST_SUITE_P(
    Factors, GlDeviceBlend,
    ::testing::Values(
        // alpha 0x80 = 0.502: colour = src*0.502 + dst*0.498, alpha likewise
        BlendCase{"SrcAlphaInvSrcAlpha", BlendSrcAlpha, BlendInvSrcAlpha, BlendOpAdd, false, 0x607F007F},
        BlendCase{"SrcAlphaOne", BlendSrcAlpha, BlendOne, BlendOpAdd, false, 0x808000FF},
        BlendCase{"DestColorZero", BlendDestColor, BlendZero, BlendOpAdd, false, 0x20000000},
        BlendCase{"OneZero", BlendOne, BlendZero, BlendOpAdd, false, 0x80FF0000},
        // separate alpha with MAX: colour blends, alpha is the larger one
        BlendCase{"SeparateAlphaMax", BlendSrcAlpha, BlendInvSrcAlpha, BlendOpAdd, true, 0x807F007F}),
    caseName);

namespace {

std::vector<uint32_t> randomTexels(int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint32_t> texels(size_t(count), 0);
    for (uint32_t& t : texels)
        t = uint32_t(random());
    return texels;
}

GlDevice& glDevice(Pipeline& p)
{
    return dynamic_cast<GlDevice&>(*p.device);
}

struct SamplingCase {
    const char* name;
    bool onTarget;         // drawn into a render target (drawn upside down) instead of the screen
    float x, y, w, h;      // the quad on the screen, in pixels
    float tu, tv, tw, th;  // the texels it shows, from a 40 x 30 picture
    uint32_t colour;
    bool nearest;          // each pixel centre falls on a texel centre
};

class GlDeviceSampling : public ::testing::TestWithParam<SamplingCase> {};

} // namespace

// Linear sampling whose pixel centres all fall on texel centres is drawn as
// nearest, with the same pixels; anything else is drawn as asked.
TEST_P(GlDeviceSampling, LinearSamplingIsDrawnAsNearestOnlyWhereEachPixelMeetsATexelCentre)
{
    KV_REQUIRE_GL();
    const SamplingCase& c = GetParam();
    Pipeline p;
    std::shared_ptr<Texture> target;
    if (c.onTarget) {
        target = p.device->createTexture(GlTestContext::kWidth, GlTestContext::kHeight, UsageRenderTarget,
                                         Format::ARGB8, Pool::Default);
        p.target(target->surfaceLevel0());
    }
    const std::shared_ptr<Surface> surface = c.onTarget ? target->surfaceLevel0() : p.device->getBackBuffer();
    constexpr int kWidth = 40, kHeight = 30;
    p.device->setTexture(makeTexture(*p.device, kWidth, kHeight, randomTexels(kWidth * kHeight, 43)));
    // Coordinates as the drawing code makes them: texel positions over the size, in floats.
    const std::array<float, 4> uv = {c.tu / float(kWidth), c.tv / float(kHeight), (c.tu + c.tw) / float(kWidth),
                                     (c.tv + c.th) / float(kHeight)};
    auto draw = [&](bool shortcuts, uint32_t filter) {
        glDevice(p).allowShortcuts(shortcuts);
        p.device->setSamplerState(SamplerState::MagFilter, filter);
        p.device->setSamplerState(SamplerState::MinFilter, filter);
        p.device->clear(0xFF204060);
        p.quad(c.x, c.y, c.w, c.h, c.colour, uv);
        return p.pixels(*surface);
    };
    const auto asked = draw(false, FilterLinear);
    const auto nearestBefore = glDevice(p).shortcuts().nearest;
    const auto drawn = draw(true, FilterLinear);
    EXPECT_EQ(glDevice(p).shortcuts().nearest - nearestBefore, c.nearest ? 1 : 0);
    EXPECT_TRUE(drawn == asked) << "the pixels changed";
    const auto nearest = draw(false, FilterPoint);
    if (c.nearest)
        EXPECT_TRUE(nearest == asked) << "linear sampling here is nearest sampling";
    else
        EXPECT_FALSE(nearest == asked) << "a case that nearest sampling would draw the same proves nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlDeviceSampling,
    ::testing::Values(
        SamplingCase{"WholePicture", false, 5, 7, 40, 30, 0, 0, 40, 30, 0xFFFFFFFF, true},
        SamplingCase{"PartOfAPicture", false, 3, 2, 17, 11, 13, 9, 17, 11, 0xFFFFFFFF, true},
        SamplingCase{"TintedAndTranslucent", false, 30, 20, 9, 21, 31, 0, 9, 21, 0x80C0A0FF, true},
        SamplingCase{"OnARenderTarget", true, 11, 4, 23, 19, 2, 7, 23, 19, 0xFFFFFFFF, true},
        SamplingCase{"PastThePicturesEdge", false, 0, 0, 40, 30, 20, 10, 40, 30, 0xFFFFFFFF, true},
        SamplingCase{"HalfAPixelAside", false, 5.5f, 7, 20, 10, 0, 0, 20, 10, 0xFFFFFFFF, false},
        SamplingCase{"AThirdOfATexelAside", false, 5, 7, 20, 10, 0.33f, 0, 20, 10, 0xFFFFFFFF, false},
        SamplingCase{"Stretched", false, 2, 2, 40, 20, 0, 0, 20, 10, 0xFFFFFFFF, false},
        SamplingCase{"Shrunk", false, 2, 2, 20, 15, 0, 0, 40, 30, 0xFFFFFFFF, false}),
    caseName);

namespace {

struct BlendingCase {
    const char* name;
    bool textured;
    bool oneTranslucentTexel;  // one texel of the opaque black picture has alpha 0xFE
    uint32_t colour;           // of the vertices
    uint32_t src, dst, op;
    uint32_t alphaOp, alphaArg1;
    bool separateKeeps;        // alpha blended on its own, keeping the target's
    bool leftOff;              // blending could only copy the source
};

class GlDeviceBlending : public ::testing::TestWithParam<BlendingCase> {};

} // namespace

// Blending is left off only where it could only copy the source, with the same
// pixels; a translucent texel or vertex, or factors that keep the target, blend.
TEST_P(GlDeviceBlending, BlendingIsLeftOffOnlyWhereItCouldOnlyCopyAnOpaqueSource)
{
    KV_REQUIRE_GL();
    const BlendingCase& c = GetParam();
    Pipeline p;
    auto target = p.device->createTexture(8, 8, UsageRenderTarget, Format::ARGB8, Pool::Default);
    p.target(target->surfaceLevel0());
    p.device->setRenderState(RenderState::SrcBlend, c.src);
    p.device->setRenderState(RenderState::DestBlend, c.dst);
    p.device->setRenderState(RenderState::BlendOp, c.op);
    p.device->setRenderState(RenderState::SeparateAlphaBlendEnable, c.separateKeeps ? 1 : 0);
    p.device->setRenderState(RenderState::SrcBlendAlpha, BlendZero);
    p.device->setRenderState(RenderState::DestBlendAlpha, BlendOne);
    p.device->setRenderState(RenderState::BlendOpAlpha, BlendOpAdd);
    if (c.textured) {
        std::vector<uint32_t> texels(16, 0xFF000000);
        if (c.oneTranslucentTexel)
            texels[5] = 0xFE000000;
        p.device->setTexture(makeTexture(*p.device, 4, 4, texels));
        p.device->setTextureStageState(StageState::ColorOp, StageModulate);
        p.device->setTextureStageState(StageState::ColorArg1, ArgTexture);
        p.device->setTextureStageState(StageState::AlphaOp, c.alphaOp);
        p.device->setTextureStageState(StageState::AlphaArg1, c.alphaArg1);
    } else {
        p.flat();
    }
    auto draw = [&](bool shortcuts, bool blend) {
        glDevice(p).allowShortcuts(shortcuts);
        p.device->setRenderState(RenderState::AlphaBlendEnable, blend ? 1 : 0);
        p.device->clear(0x80FFFFFF);
        p.quad(2, 2, 4, 4, c.colour);
        return p.pixels(*target->surfaceLevel0());
    };
    const auto asked = draw(false, true);
    const auto unblendedBefore = glDevice(p).shortcuts().unblended;
    const auto drawn = draw(true, true);
    EXPECT_EQ(glDevice(p).shortcuts().unblended - unblendedBefore, c.leftOff ? 1 : 0);
    EXPECT_TRUE(drawn == asked) << "the pixels changed";
    const auto unblended = draw(false, false);
    if (c.leftOff)
        EXPECT_TRUE(unblended == asked) << "blending here copies the source";
    else
        EXPECT_FALSE(unblended == asked) << "a case that unblended drawing would draw the same proves nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlDeviceBlending,
    ::testing::Values(
        BlendingCase{"OpaquePicture", true, false, 0xFFFFFFFF, BlendSrcAlpha, BlendInvSrcAlpha, BlendOpAdd,
                     StageModulate, ArgTexture, false, true},
        BlendingCase{"OpaqueFlatColour", false, false, 0xFF208040, BlendSrcAlpha, BlendInvSrcAlpha, BlendOpAdd,
                     StageModulate, ArgTexture, false, true},
        BlendingCase{"ReplacingFactors", true, true, 0x80FFFFFF, BlendOne, BlendZero, BlendOpAdd, StageModulate,
                     ArgTexture, false, true},
        BlendingCase{"AlphaFromTheVerticesAlone", true, true, 0xFFFFFFFF, BlendSrcAlpha, BlendInvSrcAlpha,
                     BlendOpAdd, StageSelectArg1, ArgDiffuse, false, true},
        BlendingCase{"OneTranslucentTexel", true, true, 0xFFFFFFFF, BlendSrcAlpha, BlendInvSrcAlpha, BlendOpAdd,
                     StageModulate, ArgTexture, false, false},
        BlendingCase{"VertexAlphaJustBelowFull", true, false, 0xFEFFFFFF, BlendSrcAlpha, BlendInvSrcAlpha,
                     BlendOpAdd, StageModulate, ArgTexture, false, false},
        BlendingCase{"TranslucentFlatColour", false, false, 0x80208040, BlendSrcAlpha, BlendInvSrcAlpha, BlendOpAdd,
                     StageModulate, ArgTexture, false, false},
        BlendingCase{"AddingFactors", true, false, 0xFFFFFFFF, BlendSrcAlpha, BlendOne, BlendOpAdd, StageModulate,
                     ArgTexture, false, false},
        BlendingCase{"SubtractingFactors", true, false, 0xFFFFFFFF, BlendSrcAlpha, BlendInvSrcAlpha,
                     BlendOpRevSubtract, StageModulate, ArgTexture, false, false},
        BlendingCase{"AlphaKeptOnItsOwn", true, false, 0xFFFFFFFF, BlendSrcAlpha, BlendInvSrcAlpha, BlendOpAdd,
                     StageModulate, ArgTexture, true, false}),
    caseName);

TEST(GlDevice, StageModesCombineTextureAndVertexColour)
{
    KV_REQUIRE_GL();
    struct Mode {
        uint32_t colorOp, colorArg1, alphaOp, alphaArg1;
        uint32_t expected; // texel 0x80FF8000 (modulated by 0xFF00FFFF over an opaque black target, no blending)
    };
    const Mode modes[] = {
        {StageModulate, ArgTexture, StageModulate, ArgTexture, 0x80008000},     // texture x diffuse
        {StageSelectArg1, ArgDiffuse, StageSelectArg1, ArgDiffuse, 0xFF00FFFF}, // diffuse only
        {StageSelectArg1, ArgDiffuse, StageModulate, ArgTexture, 0x8000FFFF},   // alpha mask tinted
    };
    for (const Mode& m : modes) {
        Pipeline p;
        auto target = p.device->createTexture(4, 4, UsageRenderTarget, Format::ARGB8, Pool::Default);
        p.target(target->surfaceLevel0());
        p.device->clear(0xFF000000);
        p.device->setRenderState(RenderState::AlphaBlendEnable, 0);
        p.device->setTextureStageState(StageState::ColorOp, m.colorOp);
        p.device->setTextureStageState(StageState::ColorArg1, m.colorArg1);
        p.device->setTextureStageState(StageState::AlphaOp, m.alphaOp);
        p.device->setTextureStageState(StageState::AlphaArg1, m.alphaArg1);
        p.device->setTexture(makeTexture(*p.device, 1, 1, {0x80FF8000}));
        p.quad(0, 0, 4, 4, 0xFF00FFFF);
        const auto pixels = p.pixels(*target->surfaceLevel0());
        EXPECT_TRUE(near(pixels[5], m.expected, 2)) << std::hex << pixels[5] << " wanted " << m.expected;
    }
}

TEST(GlDevice, RenderTargetWithoutAlphaIsSampledOpaque)
{
    KV_REQUIRE_GL();
    Pipeline p;
    auto opaque = p.device->createTexture(4, 4, UsageRenderTarget, Format::XRGB8, Pool::Default);
    auto copy = p.device->createOffscreenPlainSurface(4, 4, Format::XRGB8);
    std::fill(copy->pixels().begin(), copy->pixels().end(), 0x0000C000u); // alpha 0 in memory
    ASSERT_EQ(p.device->updateSurface(*copy, *opaque->surfaceLevel0()), Result::Ok);
    p.device->clear(0xFF000000);
    p.device->setTexture(opaque);
    p.quad(0, 0, 4, 4, 0xFFFFFFFF);
    const auto pixels = p.pixels(*p.device->getBackBuffer());
    EXPECT_TRUE(near(pixels[0], 0xFF00C000)) << std::hex << pixels[0];
}

TEST(GlDevice, LosingTheDeviceDropsRenderTargetsAndResetWantsThemReleased)
{
    KV_REQUIRE_GL();
    Pipeline p;
    auto target = p.device->createTexture(4, 4, UsageRenderTarget, Format::ARGB8, Pool::Default);
    p.target(target->surfaceLevel0());
    p.device->clear(0xFF00FF00);
    p.device->loseDevice(false);
    EXPECT_EQ(p.device->testCooperativeLevel(), Result::DeviceLost);
    EXPECT_EQ(p.device->present(), Result::DeviceLost);
    EXPECT_EQ(p.device->reset(p.device->presentParameters()), Result::DeviceLost);
    p.device->setReadyForReset(true);
    EXPECT_EQ(p.device->testCooperativeLevel(), Result::DeviceNotReset);
    EXPECT_EQ(p.device->reset(p.device->presentParameters()), Result::InvalidCall); // buffers and target alive
    p.vertices.reset();
    p.indices.reset();
    target.reset();
    EXPECT_EQ(p.device->liveDefaultPoolObjects(), 0);
    EXPECT_EQ(p.device->reset(p.device->presentParameters()), Result::Ok);
    EXPECT_EQ(p.device->testCooperativeLevel(), Result::Ok);
    EXPECT_EQ(p.device->getRenderState(RenderState::AlphaBlendEnable), 0u); // states back to their defaults

    // A fresh target after the reset starts empty, not with the lost picture.
    auto fresh = p.device->createTexture(4, 4, UsageRenderTarget, Format::ARGB8, Pool::Default);
    ASSERT_EQ(p.device->setRenderTarget(fresh->surfaceLevel0()), Result::Ok);
    EXPECT_EQ(p.pixels(*fresh->surfaceLevel0())[0], 0u);
}

TEST(GlDevice, LinesAndStripsAndFansCoverTheirPixels)
{
    KV_REQUIRE_GL();
    Pipeline p;
    auto target = p.device->createTexture(16, 16, UsageRenderTarget, Format::ARGB8, Pool::Default);
    p.target(target->surfaceLevel0());
    p.flat();
    p.device->clear(0);
    auto* v = static_cast<Vertex*>(p.vertices->lock(LockDiscard));
    // A horizontal line strip through pixel centres (lines are not shifted).
    v[0] = {2, 2, 0, 1, 0xFFFF0000, 0, 0};
    v[1] = {6, 2, 0, 1, 0xFFFF0000, 0, 0};
    // A fan and a strip, each a 2 x 2 square.
    v[2] = {1.5f, 5.5f, 0, 1, 0xFF00FF00, 0, 0};
    v[3] = {3.5f, 5.5f, 0, 1, 0xFF00FF00, 0, 0};
    v[4] = {3.5f, 7.5f, 0, 1, 0xFF00FF00, 0, 0};
    v[5] = {1.5f, 7.5f, 0, 1, 0xFF00FF00, 0, 0};
    v[6] = {7.5f, 5.5f, 0, 1, 0xFF0000FF, 0, 0};
    v[7] = {9.5f, 5.5f, 0, 1, 0xFF0000FF, 0, 0};
    v[8] = {7.5f, 7.5f, 0, 1, 0xFF0000FF, 0, 0};
    v[9] = {9.5f, 7.5f, 0, 1, 0xFF0000FF, 0, 0};
    p.vertices->unlock();
    ASSERT_EQ(p.device->beginScene(), Result::Ok);
    EXPECT_EQ(p.device->drawPrimitive(Primitive::LineStrip, 0, 1), Result::Ok);
    EXPECT_EQ(p.device->drawPrimitive(Primitive::TriangleFan, 2, 2), Result::Ok);
    EXPECT_EQ(p.device->drawPrimitive(Primitive::TriangleStrip, 6, 2), Result::Ok);
    EXPECT_EQ(p.device->drawPrimitive(Primitive::TriangleStrip, 250, 10), Result::InvalidCall); // past the end
    ASSERT_EQ(p.device->endScene(), Result::Ok);
    const auto px = p.pixels(*target->surfaceLevel0());
    auto at = [&](int x, int y) { return px[size_t(y * 16 + x)]; };
    for (int x = 2; x < 6; ++x)
        EXPECT_EQ(at(x, 2), 0xFFFF0000u) << x;
    EXPECT_EQ(at(3, 1), 0u);
    EXPECT_EQ(at(3, 3), 0u);
    for (int y = 6; y < 8; ++y)
        for (int x = 2; x < 4; ++x)
            EXPECT_EQ(at(x, y), 0xFF00FF00u) << x << "," << y;
    EXPECT_EQ(at(4, 6), 0u);
    EXPECT_EQ(at(8, 6), 0xFF0000FFu);
    EXPECT_EQ(at(9, 7), 0xFF0000FFu);
    EXPECT_EQ(at(10, 7), 0u);
}

TEST(GlDevice, IndexPastTheVertexBufferIsRefused)
{
    KV_REQUIRE_GL();
    Pipeline p;
    auto* i = static_cast<uint16_t*>(p.indices->lock(LockDiscard));
    i[0] = 0;
    i[1] = 1;
    i[2] = 300; // the buffer holds 256 vertices
    p.indices->unlock();
    ASSERT_EQ(p.device->beginScene(), Result::Ok);
    EXPECT_EQ(p.device->drawIndexedPrimitive(Primitive::TriangleList, 0, 0, 3, 0, 1), Result::InvalidCall);
    // Later indices of the same stream are judged on their own.
    i = static_cast<uint16_t*>(p.indices->lock(LockNoOverwrite));
    i[3] = 0;
    i[4] = 1;
    i[5] = 2;
    p.indices->unlock();
    EXPECT_EQ(p.device->drawIndexedPrimitive(Primitive::TriangleList, 0, 0, 3, 3, 1), Result::Ok);
    p.device->endScene();
}

TEST(GlDevice, IndicesAreLookedAtOnceWhenTheLockThatWroteThemEnds)
{
    KV_REQUIRE_GL();
    // The largest index of what was written, however many there are and wherever
    // the largest stands (past 32767 too: the indices are unsigned).
    struct Case {
        int count, at;
        uint16_t largest;
    };
    for (const Case& c : {Case{1, 0, 5}, Case{7, 6, 300}, Case{8, 0, 40000}, Case{8, 7, 65535}, Case{9, 8, 9},
                          Case{17, 3, 32768}, Case{24, 23, 1000}, Case{33, 16, 12}}) {
        Pipeline p;
        auto* i = static_cast<uint16_t*>(p.indices->lock(LockDiscard));
        for (int k = 0; k < c.count; ++k)
            i[k] = uint16_t(k == c.at ? c.largest : std::min(k, int(c.largest)));
        i[c.count] = 65535; // past what the lock says it wrote
        ASSERT_TRUE(p.indices->unlock(c.count * 2));
        EXPECT_EQ(p.indices->largestIndex, int(c.largest)) << c.count << " " << c.at;
        EXPECT_EQ(p.indices->checkedBytes, c.count * 2) << c.count;
    }
}

TEST(GlDevice, ADrawTakesWhatTheLockWroteStraightFromTheBuffersOwnStorage)
{
    KV_REQUIRE_GL();
    Pipeline p;
    auto target = p.device->createTexture(8, 8, UsageRenderTarget, Format::ARGB8, Pool::Default);
    p.target(target->surfaceLevel0());
    p.flat();
    p.device->clear(0);
    EXPECT_TRUE(p.vertices->inDeviceStorage());
    auto* v = static_cast<Vertex*>(p.vertices->lock(LockDiscard));
    v[0] = {-0.5f, -0.5f, 0, 1, 0xFF00FF00, 0, 0};
    v[1] = {3.5f, -0.5f, 0, 1, 0xFF00FF00, 0, 0};
    v[2] = {3.5f, 3.5f, 0, 1, 0xFF00FF00, 0, 0};
    v[3] = {-0.5f, 3.5f, 0, 1, 0xFF00FF00, 0, 0};
    auto* i = static_cast<uint16_t*>(p.indices->lock(LockDiscard));
    const uint16_t list[6] = {0, 1, 2, 0, 2, 3};
    std::copy(std::begin(list), std::end(list), i);
    ASSERT_TRUE(p.indices->unlock(6 * 2));
    ASSERT_EQ(p.device->beginScene(), Result::Ok);
    // GL draws nothing from a buffer while it is mapped.
    EXPECT_EQ(p.device->drawIndexedPrimitive(Primitive::TriangleList, 0, 0, 4, 0, 2), Result::InvalidCall);
    ASSERT_TRUE(p.vertices->unlock(4 * 28));
    EXPECT_EQ(p.vertices->data(), nullptr); // no copy of the bytes is kept outside the lock
    EXPECT_EQ(p.device->drawIndexedPrimitive(Primitive::TriangleList, 0, 0, 4, 0, 2), Result::Ok);
    ASSERT_EQ(p.device->endScene(), Result::Ok);
    const auto px = p.pixels(*target->surfaceLevel0());
    EXPECT_EQ(px[size_t(1 * 8 + 1)], 0xFF00FF00u);
    EXPECT_EQ(px[size_t(5 * 8 + 5)], 0u);
}

TEST(GlDevice, IndicesWrittenPastWhatTheLockToldAreStillJudgedAtTheDraw)
{
    KV_REQUIRE_GL();
    Pipeline p;
    for (uint16_t last : {uint16_t(2), uint16_t(300)}) { // the buffer holds 256 vertices
        auto* i = static_cast<uint16_t*>(p.indices->lock(LockDiscard));
        i[0] = 0;
        i[1] = 1;
        i[2] = last;
        ASSERT_TRUE(p.indices->unlock(0));
        ASSERT_EQ(p.device->beginScene(), Result::Ok);
        EXPECT_EQ(p.device->drawIndexedPrimitive(Primitive::TriangleList, 0, 0, 3, 0, 1),
                  last < 256 ? Result::Ok : Result::InvalidCall)
            << last;
        p.device->endScene();
    }
}

TEST(GlDevice, ABufferOutlivingItsDeviceCannotBeLocked)
{
    KV_REQUIRE_GL();
    auto device = GlTestContext::makeDevice();
    auto vertices = device->createVertexBuffer(4 * 28, UsageDynamic);
    ASSERT_NE(vertices->lock(LockDiscard), nullptr);
    EXPECT_TRUE(vertices->unlock());
    device.reset();
    EXPECT_EQ(vertices->lock(LockDiscard), nullptr);
    EXPECT_FALSE(vertices->isLocked());
}

// The drawing context compares a screen frame with the one shown by reading
// the bytes each write replaces: a buffer that says it keeps its bytes must hand
// them out again at the next lock, a discarding one and one after a draw too.
TEST(GlDevice, ABufferThatKeepsItsBytesFindsThemAtEveryLock)
{
    KV_REQUIRE_GL();
    Pipeline p;
    const auto cpu = std::make_shared<VertexBuffer>(4 * 28, uint32_t(UsageDynamic), Pool::System);
    EXPECT_TRUE(cpu->keepsBytes());
    ASSERT_TRUE(p.vertices->inDeviceStorage());
    ASSERT_TRUE(p.vertices->keepsBytes());
    p.quad(0, 0, 4, 4, 0xFFFF0000); // written, unlocked and drawn
    for (uint32_t flags : {uint32_t(LockDiscard), uint32_t(LockNone), uint32_t(LockNoOverwrite)}) {
        SCOPED_TRACE(flags);
        const auto* v = static_cast<const Vertex*>(p.vertices->lock(flags));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v[0].colour, 0xFFFF0000u);
        EXPECT_EQ(v[2].x, 3.5f);
        EXPECT_EQ(v[2].y, 3.5f);
        p.vertices->unlock();
    }
    p.device.reset(); // the storage goes with its device
    EXPECT_FALSE(p.vertices->keepsBytes());
}

TEST(GlDevice, BuffersRewrittenAfterADrawAreDrawnWithTheirNewContents)
{
    KV_REQUIRE_GL();
    Pipeline p;
    auto target = p.device->createTexture(16, 16, UsageRenderTarget, Format::ARGB8, Pool::Default);
    p.target(target->surfaceLevel0());
    p.flat();
    p.device->clear(0);
    p.quad(0, 0, 4, 4, 0xFFFF0000);
    // A plain lock may write over what was drawn: the next draw takes the new vertices.
    for (uint32_t flags : {uint32_t(LockNone), uint32_t(LockDiscard)}) {
        auto* v = static_cast<Vertex*>(p.vertices->lock(flags));
        const float x0 = flags == LockNone ? 7.5f : 11.5f, x1 = x0 + 4;
        const uint32_t colour = flags == LockNone ? 0xFF00FF00 : 0xFF0000FF;
        v[0] = {x0, 7.5f, 0, 1, colour, 0, 0};
        v[1] = {x1, 7.5f, 0, 1, colour, 0, 0};
        v[2] = {x1, 11.5f, 0, 1, colour, 0, 0};
        v[3] = {x0, 11.5f, 0, 1, colour, 0, 0};
        p.vertices->unlock();
        ASSERT_EQ(p.device->beginScene(), Result::Ok);
        ASSERT_EQ(p.device->drawIndexedPrimitive(Primitive::TriangleList, 0, 0, 4, 0, 2), Result::Ok);
        ASSERT_EQ(p.device->endScene(), Result::Ok);
    }
    const auto px = p.pixels(*target->surfaceLevel0());
    auto at = [&](int x, int y) { return px[size_t(y * 16 + x)]; };
    EXPECT_EQ(at(1, 1), 0xFFFF0000u);
    EXPECT_EQ(at(9, 9), 0xFF00FF00u);
    EXPECT_EQ(at(13, 9), 0xFF0000FFu);
    EXPECT_EQ(at(5, 5), 0u);
}

TEST(GlDevice, ManagedTextureFilledOnAnotherThreadIsUploadedAtFirstUse)
{
    KV_REQUIRE_GL();
    Pipeline p;
    std::shared_ptr<Texture> texture;
    std::thread loader([&] {
        texture = p.device->createTexture(2, 2, UsageNone, Format::ARGB8, Pool::Managed);
        LockedRect rect;
        if (texture->lock(rect, LockNone)) {
            std::fill_n(static_cast<uint32_t*>(rect.bits), 4, 0xFF3366CCu);
            texture->unlock();
        }
    });
    loader.join();
    p.device->clear(0xFF000000);
    p.device->setTexture(texture);
    p.quad(0, 0, 2, 2, 0xFFFFFFFF);
    EXPECT_EQ(p.pixels(*p.device->getBackBuffer())[1] & 0xFFFFFF, 0x3366CCu);

    // A later change is uploaded too.
    LockedRect rect;
    ASSERT_TRUE(texture->lock(rect, LockNone));
    std::fill_n(static_cast<uint32_t*>(rect.bits), 4, 0xFF102030u);
    texture->unlock();
    p.quad(0, 0, 2, 2, 0xFFFFFFFF);
    EXPECT_EQ(p.pixels(*p.device->getBackBuffer())[1] & 0xFFFFFF, 0x102030u);
}

// The driver keeps its own copy of an uploaded texture; ours goes, and comes back
// from the driver, the same to the bit, when the texture is locked again: for a
// read only until the unlock, after a lock that may write for good.
TEST(GlDevice, AnUploadedTextureLetsItsPixelsGoAndReadsThemBackForALock)
{
    KV_REQUIRE_GL();
    Pipeline p;
    std::vector<uint32_t> texels(16 * 8);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = uint32_t(i * 0x01030507u) ^ (uint32_t(i) << 24); // every channel, alpha too, varied
    auto texture = makeTexture(*p.device, 16, 8, texels);
    EXPECT_EQ(texture->pixels().size(), texels.size());
    p.device->clear(0xFF000000);
    p.device->setTexture(texture);
    p.quad(0, 0, 16, 8, 0xFFFFFFFF);
    EXPECT_TRUE(texture->pixels().empty()) << "the CPU copy is let go after the upload";

    for (int read = 0; read < 2; ++read) {
        LockedRect rect;
        ASSERT_TRUE(texture->lock(rect, LockReadOnly));
        const auto* bits = static_cast<const uint32_t*>(rect.bits);
        EXPECT_EQ(std::vector<uint32_t>(bits, bits + texels.size()), texels) << "read " << read;
        texture->unlock();
        EXPECT_TRUE(texture->pixels().empty()) << "a read leaves the driver's copy the only one";
        EXPECT_FALSE(texture->keepsPixels());
    }
    const std::vector<uint32_t> drawn = p.pixels(*p.device->getBackBuffer());
    p.device->clear(0xFF000000);
    p.quad(0, 0, 16, 8, 0xFFFFFFFF);
    EXPECT_EQ(p.pixels(*p.device->getBackBuffer()), drawn) << "drawn as before the reads";

    // Locked to write after its upload, it keeps its copy from then on.
    LockedRect rect;
    ASSERT_TRUE(texture->lock(rect, LockNone));
    const auto* bits = static_cast<const uint32_t*>(rect.bits);
    EXPECT_EQ(std::vector<uint32_t>(bits, bits + texels.size()), texels);
    texture->unlock();
    p.quad(0, 0, 16, 8, 0xFFFFFFFF);
    EXPECT_EQ(std::vector<uint32_t>(texture->pixels().begin(), texture->pixels().end()), texels);
    EXPECT_TRUE(texture->keepsPixels());
}

// Once the heap hands freed memory back (a day is up), the CPU copies a frame's
// uploads let go go back to the kernel at its present, and the picture still draws
// the same pixels from the driver's copy; so does the driver's copy of a picture that
// went, at the present after the one that deleted it.
TEST(GlDevice, APresentHandsTheCopiesItsUploadsLetGoBackOnceTheHeapDoes)
{
    KV_REQUIRE_GL();
    if (!kv::host::largePageHeapSupported())
        GTEST_SKIP() << "a sanitizer's allocator stands in for the system's";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            kv::host::keepFreedMemoryInProcess();
            kv::host::returnFreedMemory();
            Pipeline p;
            constexpr int kSide = 2048;
            static_assert(size_t(kSide) * kSide * 4 >= kv::host::kFreedBetweenReturns);
            const std::vector<uint32_t> texels = randomTexels(kSide * kSide, 5);
            auto texture = makeTexture(*p.device, kSide, kSide, texels);
            const char* copy = reinterpret_cast<const char*>(texture->pixels().data());
            // The heap's bookkeeping of the freed block lies at its ends.
            const auto inCopy = [copy] { return kv::test::residentPagesIn(copy + 4096, kSide * kSide * 4 - 8192); };
            const auto drawAndRead = [&p](const std::shared_ptr<Texture>& picture) {
                p.device->clear(0xFF000000);
                p.device->setTexture(picture);
                p.quad(0, 0, 64, 64, 0xFFFFFFFF, {0, 0, 64.0f / kSide, 64.0f / kSide});
                return p.pixels(*p.device->getBackBuffer());
            };
            int faults = 0;
            p.device->clear(0xFF000000);
            p.device->setTexture(texture);
            p.quad(0, 0, 64, 64, 0xFFFFFFFF);
            const kv::test::ResidentPages before = inCopy();
            faults |= texture->pixels().empty() ? 0 : 1;
            faults |= before.resident > before.pages * 3 / 4 ? 0 : 2;
            p.device->present();
            faults |= inCopy().resident < before.pages / 8 ? 0 : 4;
            const std::vector<uint32_t> drawn = drawAndRead(texture);
            faults |= drawn == drawAndRead(makeTexture(*p.device, kSide, kSide, texels)) ? 0 : 8;
            p.device->setTexture(nullptr);
            p.device->present();
            p.device->present(); // the copy drawn second went with these
            const size_t held = kv::host::residentMemory().currentBytes;
            texture.reset();
            p.device->present();
            // The driver lets go of its copy once a draw no longer refers to it.
            p.device->setTexture(makeTexture(*p.device, 8, 8, randomTexels(64, 8)));
            p.quad(0, 0, 8, 8, 0xFFFFFFFF);
            p.device->present();
            faults |= kv::host::residentMemory().currentBytes + size_t(kSide) * kSide * 2 < held ? 0 : 16;
            std::exit(faults);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace {

// A picture as the game's are: flat colours in blocks, a transparent stretch.
std::vector<uint32_t> flatTexels(int w, int h, unsigned seed)
{
    const uint32_t colours[] = {0xFF3A6B2Cu + seed, 0xC0E0B050u, 0x00000000u, 0xFF101820u};
    std::vector<uint32_t> texels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            texels[size_t(y) * size_t(w) + size_t(x)] = colours[(x / 8 + y / 8 + int(seed)) % 4];
    return texels;
}

} // namespace

// Once asked, the device packs the CPU copy of a picture that has waited so many
// presents without a draw, a few a present; drawn or locked it shows and reads the
// same pixels. Drawn pictures, held locks and pixels that would not pack stay as they
// are (those until a lock may change them), and pictures made before the request
// wait from the request on.
TEST(GlDevice, APictureWaitingForItsFirstDrawIsPackedAndComesBackTheSame)
{
    KV_REQUIRE_GL();
    Pipeline p;
    constexpr int kSide = 64;
    const std::vector<uint32_t> flat = flatTexels(kSide, kSide, 0);
    auto early = makeTexture(*p.device, kSide, kSide, flat);
    for (int i = 0; i < 5; ++i)
        p.device->present();
    p.device->packPicturesUndrawnFor(3);
    auto waiting = makeTexture(*p.device, kSide, kSide, flat);
    auto drawn = makeTexture(*p.device, kSide, kSide, flat);
    auto noise = makeTexture(*p.device, kSide, kSide, randomTexels(kSide * kSide, 9));
    auto held = makeTexture(*p.device, kSide, kSide, flat);
    LockedRect heldRect;
    ASSERT_TRUE(held->lock(heldRect, LockReadOnly));
    p.device->setTexture(drawn);
    p.quad(0, 0, kSide, kSide, 0xFFFFFFFF);

    p.device->present();
    p.device->present();
    EXPECT_FALSE(waiting->isPacked()) << "packed before it had waited";
    EXPECT_FALSE(early->isPacked()) << "a picture made before the request waits from it";
    p.device->present();
    EXPECT_TRUE(waiting->isPacked());
    EXPECT_TRUE(early->isPacked());
    EXPECT_TRUE(waiting->pixels().empty());
    EXPECT_FALSE(drawn->isPacked());
    EXPECT_FALSE(noise->isPacked()) << "random texels do not pack to half their size";
    EXPECT_FALSE(held->isPacked());
    EXPECT_EQ(std::vector<uint32_t>(static_cast<uint32_t*>(heldRect.bits), static_cast<uint32_t*>(heldRect.bits) + flat.size()),
              flat);
    held->unlock();

    // Drawn, the packed picture shows what a fresh one of the same texels shows.
    const auto drawAndRead = [&p](const std::shared_ptr<Texture>& picture) {
        p.device->clear(0xFF000000);
        p.device->setTexture(picture);
        p.quad(0, 0, kSide, kSide, 0xFFFFFFFF);
        return p.pixels(*p.device->getBackBuffer());
    };
    EXPECT_EQ(drawAndRead(waiting), drawAndRead(makeTexture(*p.device, kSide, kSide, flat)));
    EXPECT_FALSE(waiting->isPacked());
    // Locked, it reads its texels.
    LockedRect rect;
    ASSERT_TRUE(early->lock(rect, LockReadOnly));
    EXPECT_EQ(std::vector<uint32_t>(static_cast<uint32_t*>(rect.bits), static_cast<uint32_t*>(rect.bits) + flat.size()),
              flat);
    early->unlock();

    // A present packs a share of what is due; the rest follows at the next ones.
    std::vector<std::shared_ptr<Texture>> many;
    for (unsigned i = 0; i < 12; ++i)
        many.push_back(makeTexture(*p.device, 128, 128, flatTexels(128, 128, i)));
    const auto packedCount = [&many] {
        return std::count_if(many.begin(), many.end(), [](const auto& t) { return t->isPacked(); });
    };
    for (int i = 0; i < 3; ++i)
        p.device->present();
    EXPECT_GT(packedCount(), 0);
    EXPECT_LT(packedCount(), 12) << "a present packs up to its budget";
    for (int i = 0; i < 10; ++i)
        p.device->present();
    EXPECT_EQ(packedCount(), 12);
    for (unsigned i = 0; i < 12; ++i) {
        ASSERT_TRUE(many[i]->lock(rect, LockNone));
        EXPECT_EQ(std::vector<uint32_t>(static_cast<uint32_t*>(rect.bits), static_cast<uint32_t*>(rect.bits) + 128 * 128),
                  flatTexels(128, 128, i));
        many[i]->unlock();
    }

    // Pixels that did not pack are tried again once a lock may have changed them.
    ASSERT_TRUE(noise->lock(rect, LockNone));
    std::copy(flat.begin(), flat.end(), static_cast<uint32_t*>(rect.bits));
    noise->unlock();
    for (int i = 0; i < 3; ++i)
        p.device->present();
    EXPECT_TRUE(noise->isPacked());

    // Stopped, nothing more is packed.
    p.device->packPicturesUndrawnFor(0);
    auto later = makeTexture(*p.device, kSide, kSide, flat);
    for (int i = 0; i < 5; ++i)
        p.device->present();
    EXPECT_FALSE(later->isPacked());
}

// Once asked, the device packs a drawn picture again when it has not been drawn for so
// many presents and lets the driver's copy go; drawn again, or locked, it shows and
// reads the same pixels (grey ones too, which the driver held in a smaller layout).
// Pictures drawn meanwhile, written since their upload or whose pixels would not pack
// keep the driver's copy.
TEST(GlDevice, APictureNotDrawnForLongIsPackedAgainAndComesBackTheSame)
{
    KV_REQUIRE_GL();
    Pipeline p;
    constexpr int kSide = 64;
    std::vector<uint32_t> grey = flatTexels(kSide, kSide, 1);
    for (uint32_t& t : grey)
        t = (t & 0xFF000000u) | (t & 0xFFu) * 0x010101u;
    const std::vector<uint32_t> colour = flatTexels(kSide, kSide, 2);
    const std::vector<uint32_t> noise = randomTexels(kSide * kSide, 11);
    auto colourPicture = makeTexture(*p.device, kSide, kSide, colour);
    auto greyPicture = makeTexture(*p.device, kSide, kSide, grey);
    auto noisePicture = makeTexture(*p.device, kSide, kSide, noise);
    auto drawnPicture = makeTexture(*p.device, kSide, kSide, colour);
    auto writtenPicture = makeTexture(*p.device, kSide, kSide, colour);
    // Each draw takes the buffers from their start: the last one's pixels are read or presented.
    const auto drawAndRead = [&p](const std::shared_ptr<Texture>& picture) {
        p.used = p.usedIndices = 0;
        p.device->clear(0xFF000000);
        p.device->setTexture(picture);
        p.quad(0, 0, float(picture->width()), float(picture->height()), 0xFFFFFFFF);
        return p.pixels(*p.device->getBackBuffer());
    };
    const auto keepDrawing = [&](int presents) {
        for (int i = 0; i < presents; ++i) {
            p.used = p.usedIndices = 0;
            p.device->setTexture(drawnPicture);
            p.quad(0, 0, kSide, kSide, 0xFFFFFFFF);
            p.device->present();
        }
    };
    const std::vector<uint32_t> colourShown = drawAndRead(colourPicture);
    const std::vector<uint32_t> greyShown = drawAndRead(greyPicture);
    const std::vector<uint32_t> noiseShown = drawAndRead(noisePicture);
    drawAndRead(writtenPicture);
    ASSERT_TRUE(colourPicture->pixels().empty()) << "the driver's copy is the picture once uploaded";
    LockedRect rect;
    ASSERT_TRUE(writtenPicture->lock(rect, LockNone));
    writtenPicture->unlock();
    drawAndRead(writtenPicture);

    p.device->packPicturesNotDrawnFor(3);
    keepDrawing(2);
    EXPECT_FALSE(colourPicture->isPacked()) << "packed before it had waited";
    keepDrawing(2);
    EXPECT_TRUE(colourPicture->isPacked());
    EXPECT_TRUE(greyPicture->isPacked());
    EXPECT_EQ(colourPicture->glName, 0u) << "the driver's copy goes";
    EXPECT_TRUE(colourPicture->pixels().empty());
    EXPECT_FALSE(drawnPicture->isPacked());
    EXPECT_FALSE(noisePicture->isPacked()) << "random texels do not pack to half their size";
    EXPECT_NE(noisePicture->glName, 0u);
    EXPECT_FALSE(writtenPicture->isPacked()) << "its CPU copy is kept for good";

    // Locked, it reads its texels; drawn, it shows what it showed.
    ASSERT_TRUE(greyPicture->lock(rect, LockReadOnly));
    EXPECT_EQ(std::vector<uint32_t>(static_cast<uint32_t*>(rect.bits), static_cast<uint32_t*>(rect.bits) + grey.size()),
              grey);
    greyPicture->unlock();
    EXPECT_EQ(drawAndRead(colourPicture), colourShown);
    EXPECT_EQ(drawAndRead(greyPicture), greyShown);
    EXPECT_EQ(drawAndRead(noisePicture), noiseShown);
    EXPECT_FALSE(colourPicture->isPacked());
    EXPECT_NE(colourPicture->glName, 0u);
    // Uploaded again, it waits its time again before it is packed anew.
    keepDrawing(4);
    EXPECT_TRUE(colourPicture->isPacked());

    // A present packs a share of what is due; the rest follows at the next ones.
    std::vector<std::shared_ptr<Texture>> many;
    p.used = p.usedIndices = 0;
    for (unsigned i = 0; i < 12; ++i) {
        many.push_back(makeTexture(*p.device, 128, 128, flatTexels(128, 128, i)));
        p.device->setTexture(many.back());
        p.quad(0, 0, 128, 128, 0xFFFFFFFF);
    }
    const auto packedCount = [&many] {
        return std::count_if(many.begin(), many.end(), [](const auto& t) { return t->isPacked(); });
    };
    keepDrawing(4);
    EXPECT_GT(packedCount(), 0);
    EXPECT_LT(packedCount(), 12) << "a present packs up to its budget";
    keepDrawing(10);
    EXPECT_EQ(packedCount(), 12);
    for (unsigned i = 0; i < 12; ++i)
        EXPECT_EQ(drawAndRead(many[i]), drawAndRead(makeTexture(*p.device, 128, 128, flatTexels(128, 128, i)))) << i;

    // Stopped, nothing more is packed.
    p.device->packPicturesNotDrawnFor(0);
    keepDrawing(8);
    EXPECT_FALSE(many[0]->isPacked());
}

namespace {

// Texels of a 24 x 20 picture: grey with varied alpha, opaque grey, a white mask, or
// colour (which keeps 32 bits).
enum class Texels { Grey, OpaqueGrey, WhiteMask, Colour };

std::vector<uint32_t> texelsOf(Texels kind, int count)
{
    std::vector<uint32_t> texels = randomTexels(count, 47);
    for (uint32_t& t : texels) {
        const uint32_t grey = t & 0xFF, alpha = t >> 24;
        switch (kind) {
        case Texels::Grey: t = alpha << 24 | grey * 0x010101u; break;
        case Texels::OpaqueGrey: t = 0xFF000000u | grey * 0x010101u; break;
        case Texels::WhiteMask: t = alpha << 24 | 0xFFFFFFu; break;
        case Texels::Colour: break;
        }
    }
    return texels;
}

struct CompactCase {
    const char* name;
    Texels texels;
    float x, y, w, h;  // the quad on the screen, in pixels, showing the whole picture
    uint32_t filter;
    uint32_t colour;   // of the vertices
    bool alphaMask;    // colour from the vertices, alpha from the texture (as text is drawn)
};

class GlDeviceCompactTexels : public ::testing::TestWithParam<CompactCase> {};

} // namespace

// A grey picture is handed to GL in 1 or 2 bytes a texel and drawn with the same
// pixels as in 32 bits, at its size, scaled, between pixels, tinted and blended.
TEST_P(GlDeviceCompactTexels, GreyPicturesAreDrawnAlikeInTheirSmallerLayout)
{
    KV_REQUIRE_GL();
    const CompactCase& c = GetParam();
    constexpr int kWidth = 24, kHeight = 20;
    const std::vector<uint32_t> texels = texelsOf(c.texels, kWidth * kHeight);
    Pipeline p;
    p.device->setSamplerState(SamplerState::MagFilter, c.filter);
    p.device->setSamplerState(SamplerState::MinFilter, c.filter);
    if (c.alphaMask) {
        p.device->setTextureStageState(StageState::ColorOp, StageSelectArg1);
        p.device->setTextureStageState(StageState::ColorArg1, ArgDiffuse);
    }
    auto draw = [&](bool compact) {
        glDevice(p).allowCompactTexels(compact);
        p.device->clear(0xFF30A050);
        p.device->setTexture(makeTexture(*p.device, kWidth, kHeight, texels));
        p.quad(c.x, c.y, c.w, c.h, c.colour);
        return p.pixels(*p.device->getBackBuffer());
    };
    const auto asked = draw(false);
    EXPECT_EQ(glDevice(p).compactTextures(), 0);
    const auto drawn = draw(true);
    EXPECT_EQ(glDevice(p).compactTextures(), c.texels == Texels::Colour ? 0 : 1);
    EXPECT_TRUE(drawn == asked) << "the pixels changed";
    EXPECT_NE(std::count(asked.begin(), asked.end(), asked.back()), std::ptrdiff_t(asked.size())) << "nothing drawn";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlDeviceCompactTexels,
    ::testing::Values(
        CompactCase{"GreyAtItsSize", Texels::Grey, 5, 7, 24, 20, FilterLinear, 0xFFFFFFFF, false},
        CompactCase{"GreyStretched", Texels::Grey, 3, 2, 53, 37, FilterLinear, 0xFFFFFFFF, false},
        CompactCase{"GreyShrunk", Texels::Grey, 3, 2, 15, 11, FilterLinear, 0xFFFFFFFF, false},
        CompactCase{"GreyBetweenPixels", Texels::Grey, 5.37f, 7.61f, 24, 20, FilterLinear, 0xFFFFFFFF, false},
        CompactCase{"GreyTintedAndTranslucent", Texels::Grey, 4.5f, 3, 40, 33, FilterLinear, 0x9C40C0E0, false},
        CompactCase{"GreyNearest", Texels::Grey, 1, 1, 50, 41, FilterPoint, 0xFFFFFFFF, false},
        CompactCase{"OpaqueGreyStretched", Texels::OpaqueGrey, 3.2f, 2, 61, 29, FilterLinear, 0xFFFFFFFF, false},
        CompactCase{"OpaqueGreyTinted", Texels::OpaqueGrey, 3, 2, 24, 20, FilterLinear, 0xC0FF8040, false},
        CompactCase{"WhiteMaskAsText", Texels::WhiteMask, 2.25f, 5, 31, 20, FilterLinear, 0xFF2080F0, true},
        CompactCase{"WhiteMaskShrunk", Texels::WhiteMask, 2, 5, 17, 13, FilterLinear, 0xE0F0D020, true},
        CompactCase{"ColourKeepsItsBits", Texels::Colour, 3, 2, 53, 37, FilterLinear, 0xFFFFFFFF, false}),
    caseName);

namespace {

// An 8-bit target filled with random pixels, so that blending meets every kind of
// destination.
std::shared_ptr<Texture> randomTarget(Pipeline& p, int w, int h, unsigned seed)
{
    auto target = p.device->createTexture(w, h, UsageRenderTarget, Format::ARGB8, Pool::Default);
    auto copy = p.device->createOffscreenPlainSurface(w, h, Format::ARGB8);
    copy->pixels() = randomTexels(w * h, seed);
    EXPECT_EQ(p.device->updateSurface(*copy, *target->surfaceLevel0()), Result::Ok);
    p.target(target->surfaceLevel0());
    return target;
}

// Gives the surface something other than one colour: random texels on a target, a
// random picture over part of a flat colour on the screen.
void fillUnevenly(Pipeline& p, Surface& surface, bool backBuffer, unsigned seed)
{
    if (backBuffer) {
        p.device->clear(0xFF405060);
        p.device->setRenderState(RenderState::AlphaBlendEnable, 0);
        p.device->setTexture(makeTexture(*p.device, 8, 8, randomTexels(64, seed)));
        p.quad(3, 2, 24, 20, 0xFFFFFFFF);
        return;
    }
    auto copy = p.device->createOffscreenPlainSurface(surface.width(), surface.height(), Format::ARGB8);
    copy->pixels() = randomTexels(surface.width() * surface.height(), seed);
    ASSERT_EQ(p.device->updateSurface(*copy, surface), Result::Ok);
}

struct AloneCase {
    const char* name;
    Texels texels;
    uint32_t colour;          // of the vertices
    bool blend;
    uint32_t colorOp, colorArg1;
    bool alone;               // the colour, the alpha or both take the texture alone
};

class GlDeviceTextureAlone : public ::testing::TestWithParam<AloneCase> {};

} // namespace

// A texture modulated by white (or opaque) vertices is drawn as the texture alone
// in that channel once a frame has been presented, with the same pixels, scaled and
// between pixels as sprites are; vertices a step short of full are drawn as asked.
TEST_P(GlDeviceTextureAlone, WhiteOrOpaqueVerticesLetTheTextureAloneInThatChannel)
{
    KV_REQUIRE_GL();
    const AloneCase& c = GetParam();
    constexpr int kWidth = 24, kHeight = 20;
    Pipeline p;
    auto target = randomTarget(p, 64, 48, 53);
    const auto before = p.pixels(*target->surfaceLevel0());
    p.device->setRenderState(RenderState::AlphaBlendEnable, c.blend ? 1 : 0);
    p.device->setTextureStageState(StageState::ColorOp, c.colorOp);
    p.device->setTextureStageState(StageState::ColorArg1, c.colorArg1);
    p.device->setTexture(makeTexture(*p.device, kWidth, kHeight, texelsOf(c.texels, kWidth * kHeight)));
    auto draw = [&](bool shortcuts) {
        glDevice(p).allowShortcuts(shortcuts);
        auto copy = p.device->createOffscreenPlainSurface(64, 48, Format::ARGB8);
        copy->pixels() = randomTexels(64 * 48, 53);
        EXPECT_EQ(p.device->updateSurface(*copy, *target->surfaceLevel0()), Result::Ok);
        p.quad(2, 3, kWidth, kHeight, c.colour);           // at its size
        p.quad(30.4f, 5.7f, 31, 27, c.colour);             // scaled, between pixels
        return p.pixels(*target->surfaceLevel0());
    };
    const auto asked = draw(false);
    // Not before the first present (the first frame keeps the combiner the start-up
    // already compiled).
    EXPECT_TRUE(draw(true) == asked) << "the pixels changed before the first present";
    EXPECT_EQ(glDevice(p).shortcuts().textureAlone, 0);
    ASSERT_EQ(p.device->present(), Result::Ok);
    p.target(target->surfaceLevel0());
    const auto aloneBefore = glDevice(p).shortcuts().textureAlone;
    const auto drawn = draw(true);
    EXPECT_EQ(glDevice(p).shortcuts().textureAlone - aloneBefore, c.alone ? 2 : 0);
    EXPECT_TRUE(drawn == asked) << "the pixels changed";
    EXPECT_FALSE(asked == before) << "nothing drawn";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlDeviceTextureAlone,
    ::testing::Values(
        AloneCase{"OpaquePictureUnblended", Texels::Colour, 0xFFFFFFFF, false, StageModulate, ArgTexture, true},
        AloneCase{"TranslucentPictureBlended", Texels::Colour, 0xFFFFFFFF, true, StageModulate, ArgTexture, true},
        AloneCase{"GreyPictureBlended", Texels::Grey, 0xFFFFFFFF, true, StageModulate, ArgTexture, true},
        AloneCase{"WhiteFadingIn", Texels::Colour, 0x5AFFFFFF, true, StageModulate, ArgTexture, true},
        AloneCase{"OpaqueTint", Texels::Colour, 0xFF80C0FF, true, StageModulate, ArgTexture, true},
        AloneCase{"TextTintOverItsMask", Texels::WhiteMask, 0xFFE7D5AF, true, StageSelectArg1, ArgDiffuse, true},
        AloneCase{"TranslucentTint", Texels::Colour, 0x80C0A0FF, true, StageModulate, ArgTexture, false},
        AloneCase{"AStepShortOfWhiteAndOpaque", Texels::Colour, 0xFEFFFEFF, true, StageModulate, ArgTexture,
                  false}),
    caseName);

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;

struct CopyCase {
    const char* name;
    Texels texels;
    Format format;            // of the picture
    bool backBuffer;          // drawn on the screen instead of a render target
    uint32_t src, dst;        // blended by these, or 0 unblended
    uint32_t filter;
    uint32_t address;
    float scale;              // screen pixels a texel
    float aside;              // off the pixel grid by this much
    float reach;              // texture coordinates run from 0 to this
    uint32_t colour;          // of the vertices
    uint32_t colorOp, colorArg1;
    bool copied;              // drawn by the program that only fetches the texel
};

class GlDeviceTexelCopy : public ::testing::TestWithParam<CopyCase> {};

} // namespace

// Once a frame has been presented, the texture alone drawn one to one on texel
// centres is drawn by a program that only fetches the texel, with the same pixels
// over every blending, picture layout and addressing the game uses; tinted, faded,
// scaled or filtered pictures keep the fixed-function shader (scaled, the driver's
// linear rasteriser picks other texels, even sampling nearest as asked). The
// pictures are large enough for that rasteriser to take the window-aligned ones.
TEST_P(GlDeviceTexelCopy, TheTextureAloneOneToOneIsDrawnByTheTexelCopyForTheSamePixels)
{
    KV_REQUIRE_GL();
    const CopyCase& c = GetParam();
    constexpr int kWidth = 96, kHeight = 72, kTargetWidth = 224, kTargetHeight = 168;
    Pipeline p;
    std::shared_ptr<Texture> target;
    std::shared_ptr<Surface> surface = p.device->getBackBuffer();
    if (!c.backBuffer) {
        target = randomTarget(p, kTargetWidth, kTargetHeight, 61);
        surface = target->surfaceLevel0();
    }
    const auto picture = makeTexture(*p.device, kWidth, kHeight, texelsOf(c.texels, kWidth * kHeight), c.format);
    auto draw = [&](bool shortcuts, bool withPicture = true) {
        glDevice(p).allowShortcuts(shortcuts);
        fillUnevenly(p, *surface, c.backBuffer, 61);
        if (!withPicture)
            return p.pixels(*surface);
        p.device->setRenderState(RenderState::AlphaBlendEnable, c.src ? 1 : 0);
        if (c.src) {
            p.device->setRenderState(RenderState::SrcBlend, c.src);
            p.device->setRenderState(RenderState::DestBlend, c.dst);
        }
        p.device->setSamplerState(SamplerState::MagFilter, c.filter);
        p.device->setSamplerState(SamplerState::MinFilter, c.filter);
        p.device->setSamplerState(SamplerState::AddressU, c.address);
        p.device->setSamplerState(SamplerState::AddressV, c.address);
        p.device->setTextureStageState(StageState::ColorOp, c.colorOp);
        p.device->setTextureStageState(StageState::ColorArg1, c.colorArg1);
        p.device->setTexture(picture);
        p.quad(3 + c.aside, 2, float(kWidth) * c.scale * c.reach, float(kHeight) * c.scale * c.reach, c.colour,
               {0, 0, c.reach, c.reach});
        return p.pixels(*surface);
    };
    const auto before = draw(false);
    ASSERT_EQ(p.device->present(), Result::Ok);
    p.target(surface);
    const auto asked = draw(false);
    const auto copiesBefore = glDevice(p).shortcuts().texelCopy;
    const auto drawn = draw(true);
    EXPECT_EQ(glDevice(p).shortcuts().texelCopy - copiesBefore, c.copied ? 1 : 0);
    EXPECT_TRUE(drawn == asked) << "the pixels changed";
    EXPECT_FALSE(asked == draw(false, false)) << "the picture drew nothing";
    EXPECT_TRUE(asked == before) << "the fixed-function draws differ from frame to frame";
    // The fixed function again after it, for the untextured fill.
    const auto again = draw(false);
    EXPECT_TRUE(again == asked) << "the draws after the program changed";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlDeviceTexelCopy,
    ::testing::Values(
        CopyCase{"OpaqueAtItsSize", Texels::Colour, Format::ARGB8, false, 0, 0, FilterLinear, AddressClamp, 1, 0,
                 1, kWhite, StageModulate, ArgTexture, true},
        CopyCase{"TranslucentOver", Texels::Colour, Format::ARGB8, false, BlendSrcAlpha, BlendInvSrcAlpha,
                 FilterLinear, AddressClamp, 1, 0, 1, kWhite, StageModulate, ArgTexture, true},
        CopyCase{"OnTheScreen", Texels::Colour, Format::ARGB8, true, BlendSrcAlpha, BlendInvSrcAlpha, FilterLinear,
                 AddressClamp, 1, 0, 1, kWhite, StageModulate, ArgTexture, true},
        CopyCase{"Adding", Texels::Colour, Format::ARGB8, false, BlendSrcAlpha, BlendOne, FilterLinear,
                 AddressClamp, 1, 0, 1, kWhite, StageModulate, ArgTexture, true},
        CopyCase{"PremultipliedOver", Texels::Colour, Format::ARGB8, false, BlendOne, BlendInvSrcAlpha,
                 FilterLinear, AddressClamp, 1, 0, 1, kWhite, StageModulate, ArgTexture, true},
        CopyCase{"Multiplying", Texels::Colour, Format::ARGB8, false, BlendDestColor, BlendZero, FilterLinear,
                 AddressClamp, 1, 0, 1, kWhite, StageModulate, ArgTexture, true},
        CopyCase{"GreyWithAlpha", Texels::Grey, Format::ARGB8, false, BlendSrcAlpha, BlendInvSrcAlpha,
                 FilterLinear, AddressClamp, 1, 0, 1, kWhite, StageModulate, ArgTexture, true},
        CopyCase{"OpaqueGrey", Texels::OpaqueGrey, Format::ARGB8, false, 0, 0, FilterLinear, AddressClamp, 1, 0, 1,
                 kWhite, StageModulate, ArgTexture, true},
        CopyCase{"WithoutAlpha", Texels::Colour, Format::XRGB8, false, BlendSrcAlpha, BlendInvSrcAlpha,
                 FilterLinear, AddressClamp, 1, 0, 1, kWhite, StageModulate, ArgTexture, true},
        CopyCase{"PointSampledAndStretched", Texels::Colour, Format::ARGB8, false, BlendSrcAlpha,
                 BlendInvSrcAlpha, FilterPoint, AddressClamp, 1.5f, 0, 1, kWhite, StageModulate,
                 ArgTexture, false},
        CopyCase{"PointSampledAndShrunk", Texels::Colour, Format::ARGB8, false, 0, 0, FilterPoint, AddressClamp,
                 0.7f, 0, 1, kWhite, StageModulate, ArgTexture, false},
        CopyCase{"PointSampledOffTheGrid", Texels::Colour, Format::ARGB8, false, BlendSrcAlpha, BlendInvSrcAlpha,
                 FilterPoint, AddressClamp, 1, 0.3f, 1, kWhite, StageModulate, ArgTexture, false},
        CopyCase{"PointSampledAtItsSize", Texels::Colour, Format::ARGB8, false, BlendSrcAlpha, BlendInvSrcAlpha,
                 FilterPoint, AddressClamp, 1, 0, 1, kWhite, StageModulate, ArgTexture, false},
        CopyCase{"RepeatedPastTheEdge", Texels::Colour, Format::ARGB8, false, BlendSrcAlpha, BlendInvSrcAlpha,
                 FilterLinear, AddressWrap, 1, 0, 1.75f, kWhite, StageModulate, ArgTexture, true},
        CopyCase{"MirroredPastTheEdge", Texels::Colour, Format::ARGB8, false, 0, 0, FilterLinear, AddressMirror, 1,
                 0, 1.75f, kWhite, StageModulate, ArgTexture, true},
        CopyCase{"ClampedPastTheEdge", Texels::Colour, Format::ARGB8, false, 0, 0, FilterLinear, AddressClamp, 1,
                 0, 1.5f, kWhite, StageModulate, ArgTexture, true},
        CopyCase{"LinearlyStretched", Texels::Colour, Format::ARGB8, false, BlendSrcAlpha, BlendInvSrcAlpha,
                 FilterLinear, AddressClamp, 1.5f, 0, 1, kWhite, StageModulate, ArgTexture, false},
        CopyCase{"LinearlyBetweenPixels", Texels::Colour, Format::ARGB8, false, 0, 0, FilterLinear, AddressClamp,
                 1, 0.5f, 1, kWhite, StageModulate, ArgTexture, false},
        CopyCase{"Tinted", Texels::Colour, Format::ARGB8, false, BlendSrcAlpha, BlendInvSrcAlpha, FilterLinear,
                 AddressClamp, 1, 0, 1, 0xFF80C0FF, StageModulate, ArgTexture, false},
        CopyCase{"FadingIn", Texels::Colour, Format::ARGB8, false, BlendSrcAlpha, BlendInvSrcAlpha, FilterLinear,
                 AddressClamp, 1, 0, 1, 0x80FFFFFF, StageModulate, ArgTexture, false},
        CopyCase{"TextTintOverItsMask", Texels::WhiteMask, Format::ARGB8, false, BlendSrcAlpha, BlendInvSrcAlpha,
                 FilterLinear, AddressClamp, 1, 0, 1, 0xFFE7D5AF, StageSelectArg1, ArgDiffuse, false}),
    caseName);

namespace {

struct UnseenCase {
    const char* name;
    bool textured;
    uint32_t colour;          // of the vertices
    bool blend;
    uint32_t src, dst;
    uint32_t alphaOp, alphaArg1;
    bool separateReplaces;    // alpha blended on its own, replacing the target's
    bool unseen;              // could only keep the target: not drawn
};

class GlDeviceUnseen : public ::testing::TestWithParam<UnseenCase> {};

} // namespace

// A blended draw whose source alpha is the vertices' alpha 0 times anything,
// over factors that then keep the target, is left out with the same pixels;
// alpha from the texture alone, a nearly transparent vertex or factors that
// take the source are drawn.
TEST_P(GlDeviceUnseen, ADrawThatCouldOnlyKeepTheTargetIsLeftOut)
{
    KV_REQUIRE_GL();
    const UnseenCase& c = GetParam();
    Pipeline p;
    auto target = randomTarget(p, 16, 16, 59);
    const auto before = p.pixels(*target->surfaceLevel0());
    p.device->setRenderState(RenderState::AlphaBlendEnable, c.blend ? 1 : 0);
    p.device->setRenderState(RenderState::SrcBlend, c.src);
    p.device->setRenderState(RenderState::DestBlend, c.dst);
    p.device->setRenderState(RenderState::SeparateAlphaBlendEnable, c.separateReplaces ? 1 : 0);
    p.device->setRenderState(RenderState::SrcBlendAlpha, BlendOne);
    p.device->setRenderState(RenderState::DestBlendAlpha, BlendZero);
    if (c.textured) {
        p.device->setTexture(makeTexture(*p.device, 8, 8, randomTexels(64, 61)));
        p.device->setTextureStageState(StageState::AlphaOp, c.alphaOp);
        p.device->setTextureStageState(StageState::AlphaArg1, c.alphaArg1);
    } else {
        p.flat();
    }
    glDevice(p).allowShortcuts(false);
    p.quad(0, 0, 16, 16, c.colour);
    const auto asked = p.pixels(*target->surfaceLevel0());
    auto copy = p.device->createOffscreenPlainSurface(16, 16, Format::ARGB8);
    copy->pixels() = randomTexels(16 * 16, 59);
    ASSERT_EQ(p.device->updateSurface(*copy, *target->surfaceLevel0()), Result::Ok);
    glDevice(p).allowShortcuts(true);
    const auto unseenBefore = glDevice(p).shortcuts().unseen;
    p.quad(0, 0, 16, 16, c.colour);
    const auto drawn = p.pixels(*target->surfaceLevel0());
    EXPECT_EQ(glDevice(p).shortcuts().unseen - unseenBefore, c.unseen ? 1 : 0);
    EXPECT_TRUE(drawn == asked) << "the pixels changed";
    if (c.unseen)
        EXPECT_TRUE(asked == before) << "drawn as asked, the target stays as it was";
    else
        EXPECT_FALSE(asked == before) << "a case that changes nothing proves nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlDeviceUnseen,
    ::testing::Values(
        UnseenCase{"TransparentFlatLayer", false, 0x00000000, true, BlendSrcAlpha, BlendInvSrcAlpha, StageModulate,
                   ArgTexture, false, true},
        UnseenCase{"TransparentWhiteOverAPicture", true, 0x00FFFFFF, true, BlendSrcAlpha, BlendInvSrcAlpha,
                   StageModulate, ArgTexture, false, true},
        UnseenCase{"TransparentAndAdding", true, 0x00FFFFFF, true, BlendSrcAlpha, BlendOne, StageModulate,
                   ArgTexture, false, true},
        UnseenCase{"AlphaFromTheVerticesAlone", true, 0x0080FF40, true, BlendSrcAlpha, BlendInvSrcAlpha,
                   StageSelectArg1, ArgDiffuse, false, true},
        UnseenCase{"AlphaFromThePictureAlone", true, 0x00FFFFFF, true, BlendSrcAlpha, BlendInvSrcAlpha,
                   StageSelectArg1, ArgTexture, false, false},
        UnseenCase{"NearlyTransparent", false, 0x01000000, true, BlendSrcAlpha, BlendInvSrcAlpha, StageModulate,
                   ArgTexture, false, false},
        UnseenCase{"FactorsTakingTheSource", true, 0x00FFFFFF, true, BlendOne, BlendZero, StageModulate,
                   ArgTexture, false, false},
        UnseenCase{"Unblended", false, 0x00000000, false, BlendSrcAlpha, BlendInvSrcAlpha, StageModulate,
                   ArgTexture, false, false},
        UnseenCase{"AlphaReplacedOnItsOwn", true, 0x00FFFFFF, true, BlendSrcAlpha, BlendInvSrcAlpha, StageModulate,
                   ArgTexture, true, false}),
    caseName);

namespace {

// Two triangles of one shape (corners 0 to 3: top left, top right, bottom
// right, bottom left) over a w x h target.
enum class Shape { IndexedList, List, Strip, Fan, SameHalfTwice, NeighbouringHalves };

struct FillCase {
    const char* name;
    bool backBuffer;
    Shape shape;
    float left, top, right, bottom; // vertex coordinates, from the target's size where negative
    float depth;
    uint32_t colour;
    uint32_t otherCorner; // the colour of corner 2, 0 for the same
    bool textured;
    bool blend;
    bool cleared; // handed over as a clear
};

class GlDeviceFilling : public ::testing::TestWithParam<FillCase> {};

// Draws the case's two triangles through the shared buffers.
void drawShape(Pipeline& p, const FillCase& c, int w, int h)
{
    auto side = [](float v, int size) { return v < 0 ? float(size) + v + 1 : v; };
    const float x0 = c.left, y0 = c.top, x1 = side(c.right, w), y1 = side(c.bottom, h);
    const float corner[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    std::vector<int> order; // corners in the order the vertices are written
    std::vector<uint16_t> index;
    Primitive type = Primitive::TriangleList;
    switch (c.shape) {
    case Shape::IndexedList: order = {0, 1, 2, 3}, index = {0, 1, 2, 0, 2, 3}; break;
    case Shape::List: order = {0, 1, 2, 0, 2, 3}; break;
    case Shape::Strip: order = {0, 1, 3, 2}, type = Primitive::TriangleStrip; break;
    case Shape::Fan: order = {0, 1, 2, 3}, type = Primitive::TriangleFan; break;
    case Shape::SameHalfTwice: order = {0, 1, 2, 3}, index = {0, 1, 2, 0, 1, 2}; break;
    case Shape::NeighbouringHalves: order = {0, 1, 2, 3}, index = {0, 1, 2, 0, 1, 3}; break;
    }
    std::vector<Vertex> v;
    for (const int k : order) {
        const uint32_t colour = k == 2 && c.otherCorner ? c.otherCorner : c.colour;
        v.push_back({corner[k][0], corner[k][1], c.depth, 1, colour, float(k == 1 || k == 2), float(k >= 2)});
    }
    p.draw(type, v, index);
}

} // namespace

// An untextured quad of one colour over every pixel of the target, unblended or
// opaque over blending that copies it, is handed over as a clear with the same
// pixels; a quad that misses a pixel, blends, is textured or shaded is drawn.
TEST_P(GlDeviceFilling, AFlatQuadOverTheWholeTargetIsAClear)
{
    KV_REQUIRE_GL();
    const FillCase& c = GetParam();
    Pipeline p;
    auto surface = p.device->getBackBuffer();
    if (!c.backBuffer)
        surface = randomTarget(p, 24, 18, 67)->surfaceLevel0();
    const int w = surface->width(), h = surface->height();
    auto start = [&] {
        fillUnevenly(p, *surface, c.backBuffer, 67);
        p.device->setRenderState(RenderState::AlphaBlendEnable, c.blend ? 1 : 0);
        if (c.textured) {
            p.device->setTexture(makeTexture(*p.device, 4, 4, randomTexels(16, 79)));
            p.device->setTextureStageState(StageState::ColorOp, StageModulate);
            p.device->setTextureStageState(StageState::ColorArg1, ArgTexture);
        } else {
            p.device->setTexture(nullptr);
            p.flat();
        }
    };
    start();
    glDevice(p).allowShortcuts(false);
    drawShape(p, c, w, h);
    const auto asked = p.pixels(*surface);
    start();
    glDevice(p).allowShortcuts(true);
    const auto clearedBefore = glDevice(p).shortcuts().cleared;
    drawShape(p, c, w, h);
    const auto drawn = p.pixels(*surface);
    EXPECT_EQ(glDevice(p).shortcuts().cleared - clearedBefore, c.cleared ? 1 : 0);
    EXPECT_TRUE(drawn == asked) << "the pixels changed";
    p.device->clear(c.colour);
    const auto clear = p.pixels(*surface);
    if (c.cleared)
        EXPECT_TRUE(clear == asked) << "the quad gives what a clear gives";
    else
        EXPECT_FALSE(clear == asked) << "a case that a clear would draw the same proves nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlDeviceFilling,
    ::testing::Values(
        // The screen's quads lie on pixel edges (half a pixel before the first centre).
        FillCase{"BlackOverTheScreen", true, Shape::IndexedList, -0.5f, -0.5f, -1.5f, -1.5f, 0, 0xFF000000, 0,
                 false, true, true},
        FillCase{"OverATextureTarget", false, Shape::IndexedList, -0.5f, -0.5f, -1.5f, -1.5f, 0, 0xFF20A040, 0,
                 false, true, true},
        FillCase{"Unblended", false, Shape::List, -0.5f, -0.5f, -1.5f, -1.5f, 0, 0xFFC08010, 0, false, false,
                 true},
        FillCase{"TranslucentUnblended", true, Shape::IndexedList, -0.5f, -0.5f, -1.5f, -1.5f, 0, 0x80FF0000, 0,
                 false, false, true},
        FillCase{"AStrip", false, Shape::Strip, -0.5f, -0.5f, -1.5f, -1.5f, 0, 0xFF000000, 0, false, true, true},
        FillCase{"AFan", true, Shape::Fan, -0.5f, -0.5f, -1.5f, -1.5f, 0, 0xFFFFFFFF, 0, false, true, true},
        FillCase{"PastTheEdges", false, Shape::IndexedList, -40, -30, 90, 70, 0.5f, 0xFF000000, 0, false, true,
                 true},
        FillCase{"TranslucentBlended", false, Shape::IndexedList, -0.5f, -0.5f, -1.5f, -1.5f, 0, 0x80FF0000, 0,
                 false, true, false},
        FillCase{"OnePixelShort", false, Shape::IndexedList, -0.5f, -0.5f, -2.5f, -1.5f, 0, 0xFF000000, 0, false,
                 true, false},
        FillCase{"EdgesOnPixelCentres", true, Shape::IndexedList, 0, 0, -1, -1, 0, 0xFF000000, 0, false, true,
                 false},
        FillCase{"ShadedCorner", false, Shape::IndexedList, -0.5f, -0.5f, -1.5f, -1.5f, 0, 0xFF000000, 0xFF0000FF,
                 false, true, false},
        FillCase{"Textured", false, Shape::IndexedList, -0.5f, -0.5f, -1.5f, -1.5f, 0, 0xFFFFFFFF, 0, true, true,
                 false},
        FillCase{"SameHalfTwice", false, Shape::SameHalfTwice, -0.5f, -0.5f, -1.5f, -1.5f, 0, 0xFF000000, 0, false,
                 true, false},
        FillCase{"NeighbouringHalves", false, Shape::NeighbouringHalves, -0.5f, -0.5f, -1.5f, -1.5f, 0, 0xFF000000,
                 0, false, true, false},
        FillCase{"BeyondTheFarPlane", false, Shape::IndexedList, -0.5f, -0.5f, -1.5f, -1.5f, 20, 0xFF000000, 0,
                 false, true, false}),
    caseName);

namespace {

// A 16 x 12 picture of random texels whose alpha is 0 outside [4, 11) x [3, 9)
// (their colour stays random) and not 0 inside; or none 0 with `noMargin`.
std::vector<uint32_t> marginedTexels(bool noMargin)
{
    std::vector<uint32_t> texels = randomTexels(16 * 12, 83);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            uint32_t& t = texels[size_t(y * 16 + x)];
            const bool inside = noMargin || (x >= 4 && x < 11 && y >= 3 && y < 9);
            t = inside ? t | 0x01000000u : t & 0x00FFFFFFu;
        }
    return texels;
}

struct TrimCase {
    const char* name;
    bool backBuffer;
    float tx0, ty0, tx1, ty1; // the texels shown, in texel coordinates of the 16 x 12 picture
    float scale;              // screen pixels a texel
    float aside;              // the quad moved off the pixel grid by this much
    uint32_t colour;
    uint32_t otherCorner;     // the colour of one corner, 0 for the same
    uint32_t src, dst;
    uint32_t alphaOp, alphaArg1;
    bool noMargin;            // every texel shows
    Primitive type;
    bool indexed;
    int trimmed; // 1: drawn cut to the shown texels; -1: left out; 0: drawn as asked
};

class GlDeviceTrimming : public ::testing::TestWithParam<TrimCase> {};

// Draws texels [tx0, tx1) x [ty0, ty1) of the picture, the texel at the whole part of
// (tx0, ty0) on the pixel (5, 4).
void drawTexels(Pipeline& p, const TrimCase& c)
{
    auto vertexAt = [&](float tx, float ty, uint32_t colour) {
        const float x0 = std::floor(c.tx0), y0 = std::floor(c.ty0);
        return Vertex{5 + (tx - x0) * c.scale - 0.5f + c.aside, 4 + (ty - y0) * c.scale - 0.5f, 0, 1, colour,
                      tx / 16, ty / 12};
    };
    const Vertex corner[4] = {vertexAt(c.tx0, c.ty0, c.colour), vertexAt(c.tx1, c.ty0, c.colour),
                              vertexAt(c.tx1, c.ty1, c.otherCorner ? c.otherCorner : c.colour),
                              vertexAt(c.tx0, c.ty1, c.colour)};
    std::vector<int> order = c.type == Primitive::TriangleStrip ? std::vector<int>{0, 1, 3, 2}
                             : c.indexed                       ? std::vector<int>{0, 1, 2, 3}
                                                               : std::vector<int>{0, 1, 2, 0, 2, 3};
    std::vector<Vertex> v;
    for (const int k : order)
        v.push_back(corner[k]);
    p.draw(c.type, v, c.indexed ? std::vector<uint16_t>{0, 1, 2, 0, 2, 3} : std::vector<uint16_t>{});
}

} // namespace

// A picture's transparent margins, where the factors keep the target under alpha 0,
// are not drawn, with the same pixels; anything that could show them is drawn whole.
TEST_P(GlDeviceTrimming, ATranslucentPictureIsDrawnWithoutItsTransparentMargins)
{
    KV_REQUIRE_GL();
    const TrimCase& c = GetParam();
    Pipeline p;
    auto surface = p.device->getBackBuffer();
    if (!c.backBuffer)
        surface = randomTarget(p, 32, 24, 89)->surfaceLevel0();
    auto picture = makeTexture(*p.device, 16, 12, marginedTexels(c.noMargin));
    auto start = [&] {
        fillUnevenly(p, *surface, c.backBuffer, 89);
        p.device->setRenderState(RenderState::AlphaBlendEnable, 1);
        p.device->setRenderState(RenderState::SrcBlend, c.src);
        p.device->setRenderState(RenderState::DestBlend, c.dst);
        p.device->setTexture(picture);
        p.device->setTextureStageState(StageState::ColorOp, StageModulate);
        p.device->setTextureStageState(StageState::ColorArg1, ArgTexture);
        p.device->setTextureStageState(StageState::AlphaOp, c.alphaOp);
        p.device->setTextureStageState(StageState::AlphaArg1, c.alphaArg1);
    };
    start();
    glDevice(p).allowShortcuts(false);
    drawTexels(p, c);
    const auto asked = p.pixels(*surface);
    start();
    const auto before = p.pixels(*surface);
    glDevice(p).allowShortcuts(true);
    const auto shortcutsBefore = glDevice(p).shortcuts();
    drawTexels(p, c);
    const auto drawn = p.pixels(*surface);
    const auto& after = glDevice(p).shortcuts();
    EXPECT_EQ(after.trimmed - shortcutsBefore.trimmed, c.trimmed == 1 ? 1 : 0);
    EXPECT_EQ(after.unseen - shortcutsBefore.unseen, c.trimmed == -1 ? 1 : 0);
    EXPECT_TRUE(drawn == asked) << "the pixels changed";
    EXPECT_EQ(c.trimmed == -1, asked == before) << "only a draw of margins alone leaves the target as it was";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlDeviceTrimming,
    ::testing::Values(
        TrimCase{"WholePicture", false, 0, 0, 16, 12, 1, 0, kWhite, 0, BlendSrcAlpha, BlendInvSrcAlpha,
                 StageModulate, ArgTexture, false, Primitive::TriangleList, true, 1},
        TrimCase{"OnTheScreen", true, 0, 0, 16, 12, 1, 0, kWhite, 0, BlendSrcAlpha, BlendInvSrcAlpha, StageModulate,
                 ArgTexture, false, Primitive::TriangleList, true, 1},
        TrimCase{"TintedAndTranslucent", false, 0, 0, 16, 12, 1, 0, 0x80C0A0FF, 0, BlendSrcAlpha, BlendInvSrcAlpha,
                 StageModulate, ArgTexture, false, Primitive::TriangleList, true, 1},
        TrimCase{"PartOfAMargin", false, 2, 5, 9, 12, 1, 0, kWhite, 0, BlendSrcAlpha, BlendInvSrcAlpha,
                 StageModulate, ArgTexture, false, Primitive::TriangleList, true, 1},
        TrimCase{"AFractionalEdge", false, 0.3f, 0, 12.6f, 12, 1, 0, kWhite, 0, BlendSrcAlpha, BlendInvSrcAlpha,
                 StageModulate, ArgTexture, false, Primitive::TriangleList, true, 1},
        TrimCase{"AStripUnindexed", false, 0, 0, 16, 12, 1, 0, kWhite, 0, BlendSrcAlpha, BlendInvSrcAlpha,
                 StageModulate, ArgTexture, false, Primitive::TriangleStrip, false, 1},
        TrimCase{"AListUnindexed", false, 0, 0, 16, 12, 1, 0, kWhite, 0, BlendSrcAlpha, BlendInvSrcAlpha,
                 StageModulate, ArgTexture, false, Primitive::TriangleList, false, 1},
        TrimCase{"AddingWhatShows", false, 0, 0, 16, 12, 1, 0, kWhite, 0, BlendSrcAlpha, BlendOne, StageModulate,
                 ArgTexture, false, Primitive::TriangleList, true, 1},
        TrimCase{"AlphaFromThePictureAlone", false, 0, 0, 16, 12, 1, 0, 0x40FFFFFF, 0, BlendSrcAlpha,
                 BlendInvSrcAlpha, StageSelectArg1, ArgTexture, false, Primitive::TriangleList, true, 1},
        TrimCase{"OnlyAMargin", false, 11, 0, 16, 12, 1, 0, kWhite, 0, BlendSrcAlpha, BlendInvSrcAlpha,
                 StageModulate, ArgTexture, false, Primitive::TriangleList, true, -1},
        TrimCase{"NoMargin", false, 0, 0, 16, 12, 1, 0, kWhite, 0, BlendSrcAlpha, BlendInvSrcAlpha, StageModulate,
                 ArgTexture, true, Primitive::TriangleList, true, 0},
        TrimCase{"Stretched", false, 0, 0, 16, 12, 1.5f, 0, kWhite, 0, BlendSrcAlpha, BlendInvSrcAlpha,
                 StageModulate, ArgTexture, false, Primitive::TriangleList, true, 0},
        TrimCase{"HalfAPixelAside", false, 0, 0, 16, 12, 1, 0.5f, kWhite, 0, BlendSrcAlpha, BlendInvSrcAlpha,
                 StageModulate, ArgTexture, false, Primitive::TriangleList, true, 0},
        TrimCase{"ShadedCorner", false, 0, 0, 16, 12, 1, 0, kWhite, 0xFF0000FF, BlendSrcAlpha, BlendInvSrcAlpha,
                 StageModulate, ArgTexture, false, Primitive::TriangleList, true, 0},
        TrimCase{"AddingTheMarginsColour", false, 0, 0, 16, 12, 1, 0, kWhite, 0, BlendOne, BlendOne, StageModulate,
                 ArgTexture, false, Primitive::TriangleList, true, 0},
        TrimCase{"AlphaFromTheVertices", false, 0, 0, 16, 12, 1, 0, 0x80FFFFFF, 0, BlendSrcAlpha, BlendInvSrcAlpha,
                 StageSelectArg1, ArgDiffuse, false, Primitive::TriangleList, true, 0},
        // Clamped past the edge, the edge texels show again: the box would not hold them.
        TrimCase{"PastThePicturesEdge", false, 8, 0, 20, 12, 1, 0, kWhite, 0, BlendSrcAlpha, BlendInvSrcAlpha,
                 StageModulate, ArgTexture, true, Primitive::TriangleList, true, 0}),
    caseName);

// A picture written again after it was drawn is cut to what shows now.
TEST(GlDevice, ATrimmedPictureWrittenAgainIsCutToItsNewTexels)
{
    KV_REQUIRE_GL();
    Pipeline p;
    auto target = randomTarget(p, 32, 24, 101);
    auto picture = makeTexture(*p.device, 16, 12, marginedTexels(false));
    p.device->setRenderState(RenderState::AlphaBlendEnable, 1);
    p.device->setTexture(picture);
    const TrimCase c{"", false, 0, 0, 16, 12, 1, 0, kWhite, 0, BlendSrcAlpha, BlendInvSrcAlpha, StageModulate,
                     ArgTexture, false, Primitive::TriangleList, true, 1};
    drawTexels(p, c);
    LockedRect rect;
    ASSERT_TRUE(picture->lock(rect, LockNone));
    reinterpret_cast<uint32_t*>(static_cast<char*>(rect.bits) + 11 * rect.pitch)[15] = 0xFF00FF00; // a corner shows
    picture->unlock();
    auto draw = [&](bool shortcuts) {
        auto copy = p.device->createOffscreenPlainSurface(32, 24, Format::ARGB8);
        copy->pixels() = randomTexels(32 * 24, 101);
        EXPECT_EQ(p.device->updateSurface(*copy, *target->surfaceLevel0()), Result::Ok);
        glDevice(p).allowShortcuts(shortcuts);
        drawTexels(p, c);
        return p.pixels(*target->surfaceLevel0());
    };
    // Cut first, in the draw that uploads the new texels.
    const auto drawn = draw(true);
    const auto asked = draw(false);
    EXPECT_TRUE(drawn == asked) << "the pixels changed";
    EXPECT_EQ(drawn[size_t((4 + 11) * 32 + 5 + 15)], 0xFF00FF00u) << "the new corner is drawn";
}

// A grey picture's copy comes back from its smaller layout texel for texel, and one
// written with colour after its upload is handed to GL in 32 bits again.
TEST(GlDevice, AGreyPictureReadsBackExactlyAndTakesColourWhenRewritten)
{
    KV_REQUIRE_GL();
    for (const Texels kind : {Texels::Grey, Texels::OpaqueGrey, Texels::WhiteMask}) {
        Pipeline p;
        const std::vector<uint32_t> texels = texelsOf(kind, 13 * 7); // rows of odd byte counts
        auto texture = makeTexture(*p.device, 13, 7, texels);
        p.device->setTexture(texture);
        p.quad(0, 0, 13, 7, 0xFFFFFFFF);
        ASSERT_EQ(glDevice(p).compactTextures(), 1);
        ASSERT_TRUE(texture->pixels().empty());
        LockedRect rect;
        ASSERT_TRUE(texture->lock(rect, LockNone));
        auto* bits = static_cast<uint32_t*>(rect.bits);
        EXPECT_EQ(std::vector<uint32_t>(bits, bits + texels.size()), texels);
        bits[0] = 0xFF0080FF; // one coloured texel
        texture->unlock();
        p.device->setRenderState(RenderState::AlphaBlendEnable, 0);
        p.device->setSamplerState(SamplerState::MagFilter, FilterPoint);
        p.device->setSamplerState(SamplerState::MinFilter, FilterPoint);
        p.device->clear(0xFF000000);
        p.quad(0, 0, 13, 7, 0xFFFFFFFF);
        EXPECT_EQ(glDevice(p).compactTextures(), 1);
        EXPECT_EQ(p.pixels(*p.device->getBackBuffer())[0], 0xFF0080FFu);
    }
}

// Reading back needs the device's context, which lives on the main thread: a lock on
// another thread of a texture whose copy is gone fails, and changes nothing.
TEST(GlDevice, ATextureWithoutItsCopyIsNotLockedOnAnotherThread)
{
    KV_REQUIRE_GL();
    Pipeline p;
    auto texture = makeTexture(*p.device, 2, 2, {0xFF3366CC, 0xFF3366CC, 0xFF3366CC, 0xFF3366CC});
    p.device->clear(0xFF000000);
    p.device->setTexture(texture);
    p.quad(0, 0, 2, 2, 0xFFFFFFFF);
    ASSERT_TRUE(texture->pixels().empty());
    bool locked = true;
    std::thread([&] {
        LockedRect rect;
        locked = texture->lock(rect, LockNone);
    }).join();
    EXPECT_FALSE(locked);
    EXPECT_FALSE(texture->isLocked());
    p.quad(0, 0, 2, 2, 0xFFFFFFFF);
    EXPECT_EQ(p.pixels(*p.device->getBackBuffer())[1] & 0xFFFFFF, 0x3366CCu);
    LockedRect rect;
    ASSERT_TRUE(texture->lock(rect, LockReadOnly)) << "the main thread still can";
    EXPECT_EQ(static_cast<const uint32_t*>(rect.bits)[3], 0xFF3366CCu);
    texture->unlock();
}

// Frames presented on an off-screen surface, whose swap flushes nothing, are each
// handed to the driver's rasteriser: nothing of them is left queued, holding memory.
TEST(GlDevice, PresentedFramesLeaveNothingQueuedInTheDriver)
{
    KV_REQUIRE_GL();
    Pipeline p;
    auto texture = makeTexture(*p.device, 2, 2, {0xFF3366CC, 0xFF102030, 0xFF405060, 0xFF708090});
    const auto frame = [&p, &texture] {
        p.device->clear(0xFF000000);
        p.device->setTexture(texture);
        p.used = p.usedIndices = 0;
        p.vertices->lock(LockDiscard);
        p.vertices->unlock();
        p.indices->lock(LockDiscard);
        p.indices->unlock();
        for (int q = 0; q < 40; ++q)
            p.quad(float(q % 8) * 8, float(q / 8) * 8, 8, 8, 0xFFFFFFFF);
        ASSERT_EQ(p.device->present(), Result::Ok);
    };
    // The rasteriser works on its own threads and may be a number of frames behind
    // (a megabyte or two of them under load); held frames grow without end, about
    // 20 KB a frame (20 MB here). Each reading lets the frames handed over drain first.
    const auto settledHeap = [] {
        size_t heap = kv::host::liveHeapBytes();
        for (int wait = 0, still = 0; wait < 40 && still < 3; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const size_t now = kv::host::liveHeapBytes();
            still = now >= heap ? still + 1 : 0;
            heap = std::min(heap, now);
        }
        return heap;
    };
    for (int f = 0; f < 100; ++f)
        frame();
    const size_t before = settledHeap();
    for (int f = 0; f < 1000; ++f)
        frame();
    const long long grown = (long long)settledHeap() - (long long)before;
    EXPECT_LT(grown, 10 << 20) << "bytes held after 1000 more frames of 40 draws";
}

// Frames that take the rasteriser far longer to fill than the main thread to draw do
// not pile up in the driver: a present waits for the frame before it, so the heap holds
// a frame or two of queued draws, not every frame the main thread got ahead by.
TEST(GlDevice, APresentWaitsForTheFrameBeforeIt)
{
    KV_REQUIRE_GL();
    Pipeline p;
    constexpr int kSide = 1024;
    auto target = p.device->createTexture(kSide, kSide, UsageRenderTarget, Format::ARGB8, Pool::Default);
    p.target(target->surfaceLevel0());
    p.flat();
    const auto frame = [&p] {
        p.used = p.usedIndices = 0;
        p.vertices->lock(LockDiscard);
        p.vertices->unlock();
        p.indices->lock(LockDiscard);
        p.indices->unlock();
        for (int q = 0; q < 24; ++q) // each a blended quad over the whole target
            p.quad(0, 0, kSide, kSide, 0x40000000u | uint32_t(q * 0x0A0B0C));
        ASSERT_EQ(p.device->present(), Result::Ok);
    };
    frame();
    frame();
    const size_t start = kv::host::liveHeapBytes();
    size_t most = start;
    for (int f = 0; f < 30; ++f) {
        frame();
        most = std::max(most, kv::host::liveHeapBytes());
    }
    // Waiting, about 0.3 MB; presents that did not wait held some 7 MB here.
    EXPECT_LT(most - start, size_t(2) << 20) << "bytes held while presenting 30 frames";
}

// llvmpipe copies its sampling state into the frame's memory at every change of
// texture: a frame that changes texture hundreds of times is handed over in parts,
// holding a few of those copies at a time, and draws the same pixels.
TEST(GlDevice, AFrameOfManyTextureChangesIsHandedOverInPartsForTheSamePixels)
{
    KV_REQUIRE_GL();
    constexpr int kQuads = 600;
    const auto draw = [](int texturesPerFlush, size_t& held) -> std::vector<uint32_t> {
        Pipeline p;
        static_cast<GlDevice&>(*p.device).flushEveryTextures(texturesPerFlush);
        std::shared_ptr<Texture> textures[2] = {makeTexture(*p.device, 2, 2, std::vector<uint32_t>(4, 0x80336699u)),
                                                makeTexture(*p.device, 2, 2, std::vector<uint32_t>(4, 0xC0CC9933u))};
        p.device->clear(0xFF000000);
        EXPECT_EQ(p.device->present(), Result::Ok);
        const size_t start = kv::host::liveHeapBytes();
        held = 0;
        for (int q = 0; q < kQuads; ++q) {
            if (p.used + 4 > 256) { // the buffers hold 64 quads: start them over
                p.used = p.usedIndices = 0;
                p.vertices->lock(LockDiscard);
                p.vertices->unlock();
                p.indices->lock(LockDiscard);
                p.indices->unlock();
            }
            p.device->setTexture(textures[q % 2]);
            p.quad(float(q % 61), float(q % 45), 3, 3, 0xFFFFFFFFu - uint32_t(q) * 0x00010203u);
            held = std::max(held, kv::host::liveHeapBytes() - std::min(start, kv::host::liveHeapBytes()));
        }
        std::vector<uint32_t> pixels = p.pixels(*p.device->getBackBuffer());
        EXPECT_EQ(p.device->present(), Result::Ok);
        return pixels;
    };
    size_t heldInParts = 0, heldWhole = 0;
    draw(GlDevice::kTexturesPerFlush, heldInParts); // the driver's first-use state and scenes
    const std::vector<uint32_t> inParts = draw(GlDevice::kTexturesPerFlush, heldInParts);
    const std::vector<uint32_t> whole = draw(0, heldWhole);
    EXPECT_EQ(inParts, whole);
    // In parts about 2 MB; whole, some 60 KB a change (about 37 MB here).
    EXPECT_LT(heldInParts, size_t(4) << 20) << "bytes held while drawing, handed over in parts";
    EXPECT_GT(heldWhole, size_t(8) << 20) << "bytes held while drawing, handed over by the present";
}

namespace {

// A pixel of the window's drawable, row 0 at the top.
uint32_t drawablePixel(int x, int y)
{
    uint32_t p = 0;
    glReadPixels(x, GlTestContext::kHeight - 1 - y, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &p);
    return p;
}

} // namespace

TEST(GlDevice, LogicalScreenIsScaledToFitAndLetterboxed)
{
    KV_REQUIRE_GL();
    struct Case {
        int width, height;       // logical screen on the 64 x 48 window
        int insideX, insideY;    // drawable pixels that the whole screen covers
        int outsideX, outsideY;  // and one that it does not
    };
    for (const Case& c : {Case{32, 24, 63, 47, -1, -1}, Case{32, 48, 16, 47, 15, 20}, Case{64, 24, 0, 35, 0, 11}}) {
        auto device = GlTestContext::makeDevice(c.width, c.height);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        auto vertices = device->createVertexBuffer(4 * 28, UsageDynamic);
        device->setStreamSource(vertices, 28);
        device->setRenderTarget(device->getBackBuffer());
        device->setTransform(TransformKind::Projection,
                             Matrix4::orthographic(float(c.width), float(c.height), -2, 10));
        device->setTextureStageState(StageState::ColorOp, StageSelectArg1);
        device->setTextureStageState(StageState::ColorArg1, ArgDiffuse);
        device->setTextureStageState(StageState::AlphaOp, StageSelectArg1);
        device->setTextureStageState(StageState::AlphaArg1, ArgDiffuse);
        auto* v = static_cast<Vertex*>(vertices->lock(LockDiscard));
        const float r = float(c.width) - 0.5f, b = float(c.height) - 0.5f;
        v[0] = {-0.5f, -0.5f, 0, 1, 0xFFFF0000, 0, 0};
        v[1] = {r, -0.5f, 0, 1, 0xFFFF0000, 0, 0};
        v[2] = {-0.5f, b, 0, 1, 0xFFFF0000, 0, 0};
        v[3] = {r, b, 0, 1, 0xFFFF0000, 0, 0};
        vertices->unlock();
        device->beginScene();
        device->drawPrimitive(Primitive::TriangleStrip, 0, 2);
        device->endScene();
        EXPECT_EQ(drawablePixel(c.insideX, c.insideY) & 0xFFFFFF, 0xFF0000u) << c.width << "x" << c.height;
        if (c.outsideX >= 0) {
            EXPECT_EQ(drawablePixel(c.outsideX, c.outsideY) & 0xFFFFFF, 0x0000FFu) << c.width << "x" << c.height;
        } else {
            EXPECT_EQ(drawablePixel(0, 0) & 0xFFFFFF, 0xFF0000u); // scaled up to cover the whole window
        }
    }
}

// A clear of a letterboxed screen may reach into the bars, but what is shown is the
// screen in its colour and the bars black, whatever the drawable held before.
TEST(GlDevice, AClearedLetterboxedScreenIsShownWithBlackBars)
{
    KV_REQUIRE_GL();
    struct Case {
        int width, height;      // logical screen on the 64 x 48 window
        int insideX, insideY;   // drawable pixels inside the screen
        int outsideX, outsideY; // and in a bar
    };
    for (const Case& c : {Case{32, 48, 16, 47, 15, 20}, Case{32, 48, 47, 0, 48, 0}, Case{64, 24, 0, 35, 0, 11},
                          Case{64, 24, 63, 12, 63, 36}}) {
        auto device = GlTestContext::makeDevice(c.width, c.height);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_EQ(device->setRenderTarget(device->getBackBuffer()), Result::Ok);
        ASSERT_EQ(device->clear(0xFF20C040), Result::Ok);
        EXPECT_EQ(drawablePixel(c.insideX, c.insideY) & 0xFFFFFF, 0x20C040u) << c.width << "x" << c.height;
        ASSERT_EQ(device->present(), Result::Ok);
        EXPECT_EQ(drawablePixel(c.insideX, c.insideY) & 0xFFFFFF, 0x20C040u) << c.width << "x" << c.height;
        EXPECT_EQ(drawablePixel(c.outsideX, c.outsideY) & 0xFFFFFF, 0u) << c.width << "x" << c.height;
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    }
}

// A picture larger than the runs its texels are looked at in is sent in the smaller
// layout only when every texel is grey: one coloured texel anywhere, or one whose red
// alone or green alone differs, keeps all of it in 32 bits.
TEST(GlDevice, OneColouredTexelAnywhereKeepsAPictureInItsFullColour)
{
    KV_REQUIRE_GL();
    constexpr int kWidth = 96, kHeight = 100; // 9600 texels: two whole runs of 4096 and part of one
    struct Case {
        int at;           // the texel made coloured, -1 for none
        uint32_t colour;
    };
    for (const Case& c : {Case{-1, 0}, Case{0, 0x80102030}, Case{4095, 0xFF101011}, Case{4096, 0xFF101110},
                          Case{8191, 0x00110F0F}, Case{9599, 0x40FF0000}, Case{5000, 0xFF00FF00}}) {
        std::vector<uint32_t> texels = texelsOf(Texels::Grey, kWidth * kHeight);
        if (c.at >= 0)
            texels[size_t(c.at)] = c.colour;
        Pipeline p;
        p.device->setTexture(makeTexture(*p.device, kWidth, kHeight, texels));
        p.quad(0, 0, 8, 8, 0xFFFFFFFF);
        EXPECT_EQ(glDevice(p).compactTextures(), c.at < 0 ? 1 : 0) << "coloured texel at " << c.at;
    }
}

// A render target keeps every texel written to it as it was written, and the same
// blended, textured and tinted draws give it the same pixels as the screen.
TEST(GlDevice, ARenderTargetHoldsItsTexelsExactlyAndIsDrawnAsTheScreen)
{
    KV_REQUIRE_GL();
    constexpr int kWidth = GlTestContext::kWidth, kHeight = GlTestContext::kHeight;
    Pipeline p;
    const std::vector<uint32_t> written = randomTexels(kWidth * kHeight, 11);
    auto target = p.device->createTexture(kWidth, kHeight, UsageRenderTarget, Format::ARGB8, Pool::Default);
    auto system = p.device->createOffscreenPlainSurface(kWidth, kHeight, Format::ARGB8);
    std::copy(written.begin(), written.end(), system->pixels().begin());
    ASSERT_EQ(p.device->updateSurface(*system, *target->surfaceLevel0()), Result::Ok);
    EXPECT_TRUE(p.pixels(*target->surfaceLevel0()) == written) << "the texels changed";

    auto picture = makeTexture(*p.device, 24, 20, randomTexels(24 * 20, 5));
    auto draw = [&](const std::shared_ptr<Surface>& surface) {
        p.target(surface);
        p.device->clear(0xFF30A050);
        p.device->setTexture(picture);
        p.quad(3.25f, 2, 41, 37, 0xC0FFE080);
        p.quad(10, 6, 24, 20, 0x80FFFFFF);
        p.device->setTexture(nullptr);
        p.quad(20, 20, 30, 20, 0x6020C0F0);
        return p.pixels(*surface);
    };
    const auto screen = draw(p.device->getBackBuffer());
    const auto onTarget = draw(target->surfaceLevel0());
    EXPECT_TRUE(onTarget == screen) << "the pixels differ";
    EXPECT_NE(std::count(screen.begin(), screen.end(), screen.back()), std::ptrdiff_t(screen.size())) << "nothing drawn";
}

// A picture keeps its texels exactly in either colour format: a picture with alpha
// reads back for a lock from the driver's copy; one without samples opaque whatever its
// alpha bytes hold, its colours drawn one to one.
TEST(GlDevice, APictureKeepsItsTexelsExactlyInEitherColourFormat)
{
    KV_REQUIRE_GL();
    std::vector<uint32_t> texels(16 * 8);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = uint32_t(i * 0x01030507u) ^ (uint32_t(i) << 24); // every channel varied
    for (const Format format : {Format::ARGB8, Format::XRGB8}) {
        Pipeline p;
        auto texture = p.device->createTexture(16, 8, UsageNone, format, Pool::Managed);
        LockedRect rect;
        ASSERT_TRUE(texture->lock(rect, LockNone));
        for (int y = 0; y < 8; ++y)
            std::copy_n(texels.begin() + y * 16, 16,
                        reinterpret_cast<uint32_t*>(static_cast<char*>(rect.bits) + y * rect.pitch));
        texture->unlock();
        // Blended by the source's alpha over white.
        p.device->setRenderState(RenderState::AlphaBlendEnable, 1);
        p.device->setRenderState(RenderState::SrcBlend, BlendSrcAlpha);
        p.device->setRenderState(RenderState::DestBlend, BlendInvSrcAlpha);
        p.device->clear(0xFFFFFFFF);
        p.device->setTexture(texture);
        p.quad(0, 0, 16, 8, 0xFFFFFFFF);
        if (format == Format::XRGB8) {
            const std::vector<uint32_t> drawn = p.pixels(*p.device->getBackBuffer());
            const int width = p.device->getBackBuffer()->width();
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 16; ++x)
                    EXPECT_EQ(drawn[size_t(y * width + x)] & 0xFFFFFF, texels[size_t(y * 16 + x)] & 0xFFFFFF)
                        << x << "," << y;
        } else {
            EXPECT_TRUE(texture->pixels().empty()) << "read back from the driver's copy";
            ASSERT_TRUE(texture->lock(rect, LockReadOnly));
            const auto* bits = static_cast<const uint32_t*>(rect.bits);
            EXPECT_EQ(std::vector<uint32_t>(bits, bits + texels.size()), texels);
            texture->unlock();
        }
    }
}
