// The cross-fade as the screen shows it (OpenGL under the offscreen video
// driver): one scene fades into another through its snapshot.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "framework/render/Graphics.h"
#include "framework/scene/Sprite.h"
#include "framework/scene/TaskRender.h"
#include "framework/scenes/SceneTransitionAlpha.h"
#include "tests/framework/render/RenderTestSupport.h"
#include "tests/framework/scenes/ScenesTestSupport.h"
#include "tests/host/GlTestContext.h"

namespace {

using namespace QZ2;
using kv::test::GlTestContext;

constexpr int kWidth = GlTestContext::kWidth;
constexpr int kHeight = GlTestContext::kHeight;

class TransitionPicture : public scenestest::ManagerFixture {
protected:
    void SetUp() override
    {
        KV_REQUIRE_GL();
        services = kv::test::RenderServices::screenOf(kWidth, kHeight);
    }
    void TearDown() override
    {
        SceneManager::instance = nullptr;
        manager = nullptr;
        root = nullptr;
        anim = nullptr;
        services.reset();
    }

    // A registered scene with one rectangle of colour on black.
    Scene* paintedScene(const std::string& name, uint32_t rgb, int x, int y, int width, int height)
    {
        Scene* scene = addLogScene(name);
        auto* fill = new Sprite(float(x), float(y), float(width), float(height));
        fill->setSolidFill(true);
        fill->setColor(rgb);
        GameNode::addChild(fill, scene);
        return scene;
    }

    // The screen as the draw task leaves it, without presenting.
    std::vector<uint32_t> screen()
    {
        Graphics& g = *services->renderer->screenGraphics;
        g.begin();
        g.reset();
        g.setColor(0);
        g.clear();
        TaskRender::renderTree(root, g, &TaskRender::isDrawn, &TaskRender::drawNode);
        g.end();
        auto back = services->gpuDevice().getBackBuffer();
        return back ? kv::test::readPixels(services->gpuDevice(), *back) : std::vector<uint32_t>{};
    }

    // The expected screen: each pixel's colour from its position.
    template <class Colour>
    static std::vector<uint32_t> expected(Colour colourAt)
    {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x)
                pixels.push_back(colourAt(x, y));
        }
        return pixels;
    }
    // How many pixels differ from the expected ones by more than 2 in a colour channel.
    static int mismatches(const std::vector<uint32_t>& pixels, const std::vector<uint32_t>& wanted)
    {
        if (pixels.size() != wanted.size())
            return -1;
        int count = 0;
        for (size_t i = 0; i < pixels.size(); ++i) {
            for (int shift : {0, 8, 16}) {
                if (std::abs(int((pixels[i] >> shift) & 0xFF) - int((wanted[i] >> shift) & 0xFF)) > 2) {
                    ++count;
                    break;
                }
            }
        }
        return count;
    }

    std::unique_ptr<kv::test::RenderServices> services;
};

TEST_F(TransitionPicture, HalfWayThroughTheFadeTheOldPictureLiesHalfOverTheNewScene)
{
    ASSERT_EQ(services->code, 0);
    scenestest::Blueprints data;
    PropertyNode* blueprint = data.scene("TRANSITION", "AlphaTransition");
    scenestest::Blueprints::set(blueprint, "time", "200");
    scenestest::Blueprints::set(blueprint, "wait", "false");
    // The old scene red in its top half, the new one blue in its left half.
    paintedScene("RED", 0xFF0000, 0, 0, kWidth, kHeight / 2);
    paintedScene("BLUE", 0x0000FF, 0, 0, kWidth / 2, kHeight);
    const auto top = [](int, int y) { return y < kHeight / 2; };
    const auto left = [](int x, int) { return x < kWidth / 2; };
    manager->activateScene("RED");
    frame(16);
    EXPECT_EQ(mismatches(screen(), expected([&](int x, int y) { return top(x, y) ? 0xFFFF0000u : 0xFF000000u; })), 0);

    manager->setTransition("TRANSITION");
    manager->activateScene("BLUE");
    frame(100); // the snapshot is taken and faded half way in the same frame
    auto* fade = static_cast<SceneTransitionAlpha*>(manager->currentScene.get());
    ASSERT_NE(fade->snapshot, nullptr);
    ASSERT_NE(fade->snapshot->getImage(), nullptr);
    EXPECT_EQ(fade->snapshot->alpha, 127);
    // The old picture (red or black) at 127/255 over the new scene (blue or black).
    const std::vector<uint32_t> halfWay = expected([&](int x, int y) {
        return 0xFF000000u | (top(x, y) ? 0x7F0000u : 0u) | (left(x, y) ? 0x80u : 0u);
    });
    EXPECT_EQ(mismatches(screen(), halfWay), 0);

    frame(100);
    frame(16);
    EXPECT_EQ(manager->currentScene, manager->getScene("BLUE"));
    EXPECT_EQ(mismatches(screen(), expected([&](int x, int y) { return left(x, y) ? 0xFF0000FFu : 0xFF000000u; })), 0);
}

} // namespace

namespace {

// The game's scene change (a 500 ms fade through black), frame by frame at 60
// frames a second: the old scene only darkens, the screen goes black, the new
// scene only lightens, and it ends on the new scene as it is, with no frame of
// either scene at the wrong moment.
TEST_F(TransitionPicture, AFadeThroughBlackDarkensThenLightensWithoutAFlash)
{
    ASSERT_EQ(services->code, 0);
    scenestest::Blueprints data;
    PropertyNode* blueprint = data.scene("TRANSITION_DEFAULT", "FadeBlackTransition");
    scenestest::Blueprints::set(blueprint, "time", "500");
    scenestest::Blueprints::set(blueprint, "wait", "true");
    paintedScene("RED", 0xFF0000, 0, 0, kWidth, kHeight);
    paintedScene("GREEN", 0x00FF00, 0, 0, kWidth, kHeight);
    const auto centre = [&] {
        const std::vector<uint32_t> pixels = screen();
        return pixels.empty() ? 0u : pixels[size_t(kHeight / 2 * kWidth + kWidth / 2)] & 0xFFFFFFu;
    };
    manager->activateScene("RED");
    frame(16);
    ASSERT_EQ(centre(), 0xFF0000u);

    manager->setTransition("TRANSITION_DEFAULT");
    manager->activateScene("GREEN");
    std::vector<uint32_t> seen;
    for (int i = 0; i < 120 && manager->currentScene != manager->getScene("GREEN"); ++i) {
        frame(16);
        seen.push_back(centre());
    }
    frame(16);
    seen.push_back(centre());
    ASSERT_EQ(manager->currentScene, manager->getScene("GREEN"));
    ASSERT_GE(seen.size(), 60u) << "two fades of 500 ms take at least 60 frames";
    EXPECT_LE(seen.size(), 66u) << "and hold black no longer than a frame or two between them";
    const auto red = [](uint32_t c) { return int(c >> 16); };
    const auto green = [](uint32_t c) { return int((c >> 8) & 0xFF); };
    size_t i = 0;
    for (int last = 0xFF; i < seen.size() && green(seen[i]) == 0; ++i) {
        EXPECT_LE(red(seen[i]), last) << "frame " << i << ": the old scene only darkens";
        last = red(seen[i]);
    }
    EXPECT_GT(i, 25u) << "the darkening takes its 500 ms";
    EXPECT_EQ(red(seen[i - 1]), 0) << "black before the new scene shows";
    for (int last = 0; i < seen.size(); ++i) {
        EXPECT_EQ(red(seen[i]), 0) << "frame " << i << ": no old scene after the black";
        EXPECT_GE(green(seen[i]), last) << "frame " << i << ": the new scene only lightens";
        last = green(seen[i]);
    }
    EXPECT_EQ(seen.back(), 0x00FF00u);
}

} // namespace
