// The opening's black cover as the screen shows it (OpenGL under the offscreen
// video driver): cut to the animation's box while it fades in, it leaves the
// same pixels as a cover over the whole screen.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/render/Graphics.h"
#include "framework/scene/Sprite.h"
#include "framework/scene/TaskRender.h"
#include "game/shell/SceneSplash.h"
#include "tests/framework/render/RenderTestSupport.h"
#include "tests/host/GlTestContext.h"

namespace {

using QZ2::SmartPtr;
using kv::test::GlTestContext;

constexpr int kWidth = GlTestContext::kWidth;
constexpr int kHeight = GlTestContext::kHeight;

class SplashPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        KV_REQUIRE_GL();
        services = std::make_unique<kv::test::RenderServices>(false, kv::gpu::RecordingOptions{}, kWidth, kHeight, true);
        services->window->width = kWidth;
        services->window->height = kHeight;
    }
    void TearDown() override
    {
        splash = nullptr;
        services.reset();
    }

    // The splash's tree as the draw task leaves the screen, without presenting.
    std::vector<uint32_t> screen()
    {
        QZ2::Graphics& g = *services->renderer->screenGraphics;
        g.begin();
        g.reset();
        g.setColor(0);
        g.clear();
        splash->setVisible(true);
        QZ2::TaskRender::renderTree(splash.get(), g, &QZ2::TaskRender::isDrawn, &QZ2::TaskRender::drawNode);
        g.end();
        auto back = services->gpuDevice().getBackBuffer();
        return back ? kv::test::readPixels(services->gpuDevice(), *back) : std::vector<uint32_t>{};
    }

    std::unique_ptr<kv::test::RenderServices> services;
    SmartPtr<SceneSplash> splash;
};

TEST_F(SplashPicture, TheCoverCutToTheAnimationDarkensTheScreenAsAWholeScreenCoverWould)
{
    ASSERT_EQ(services->code, 0);
    splash = new SceneSplash(nullptr);
    // Two pictures of the animation, one off the pixel grid, the other translucent.
    auto* ident = new QZ2::Sprite(10.5f, 8.0f, 30.0f, 20.0f);
    ident->setSolidFill(true);
    ident->setColor(0xC08040);
    splash->addComponent(ident, false);
    auto* glow = new QZ2::Sprite(30.0f, 20.25f, 12.0f, 9.5f);
    glow->setSolidFill(true);
    glow->setColor(0x40F0A0);
    glow->setAlpha(150);
    splash->addComponent(glow, false);
    splash->startSplashImages();
    ASSERT_TRUE(splash->splashCover);
    QZ2::Sprite& cover = *splash->splashCover;
    for (const int alpha : {1, 77, 128, 200, 254}) {
        cover.setAlpha(uint8_t(alpha));
        splash->fitCoverToAnimation();
        ASSERT_LT(cover.getWidth(), float(kWidth)) << "the cover is cut at alpha " << alpha;
        const std::vector<uint32_t> cut = screen();
        ASSERT_EQ(cut.size(), size_t(kWidth * kHeight));
        cover.setPosition(0.0f, 0.0f);
        cover.setSize(float(SceneSplash::kScreenWidth), float(SceneSplash::kScreenHeight));
        const std::vector<uint32_t> whole = screen();
        // The screen shows colour; the target's alpha is not seen.
        int differing = 0;
        for (size_t i = 0; i < cut.size(); ++i)
            differing += (cut[i] & 0xFFFFFFu) != (whole[i] & 0xFFFFFFu);
        EXPECT_EQ(differing, 0) << "at alpha " << alpha;
        if (alpha <= 200) {
            EXPECT_NE(cut[size_t(15 * kWidth + 20)] & 0xFFFFFFu, 0u) << "the animation shows through at alpha " << alpha;
        }
    }
}

} // namespace
