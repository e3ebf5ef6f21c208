// The cross-fade as the screen shows it (OpenGL under the offscreen video
// driver): a red scene fades into a blue one through its snapshot.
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
        services = std::make_unique<kv::test::RenderServices>(false, kv::gpu::RecordingOptions{}, kWidth, kHeight, true);
        services->window->width = kWidth;
        services->window->height = kHeight;
    }
    void TearDown() override
    {
        SceneManager::instance = nullptr;
        manager = nullptr;
        root = nullptr;
        anim = nullptr;
        services.reset();
    }

    // A registered scene filled with one colour.
    Scene* paintedScene(const std::string& name, uint32_t rgb)
    {
        Scene* scene = addLogScene(name);
        auto* fill = new Sprite(0, 0, float(kWidth), float(kHeight));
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

    // How many pixels differ from the colour by more than the tolerance in a channel.
    static int mismatches(const std::vector<uint32_t>& pixels, uint32_t argb, int tolerance = 2)
    {
        int count = 0;
        for (uint32_t p : pixels) {
            for (int shift : {0, 8, 16}) {
                if (std::abs(int((p >> shift) & 0xFF) - int((argb >> shift) & 0xFF)) > tolerance) {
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
    paintedScene("RED", 0xFF0000);
    paintedScene("BLUE", 0x0000FF);
    manager->activateScene("RED");
    frame(16);
    const std::vector<uint32_t> before = screen();
    ASSERT_EQ(before.size(), size_t(kWidth * kHeight));
    EXPECT_EQ(mismatches(before, 0xFFFF0000), 0);

    manager->setTransition("TRANSITION");
    manager->activateScene("BLUE");
    frame(100); // the snapshot is taken and faded half way in the same frame
    auto* fade = static_cast<SceneTransitionAlpha*>(manager->currentScene.get());
    ASSERT_NE(fade->snapshot, nullptr);
    ASSERT_NE(fade->snapshot->getImage(), nullptr);
    EXPECT_EQ(fade->snapshot->alpha, 127);
    // Red at 127/255 over opaque blue.
    EXPECT_EQ(mismatches(screen(), 0xFF7F0080), 0);

    frame(100);
    frame(16);
    EXPECT_EQ(manager->currentScene, manager->getScene("BLUE"));
    EXPECT_EQ(mismatches(screen(), 0xFF0000FF), 0);
}

} // namespace
