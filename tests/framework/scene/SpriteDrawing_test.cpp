// Sprites drawn through the real drawing path (OpenGL under the offscreen video
// driver) and read back from the device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "framework/core/SmartPtr.h"
#include "framework/render/Image.h"
#include "framework/scene/Sprite.h"
#include "framework/scene/TaskRender.h"
#include "tests/framework/render/RenderTestSupport.h"
#include "tests/host/GlTestContext.h"

namespace {

using namespace QZ2;

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;
// Opaque black is what the back buffer reads where draw() cleared it and nothing was drawn over
// it.
constexpr uint32_t kBack = 0xFF000000;

// A 16 x 8 image: the left half red, the right half blue.
SmartPtr<Image> halves(Renderer& renderer)
{
    SmartPtr<Image> image(renderer.createImage(16, 8));
    ImageData* data = image->getFirstFrame()->imageData.get();
    // The pixels may be written only between lock and unlock. If the lock fails the image stays
    // unfilled, and the colour checks report it.
    if (data->lock(false)) {
        auto* bytes = static_cast<unsigned char*>(data->getBits());
        for (int y = 0; y < 8; ++y) {
            // `pitch` is in bytes and may exceed 16 x 4, so each row is found from the byte
            // pointer and not by counting pixels.
            auto* row = reinterpret_cast<uint32_t*>(bytes + y * data->pitch);
            for (int x = 0; x < 16; ++x)
                row[x] = x < 8 ? kRed : kBlue;
        }
        data->unlock();
    }
    return image;
}

// A point of the back buffer and the exact colour expected there.
struct Probe {
    int x, y;
    uint32_t colour;
};

class SpriteDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        KV_REQUIRE_GL(); // the renderer takes the context current at its start
        // The back buffer gets the size of the GL context, which is why the tests can index pixels
        // as y * kWidth + x.
        services = std::make_unique<kv::test::RenderServices>(false, kv::gpu::RecordingOptions{},
                                                              kv::test::GlTestContext::kWidth,
                                                              kv::test::GlTestContext::kHeight);
    }

    // Draws the tree as the draw task does (without presenting) and reads the back buffer.
    std::vector<uint32_t> draw(GameNode* root)
    {
        Graphics& g = *services->renderer->screenGraphics;
        g.begin();
        g.reset();
        g.setColor(0);
        g.clear();
        TaskRender::renderTree(root, g, &TaskRender::isDrawn, &TaskRender::drawNode);
        // The drawing is closed before the back buffer is read. Without a back buffer the result
        // is empty, so callers must check the size before indexing.
        g.end();
        auto back = services->gpuDevice().getBackBuffer();
        return back ? kv::test::readPixels(services->gpuDevice(), *back) : std::vector<uint32_t>{};
    }

    std::unique_ptr<kv::test::RenderServices> services;
};

TEST_F(SpriteDrawing, PlacementAnchorPivotRotationScaleFlipAndClip)
{
    ASSERT_EQ(services->code, 0);
    SmartPtr<Image> image = halves(*services->renderer);
    // Untouched, the sprite covers x 10 to 25 and y 10 to 17, red up to x 17 and blue from 18.
    // Each case changes the sprite or its parent and probes both halves or points just outside.
    const struct {
        const char* what;
        std::function<void(GameNode* root, Sprite* s)> setUp;
        std::vector<Probe> probes;
    } cases[] = {
        {"at (10, 10)", [](GameNode*, Sprite*) {},
         {{12, 12, kRed}, {20, 12, kBlue}, {9, 9, kBack}, {26, 12, kBack}, {12, 18, kBack}}},
        {"anchored at its centre",
         [](GameNode*, Sprite* s) {
             // Centred on (32, 24), the 16 x 8 image covers x 24 to 39 and y 20 to 27, so (23, 24)
             // and (32, 19) lie just outside.
             s->setPosition(32, 24);
             s->setAnchor(AnchorPoint::Center);
         },
         {{26, 22, kRed}, {38, 26, kBlue}, {23, 24, kBack}, {32, 19, kBack}}},
        {"a quarter turn about its centre",
         [](GameNode*, Sprite* s) {
             s->setPosition(32, 24);
             s->setAnchor(AnchorPoint::Center);
             // Turned, the image is 8 wide and 16 high, x 28 to 35 and y 16 to 31. The red left
             // half ends up on top, so a positive angle turns clockwise on the screen.
             s->setRotation(float(M_PI / 2));
         },
         {{32, 18, kRed}, {32, 30, kBlue}, {26, 24, kBack}, {38, 24, kBack}}},
        {"scaled twice from its corner",
         [](GameNode*, Sprite* s) {
             s->setPosition(0, 0);
             // The image now covers x 0 to 31 and y 0 to 15, and the colours meet at x 16.
             s->setScale(2.0f);
         },
         {{10, 8, kRed}, {20, 8, kBlue}, {10, 17, kBack}, {33, 8, kBack}}},
        {"mirrored", [](GameNode*, Sprite* s) { s->setFlipHorizontal(true); }, {{12, 12, kBlue}, {20, 12, kRed}}},
        {"under a moved parent",
         [](GameNode* root, Sprite*) { root->setPosition(5, 5); },
         {{17, 17, kRed}, {25, 17, kBlue}, {12, 12, kBack}}},
        {"clipped by its parent",
         [](GameNode* root, Sprite*) { static_cast<Sprite*>(root)->setClipRect(0, 0, 14, 48); },
         {{12, 12, kRed}, {20, 12, kBack}}},
        {"hidden", [](GameNode*, Sprite* s) { s->setVisible(false); }, {{12, 12, kBack}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // The root has no image and so adds no colour of its own. It must be a Sprite, as the
        // clipping case casts it to one.
        SmartPtr<Sprite> root(new Sprite(0, 0, 0, 0));
        auto* s = new Sprite(10, 10, image);
        GameNode::addChild(s, root);
        k.setUp(root, s);
        const std::vector<uint32_t> pixels = draw(root);
        // This ends the test on an empty or short readback, before the probes index into it.
        ASSERT_EQ(pixels.size(), size_t(kv::test::GlTestContext::kWidth * kv::test::GlTestContext::kHeight));
        for (const Probe& p : k.probes)
            EXPECT_EQ(pixels[size_t(p.y * kv::test::GlTestContext::kWidth + p.x)], p.colour) << p.x << "," << p.y;
        // The hidden sprite is left out because it is not drawn and may keep its mark.
        EXPECT_FALSE(s->visible && s->needsRedraw); // drawing clears the redraw mark
    }
}

// The walk reads a node's clip where the node keeps it, every frame: a clip
// set, changed or taken away after the node was first drawn counts at once.
TEST_F(SpriteDrawing, AClipSetChangedOrRemovedAfterTheFirstFrameCountsInTheNext)
{
    ASSERT_EQ(services->code, 0);
    SmartPtr<Image> image = halves(*services->renderer);
    SmartPtr<Sprite> root(new Sprite(0, 0, 0, 0));
    GameNode::addChild(new Sprite(10, 10, image), root);
    // The changes build on each other, all on one root, so their order matters. The first clip
    // ends at x 14 and keeps the probe at 12; the second starts at 16 and keeps the one at 20.
    const struct {
        const char* what;
        std::function<void()> change;
        uint32_t red, blue; // at (12, 12) and (20, 12)
    } frames[] = {
        {"no clip", [] {}, kRed, kBlue},
        {"a clip over the red half", [&] { root->setClipRect(0, 0, 14, 48); }, kRed, kBack},
        {"the clip moved over the blue half", [&] { root->setClipRect(16, 0, 48, 48); }, kBack, kBlue},
        {"the clip taken away", [&] { root->clip = nullptr; }, kRed, kBlue},
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.what);
        f.change();
        const std::vector<uint32_t> pixels = draw(root);
        ASSERT_EQ(pixels.size(), size_t(kv::test::GlTestContext::kWidth * kv::test::GlTestContext::kHeight));
        // Within 2 a channel: texels next to a clip's edge are sampled from interpolated coordinates.
        for (const Probe& p : {Probe{12, 12, f.red}, Probe{20, 12, f.blue}}) {
            const uint32_t got = pixels[size_t(p.y * kv::test::GlTestContext::kWidth + p.x)];
            // The four 8-bit channels are compared one by one, since a difference of 1 in red
            // would be 65536 in the packed value.
            for (int shift = 0; shift < 32; shift += 8)
                EXPECT_NEAR(int((got >> shift) & 0xFF), int((p.colour >> shift) & 0xFF), 2) << p.x << "," << p.y;
        }
    }
}

// A sprite whose constructor already draws it (as a buffered dialog may).
class DrawnWhileBuilt : public Sprite {
public:
    DrawnWhileBuilt(Image* image, const std::function<void(GameNode*)>& drawNow) : Sprite(10, 10, image)
    {
        // While this constructor runs the object is not yet a DrawsNothing, so virtual calls made
        // by the drawing do not reach that class's queryInterface.
        drawNow(this);
    }
};

// ... and a class made from it that draws nothing of its own.
class DrawsNothing : public DrawnWhileBuilt {
public:
    using DrawnWhileBuilt::DrawnWhileBuilt;
    void* queryInterface(const TypeRecord* record) override
    {
        // Answering null for iRenderable takes the node out of the drawing although it inherits a
        // sprite's image; other interfaces are still found.
        return record == iRenderable::staticTypeRecord() ? nullptr : Sprite::queryInterface(record);
    }
    using BaseObject::queryInterface;
};

TEST_F(SpriteDrawing, ANodeDrawnWhileBuiltIsLaterDrawnAsWhatItBecame)
{
    ASSERT_EQ(services->code, 0);
    SmartPtr<Image> image = halves(*services->renderer);
    std::vector<uint32_t> whileBuilt;
    SmartPtr<Sprite> root(new Sprite(0, 0, 0, 0));
    // The node is drawn as its own root before it has a parent. At (10, 10) it covers the probe
    // point (12, 12) with its red half, both here and later under `root`.
    auto* node = new DrawsNothing(image, [&](GameNode* self) { whileBuilt = draw(self); });
    GameNode::addChild(node, root);
    const size_t probe = size_t(12 * kv::test::GlTestContext::kWidth + 12);
    ASSERT_GT(whileBuilt.size(), probe);
    EXPECT_EQ(whileBuilt[probe], kRed); // still a plain drawing sprite then
    const std::vector<uint32_t> built = draw(root);
    ASSERT_GT(built.size(), probe);
    // A walk that kept the renderable found during construction would still paint red here, so the
    // interface has to be asked for again once the node is complete.
    EXPECT_EQ(built[probe], kBack);
}

} // namespace
