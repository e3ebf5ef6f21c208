// The renderer and the drawing context on the OpenGL device under the offscreen
// driver, checked pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "framework/render/Image.h"
#include "framework/render/ShownFrame.h"
#include "tests/framework/render/RenderTestSupport.h"
#include "tests/host/GlTestContext.h"
#include "host/WindowWatch.h"

using namespace QZ2;
using kv::test::GlTestContext;
using kv::test::RenderServices;

namespace {

constexpr int W = GlTestContext::kWidth;

bool near(uint32_t a, uint32_t b, int tolerance = 2)
{
    for (int shift : {0, 8, 16, 24})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

struct GlServices : RenderServices {
    GlServices() : RenderServices(false, {}, GlTestContext::kWidth, GlTestContext::kHeight) {}
};

// A managed texture filled with `texels` (row by row).
SmartPtr<ImageData> texture(Renderer& r, int w, int h, std::initializer_list<uint32_t> texels)
{
    SmartPtr<ImageData> data = r.createTexture(w, h);
    if (texels.size() != size_t(w * h))
        return data; // left as made: transparent white
    EXPECT_TRUE(data->beginAccess(false));
    auto it = texels.begin();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<uint32_t*>(static_cast<char*>(data->getBits()) + y * data->pitch)[x] = *it++;
    data->endAccess();
    return data;
}

uint32_t pixelOf(ImageData& data, int x, int y)
{
    if (!data.beginAccess(true))
        return 0xDEADBEEF;
    const uint32_t p = reinterpret_cast<const uint32_t*>(static_cast<const char*>(data.getBits()) + y * data.pitch)[x];
    data.endAccess();
    return p;
}

std::vector<uint32_t> screen(RenderServices& s)
{
    return kv::test::readPixels(s.gpuDevice(), *s.gpuDevice().getBackBuffer());
}

void drawFrame(Graphics& g, ImageFrame* frame, float x, float y, int blendMode = 0)
{
    g.reset();
    g.setImageFrame(frame);
    g.setBlendMode(blendMode);
    g.position = PointF(x, y);
    g.drawImage();
}

// A 4 x 4 texture of sixteen different texels, some of them partly transparent.
SmartPtr<ImageData> sixteenTexels(Renderer& r)
{
    return texture(r, 4, 4,
                   {0xFFFF0000, 0xC000FF00, 0x800000FF, 0x40FFFFFF,  //
                    0xFF00FFFF, 0xFFFF00FF, 0x80FFFF00, 0x20000000,  //
                    0x10102030, 0xFF405060, 0xE0708090, 0xA0A0B0C0,  //
                    0xFFFFFFFF, 0x60D0E0F0, 0xFF123456, 0x90654321});
}

// Starts a pass that clears the screen; the general way's pass draws under a
// clip that holds the whole screen.
void beginQuickOrGeneral(Graphics& g, bool general)
{
    g.begin();
    g.reset();
    g.setColor(0x102030);
    g.clear();
    if (general) {
        PolygonF everything(RectF{-1000, -1000, 3000, 3000});
        g.pushClip(everything);
    }
}

} // namespace

TEST(RenderPixels, SixBlendModesOnKnownColours)
{
    KV_REQUIRE_GL();
    GlServices s;
    ASSERT_EQ(s.code, 0);
    // Source 0xFF0000 at alpha 0x80 over a target of 0x400000FF.
    const uint32_t expected[6] = {0x607F007F, 0x808000FF, 0x20000000, 0x80FF0000, 0x80FF0000, 0x807F007F};
    for (int mode = 0; mode < 6; ++mode) {
        SmartPtr<Image> target = s.renderer->createRenderTargetImage(8, 8, true);
        SmartPtr<Graphics> g = target->createGraphics();
        g->begin();
        g->setColor(0x0000FF);
        g->setAlpha(0x40);
        g->clear();
        g->setColor(0xFF0000);
        g->setAlpha(0x80);
        g->setBlendMode(mode);
        g->fillRect(2, 2, 4, 4);
        ASSERT_TRUE(g->end());
        ImageData& data = *target->getFirstFrame()->imageData;
        EXPECT_TRUE(near(pixelOf(data, 3, 3), expected[mode])) << "mode " << mode << ": " << std::hex
                                                               << pixelOf(data, 3, 3);
        EXPECT_EQ(pixelOf(data, 0, 0), 0x400000FFu) << "mode " << mode;
    }
}

TEST(RenderPixels, ThreeStageModesCombineTexelAndColour)
{
    KV_REQUIRE_GL();
    GlServices s;
    SmartPtr<ImageData> plain = texture(*s.renderer, 1, 1, {0x80FF8000});
    SmartPtr<ImageData> mask = texture(*s.renderer, 1, 1, {0x80FF8000});
    mask->alphaOnly = true;
    SmartPtr<ImageFrame> plainFrame = new ImageFrame(plain.get());
    SmartPtr<ImageFrame> maskFrame = new ImageFrame(mask.get());
    SmartPtr<Image> target = s.renderer->createRenderTargetImage(8, 8, true);
    SmartPtr<Graphics> g = target->createGraphics();
    g->begin();
    g->setColor(0);
    g->setAlpha(255);
    g->clear();
    for (auto [frame, x] : {std::pair{plainFrame.get(), 0.0f}, std::pair{maskFrame.get(), 2.0f}}) {
        drawFrame(*g, frame, x, 0, 3); // copy: the stage's output lands unblended
        g->setColor(0x00FFFF);
    }
    g->reset();
    g->setColor(0x00FFFF);
    g->setImageFrame(plainFrame);
    g->setColor(0x00FFFF);
    g->setBlendMode(3);
    g->position = PointF(0, 0);
    g->transformDirty = true;
    g->drawImageOffset(0, 2);
    g->setBlendMode(3);
    g->fillRect(4, 4, 1, 1); // no texture: the colour alone
    ASSERT_TRUE(g->end());
    ImageData& data = *target->getFirstFrame()->imageData;
    EXPECT_TRUE(near(pixelOf(data, 0, 0), 0x80FF8000)) << std::hex << pixelOf(data, 0, 0);  // texel x white
    EXPECT_TRUE(near(pixelOf(data, 0, 2), 0x80008000)) << std::hex << pixelOf(data, 0, 2);  // texel x cyan
    EXPECT_TRUE(near(pixelOf(data, 2, 0), 0x80FFFFFF)) << std::hex << pixelOf(data, 2, 0);  // mask tinted white
    EXPECT_TRUE(near(pixelOf(data, 4, 4), 0xFF00FFFF)) << std::hex << pixelOf(data, 4, 4);  // colour only
}

TEST(RenderPixels, SpriteCoversExactlyItsPixels)
{
    KV_REQUIRE_GL();
    GlServices s;
    SmartPtr<ImageData> data = texture(*s.renderer, 4, 3,
                                       {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF102030, 0xFF405060,
                                        0xFF708090, 0xFFA0B0C0, 0xFF808080, 0xFF000000, 0xFFFFFF00, 0xFF00FFFF});
    SmartPtr<ImageFrame> frame = new ImageFrame(data.get());
    Graphics& g = *s.renderer->screenGraphics;
    g.begin();
    g.reset();
    g.setColor(0x123456);
    g.clear();
    drawFrame(g, frame, 10, 7);
    ASSERT_TRUE(g.end());
    const auto px = screen(s);
    auto at = [&](int x, int y) { return px[size_t(y * W + x)]; };
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_TRUE(near(at(10 + x, 7 + y), pixelOf(*data, x, y), 1)) << x << "," << y;
    for (auto [x, y] : {std::pair{9, 7}, {14, 7}, {10, 6}, {10, 10}})
        EXPECT_EQ(at(x, y) & 0xFFFFFF, 0x123456u) << x << "," << y;
}

// A screen frame that would draw what the window already shows is left out:
// nothing drawn, nothing presented, and the screen still shows it. Whatever
// changes the picture (a moved quad, a texture written, the window exposed, the
// device reset) draws again.
TEST(RenderPixels, AScreenFrameLikeTheOneShownIsLeftOutUntilSomethingChanges)
{
    KV_REQUIRE_GL();
    GlServices s;
    SmartPtr<ImageData> data = sixteenTexels(*s.renderer);
    SmartPtr<ImageFrame> frame = new ImageFrame(data.get());
    auto show = [&](float x) {
        Graphics& g = *s.renderer->screenGraphics;
        g.begin();
        g.reset();
        g.setColor(0x123456);
        g.clear();
        drawFrame(g, frame, x, 5);
        const bool drawn = g.end();
        if (drawn)
            s.renderer->present();
        return drawn;
    };
    ASSERT_TRUE(show(10));
    const auto first = screen(s);
    EXPECT_FALSE(show(10)) << "the same frame again";
    EXPECT_EQ(s.renderer->screenGraphics->lastDrawCalls, 0);
    EXPECT_EQ(screen(s), first);
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"a texture written", [&] {
             ASSERT_TRUE(data->beginAccess(false));
             data->endAccess();
         }},
        {"the window exposed", [] { kv::host::noteWindowDamage(); }},
        {"the device reset", [&] { s.renderer->resetDevice(); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.make();
        EXPECT_TRUE(show(10));
        EXPECT_EQ(screen(s), first);
        EXPECT_FALSE(show(10));
    }
    EXPECT_TRUE(show(11)) << "moved by a pixel";
    EXPECT_NE(screen(s), first);
    EXPECT_FALSE(show(11));
}

// The comparison reads what each write replaces in the shared buffers, so a
// difference is found in any kind of write, the last one of the frame too, and
// an outermost pass into another target between two screen frames (which
// writes over the shown frame's bytes) never lets a changed frame pass as the
// one shown.
TEST(RenderPixels, AScreenFrameThatDiffersInAnyWriteIsDrawn)
{
    KV_REQUIRE_GL();
    GlServices s;
    SmartPtr<ImageData> data = sixteenTexels(*s.renderer);
    SmartPtr<ImageFrame> frame = new ImageFrame(data.get());
    SmartPtr<Image> target = s.renderer->createRenderTargetImage(4, 4, true);
    // What a frame draws: two moved quads, a turned one, a clipped one (a
    // general polygon) and an outline; `change` names the write that differs.
    struct Scene {
        float first = 2, second = 20, turned = 0.5f, clipped = 30, outline = 40;
    };
    auto show = [&](const Scene& at) {
        Graphics& g = *s.renderer->screenGraphics;
        g.begin();
        g.reset();
        g.setColor(0x123456);
        g.clear();
        drawFrame(g, frame, at.first, 2);
        drawFrame(g, frame, at.second, 2);
        g.reset();
        g.setImageFrame(frame);
        g.setScale(2.0f);
        g.setRotation(at.turned);
        g.position = PointF(10, 12);
        g.drawImage();
        PolygonF clip(RectF{0, 0, 33, 64});
        g.pushClip(clip);
        drawFrame(g, frame, at.clipped, 2);
        g.popClip();
        g.reset();
        g.setBounds(at.outline, 20, 6, 6);
        g.setColor(0xFFFFFF);
        g.drawPolygonOutline();
        const bool drawn = g.end();
        if (drawn)
            s.renderer->present();
        return drawn;
    };
    const Scene still;
    ASSERT_TRUE(show(still));
    const auto first = screen(s);
    EXPECT_FALSE(show(still)) << "the same frame again";
    struct Change {
        const char* what;
        Scene scene;
    };
    const Change changes[] = {
        {"the first quad moved", {3, 20, 0.5f, 30, 40}},
        {"the second quad moved", {2, 21, 0.5f, 30, 40}},
        {"the turned quad turned further", {2, 20, 0.6f, 30, 40}},
        {"the clipped quad moved", {2, 20, 0.5f, 31, 40}},
        {"the outline moved (the last write)", {2, 20, 0.5f, 30, 41}},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(show(c.scene));
        const auto changed = screen(s);
        EXPECT_NE(changed, first);
        EXPECT_FALSE(show(c.scene));
        EXPECT_TRUE(show(still));
        EXPECT_EQ(screen(s), first);
        EXPECT_FALSE(show(still));
    }
    // A pass into a render target that writes, at the start of the shared
    // buffers, the very bytes of the next screen frame's moved quad.
    const Scene moved{3, 20, 0.5f, 30, 40};
    SmartPtr<Graphics> into = target->createGraphics();
    into->begin();
    into->reset();
    into->setColor(0x123456);
    into->clear();
    drawFrame(*into, frame, moved.first, 2);
    into->end();
    EXPECT_TRUE(show(moved)) << "after a pass into a render target";
    EXPECT_NE(screen(s), first);
    EXPECT_FALSE(show(moved));
}

TEST(RenderPixels, AScreenFrameOfMoreVerticesThanAreWorthComparingIsAlwaysDrawn)
{
    KV_REQUIRE_GL();
    GlServices s;
    SmartPtr<ImageData> data = sixteenTexels(*s.renderer);
    SmartPtr<ImageFrame> frame = new ImageFrame(data.get());
    // Quads of one picture: a few records, however many quads.
    const int most = int(ShownFrame::kMaxVertices / 4);
    for (const int quads : {most, most + 1}) {
        SCOPED_TRACE(quads);
        auto show = [&] {
            Graphics& g = *s.renderer->screenGraphics;
            g.begin();
            g.reset();
            for (int k = 0; k < quads; ++k)
                drawFrame(g, frame, float(k % 40), 5);
            const bool drawn = g.end();
            if (drawn)
                s.renderer->present();
            return drawn;
        };
        ASSERT_TRUE(show());
        EXPECT_EQ(show(), quads > most) << "the same frame again";
    }
}

TEST(RenderPixels, LinearFilteringClampsAtTheEdges)
{
    KV_REQUIRE_GL();
    GlServices s;
    SmartPtr<ImageData> data = texture(*s.renderer, 2, 1, {0xFF000000, 0xFFFFFFFF});
    SmartPtr<ImageFrame> frame = new ImageFrame(data.get());
    Graphics& g = *s.renderer->screenGraphics;
    g.begin();
    g.reset();
    g.setImageFrame(frame);
    g.setScaleX(8);
    g.position = PointF(0, 0);
    g.drawImage(); // 16 pixels wide
    ASSERT_TRUE(g.end());
    const auto px = screen(s);
    EXPECT_EQ(px[0] & 0xFFFFFF, 0x000000u);  // clamped: nothing of the far texel
    EXPECT_EQ(px[15] & 0xFFFFFF, 0xFFFFFFu);
    const int middle = int(px[7] & 0xFF);
    EXPECT_GT(middle, 0x20);                  // filtered between the two
    EXPECT_LT(middle, 0xE0);
    EXPECT_LT(int(px[6] & 0xFF), middle);     // and rising left to right
}

TEST(RenderPixels, RenderTargetsWithAndWithoutAlpha)
{
    KV_REQUIRE_GL();
    GlServices s;
    for (bool withAlpha : {true, false}) {
        SmartPtr<Image> target = s.renderer->createRenderTargetImage(4, 4, withAlpha);
        ImageData& data = *target->getFirstFrame()->imageData;
        EXPECT_EQ(data.useAlpha, withAlpha);
        SmartPtr<Graphics> into = target->createGraphics();
        into->begin();
        into->setColor(0x00FF00);
        into->setAlpha(0x40);
        into->setBlendMode(3);
        into->fillRect(0, 0, 4, 4);
        ASSERT_TRUE(into->end());
        Graphics& g = *s.renderer->screenGraphics;
        g.begin();
        g.reset();
        g.setColor(0xFF0000);
        g.clear();
        drawFrame(g, target->getFirstFrame(), 0, 0);
        ASSERT_TRUE(g.end());
        const uint32_t p = screen(s)[0] & 0xFFFFFF;
        // Without alpha the target is opaque when drawn; with alpha it lets the red through.
        EXPECT_TRUE(near(p, withAlpha ? 0xBF3F00 : 0x00FF00, 3)) << withAlpha << " " << std::hex << p;
    }
}

TEST(RenderPixels, ReleasedRenderTargetIsRestoredWithItsPicture)
{
    KV_REQUIRE_GL();
    GlServices s;
    SmartPtr<Image> target = s.renderer->createRenderTargetImage(4, 4, false);
    SmartPtr<Graphics> into = target->createGraphics();
    into->begin();
    into->setColor(0x0000FF);
    into->fillRect(0, 0, 4, 4);
    ASSERT_TRUE(into->end());
    ImageData& data = *target->getFirstFrame()->imageData;
    s.tasks->now = 100000; // not drawn for long: the image manager gives it up
    ImageManager::instance->update(16);
    ASSERT_TRUE(data.released);
    Graphics& g = *s.renderer->screenGraphics;
    g.begin();
    g.reset();
    g.clear();
    drawFrame(g, target->getFirstFrame(), 0, 0);
    ASSERT_TRUE(g.end());
    EXPECT_FALSE(data.released);
    EXPECT_EQ(screen(s)[W + 1] & 0xFFFFFF, 0x0000FFu);
}

TEST(RenderPixels, LostDeviceIsResetAndRenderTargetsComeBackIntact)
{
    KV_REQUIRE_GL();
    GlServices s;
    SmartPtr<Image> target = s.renderer->createRenderTargetImage(4, 4, true);
    SmartPtr<Graphics> into = target->createGraphics();
    into->begin();
    into->setColor(0xFFFF00);
    into->fillRect(0, 0, 4, 4);
    ASSERT_TRUE(into->end());
    SmartPtr<ImageData> plain = texture(*s.renderer, 1, 1, {0xFF00FFFF});
    SmartPtr<ImageFrame> plainFrame = new ImageFrame(plain.get());

    s.gpuDevice().loseDevice(true);
    Graphics& g = *s.renderer->screenGraphics;
    g.begin();
    g.reset();
    g.clear();
    EXPECT_FALSE(g.end()); // the scene ends lost; the reset runs now
    EXPECT_FALSE(s.renderer->isDeviceLost());
    EXPECT_FALSE(s.gpuDevice().isLost());

    g.begin();
    g.reset();
    g.clear();
    drawFrame(g, target->getFirstFrame(), 0, 0);
    drawFrame(g, plainFrame, 8, 0); // managed textures survive too
    ASSERT_TRUE(g.end());
    const auto px = screen(s);
    EXPECT_EQ(px[W + 1] & 0xFFFFFF, 0xFFFF00u);
    EXPECT_EQ(px[8] & 0xFFFFFF, 0x00FFFFu);
}

TEST(RenderPixels, FramePixelCopiesAreClampedToBothPictures)
{
    KV_REQUIRE_GL();
    GlServices s;
    SmartPtr<ImageData> source = texture(*s.renderer, 2, 2, {0x10111111, 0xFF222222, 0x80333333, 0x00444444});
    SmartPtr<ImageData> target = texture(*s.renderer, 3, 3, {});
    SmartPtr<ImageFrame> from = new ImageFrame(source.get());
    SmartPtr<ImageFrame> to = new ImageFrame(target.get(), FrameRect{1, 1, 2, 2});
    copyFramePixels(from, 50, 50, to); // far larger than either picture
    EXPECT_EQ(pixelOf(*target, 1, 1), 0x10111111u);
    EXPECT_EQ(pixelOf(*target, 2, 2), 0x00444444u);
    EXPECT_EQ(pixelOf(*target, 0, 0), 0x00FFFFFFu); // untouched: still cleared
    EXPECT_EQ(target->lockCount, 0);
    EXPECT_EQ(source->lockCount, 0);

    SmartPtr<ImageData> picture = texture(*s.renderer, 2, 2, {0xFFAA0000, 0xFFAA0000, 0xFFAA0000, 0x20AA0000});
    SmartPtr<ImageFrame> pictureFrame = new ImageFrame(picture.get());
    maskFrameAlpha(from, 0, 2, 2, pictureFrame);
    EXPECT_EQ(pixelOf(*picture, 0, 0), 0x10AA0000u); // lowered to the mask
    EXPECT_EQ(pixelOf(*picture, 1, 0), 0xFFAA0000u);
    EXPECT_EQ(pixelOf(*picture, 0, 1), 0x80AA0000u);
    EXPECT_EQ(pixelOf(*picture, 1, 1), 0x00AA0000u);
    // One source row is left below the offset: only the target's first row changes.
    maskFrameAlpha(from, 1, 2, 5, pictureFrame);
    EXPECT_EQ(pixelOf(*picture, 1, 0), 0x00AA0000u);
    EXPECT_EQ(pixelOf(*picture, 0, 0), 0x10AA0000u);
    EXPECT_EQ(pixelOf(*picture, 0, 1), 0x80AA0000u);
}

// An unclipped four-point image goes the quick way; under a clip that holds the
// whole screen it goes the general way. Both must give the same pixels, for
// every kind of placement, texture mapping, tint and blend.
TEST(RenderPixels, QuickAndGeneralImagePathsGiveTheSamePixels)
{
    KV_REQUIRE_GL();
    GlServices s;
    ASSERT_EQ(s.code, 0);
    SmartPtr<ImageData> data = sixteenTexels(*s.renderer);
    SmartPtr<Image> whole(new Image(data.get(), 1, 1));
    SmartPtr<Image> atlas(new Image(data.get(), 2, 4)); // four 2 x 2 frames
    struct Case {
        const char* name;
        ImageFrame* frame;
        void (*place)(Graphics& g);
    };
    const Case cases[] = {
        {"moved", whole->getFirstFrame(), [](Graphics&) {}},
        {"moved with an anchor between pixels", whole->getFirstFrame(),
         [](Graphics& g) { g.setAnchorPoint(1.7f, 0.9f); }},
        {"moved with a pivot of its own", whole->getFirstFrame(),
         [](Graphics& g) {
             g.setAnchorPoint(0.6f, 1.2f);
             g.setPivotPoint(3.1f, 0.3f);
         }},
        {"turned and scaled about the centre", whole->getFirstFrame(),
         [](Graphics& g) {
             g.setAnchor(AnchorPoint::Center);
             g.setRotation(0.7f);
             g.setScale(3.5f);
         }},
        {"mirrored", whole->getFirstFrame(), [](Graphics& g) { g.setScaleX(-4.0f); }},
        {"flipped and tinted", whole->getFirstFrame(),
         [](Graphics& g) {
             g.setScale(5.0f);
             g.setFlipHorizontal(true);
             g.setFlipVertical(true);
             g.setColor(0x80C0FF);
             g.setAlpha(180);
         }},
        {"skewed and turned backwards past a full turn", whole->getFirstFrame(),
         [](Graphics& g) {
             g.setSkewX(0.3f);
             g.setScaleX(6.0f);
             g.setScaleY(2.5f);
             g.setRotation(-7.0f);
         }},
        {"atlas frame, only moved, flipped and tinted", atlas->frames.items[2].get(),
         [](Graphics& g) {
             g.setFlipVertical(true);
             g.setColor(0xFF8040);
             g.setAlpha(200);
         }},
        {"atlas frame, additive", atlas->frames.items[3].get(),
         [](Graphics& g) {
             g.setScale(7.0f);
             g.setBlendMode(1);
         }},
        {"under a pushed transform", whole->getFirstFrame(),
         [](Graphics& g) {
             g.pushTransform(Matrix3x3(1.5f, 0.25f, 3.0f, -0.5f, 2.0f, 1.0f, 0, 0, 1));
             g.setRotation(2.0f);
         }},
    };
    Graphics& g = *s.renderer->screenGraphics;
    for (const Case& c : cases) {
        std::vector<uint32_t> pixels[2];
        for (int general = 0; general < 2; ++general) {
            beginQuickOrGeneral(g, general != 0);
            g.reset();
            g.setImageFrame(c.frame);
            g.position = PointF(20.3f, 14.6f);
            c.place(g);
            g.transformDirty = true;
            g.drawImage();
            g.drawImageOffset(9.0f, 5.5f);
            // Two records (clear and one for both quads) only on the quick way.
            EXPECT_EQ(g.sliceCount, general ? 3u : 2u) << c.name;
            if (general)
                g.popClip();
            g.popTransform();
            ASSERT_TRUE(g.end()) << c.name;
            pixels[general] = screen(s);
        }
        EXPECT_EQ(pixels[0], pixels[1]) << c.name;
        EXPECT_NE(std::count(pixels[0].begin(), pixels[0].end(), pixels[0][0]), long(pixels[0].size())) << c.name;
    }
}

// Images drawn one after another the quick way, each with another frame, other
// flips or a frame whose fields were changed in place, each show their own texels
// (as the general way draws them).
TEST(RenderPixels, ImagesDrawnInARowEachShowTheirOwnTexels)
{
    KV_REQUIRE_GL();
    GlServices s;
    ASSERT_EQ(s.code, 0);
    SmartPtr<ImageData> data = sixteenTexels(*s.renderer);
    SmartPtr<Image> atlas(new Image(data.get(), 2, 4)); // four 2 x 2 frames
    ImageFrame* edited = atlas->frames.items[1].get();
    const float editedV = edited->v;
    struct Step {
        int frame;
        bool flipH, flipV;
        float v; // the frame's v for this image (negative: as it is)
    };
    const Step steps[] = {
        {0, false, false, -1}, {2, false, false, -1}, // frames that differ only in v
        {2, true, false, -1},  {2, true, true, -1},   {2, false, true, -1},
        {1, false, false, -1}, {1, false, false, 0.5f}, // the same frame, moved down in place
        {1, false, false, editedV},
    };
    Graphics& g = *s.renderer->screenGraphics;
    std::vector<uint32_t> pixels[2];
    for (int general = 0; general < 2; ++general) {
        beginQuickOrGeneral(g, general != 0);
        float x = 0.0f;
        for (const Step& step : steps) {
            ImageFrame* frame = atlas->frames.items[step.frame].get();
            if (step.v >= 0)
                frame->v = step.v;
            g.reset();
            g.setImageFrame(frame);
            g.setFlipHorizontal(step.flipH);
            g.setFlipVertical(step.flipV);
            g.position = PointF(x, 2.0f);
            g.transformDirty = true;
            g.drawImage(); // only moved
            g.setScale(4.0f);
            g.position = PointF(x, 8.0f);
            g.drawImage(); // placed by the matrix
            x += 8.0f;
        }
        if (general)
            g.popClip();
        ASSERT_TRUE(g.end());
        pixels[general] = screen(s);
        edited->v = editedV;
    }
    EXPECT_EQ(pixels[0], pixels[1]);
    EXPECT_NE(std::count(pixels[0].begin(), pixels[0].end(), pixels[0][0]), long(pixels[0].size()));
}
