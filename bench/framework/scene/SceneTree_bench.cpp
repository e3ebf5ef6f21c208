// One frame of a tree of 10,000 animated sprites (tick, purge, draw walk) on the
// recording graphics device, against drawing the same quads straight through the
// drawing context. Both measure CPU time per frame; the device records only.
#include <benchmark/benchmark.h>

#include <cmath>

#include "framework/core/SmartPtr.h"
#include "framework/platform/TaskManager.h"
#include "framework/render/Graphics.h"
#include "framework/render/RendererD3D.h"
#include "framework/render/Image.h"
#include "framework/render/ImageManager.h"
#include "framework/scene/FrameTasks.h"
#include "framework/scene/ModifierFrame.h"
#include "framework/scene/ModifierRotation.h"
#include "framework/scene/ModifierScale.h"
#include "framework/scene/Sprite.h"
#include "framework/scene/TaskRender.h"
#include "host/gpu/RecordingDevice.h"

namespace {

using namespace QZ2;

// Laid out as 100 columns by 100 rows.
constexpr int kSprites = 10000;

// A renderer on the recording device, with the services it needs.
class Services {
public:
    Services()
    {
        tasks = new TaskManager();
        TaskManager::instance = tasks.get();
        ImageManager::createInstance();
        kv::gpu::installRecordingLibrary({});
        renderer = new RendererD3D();
        Renderer::instance = renderer.get();
        // Four vertices a quad, so 40,000 cover a whole frame of sprites.
        renderer->setVertexCount(kSprites * 4);
        // Zero means success. On failure the benchmarks skip themselves, and the destructor still
        // undoes the set-up.
        ok = renderer->initialize(800, 600) == 0;
        image = renderer->createImage(64, 16); // four 16 x 16 frames
        // The created image only supplies its first frame's data; a second Image over that data
        // replaces it and provides the frames that DirectQuads picks by index 0 to 3. The new
        // Image is built before the assignment lets go of the old one, so the data is still alive
        // when it is handed over.
        if (image) {
            ImageData* data = image->getFirstFrame()->imageData.get();
            image = new Image(data, 4, 4);
        }
    }
    ~Services()
    {
        // The image goes before the renderer's resources, and the renderer before the library
        // loader is reset. The task manager itself is released after this body, as a member, when
        // its global pointer is already null.
        image = nullptr;
        renderer->releaseResources();
        Renderer::instance = nullptr;
        renderer = nullptr;
        kv::gpu::setLibraryLoader({});
        ImageManager::destroyInstance();
        TaskManager::instance = nullptr;
    }

    SmartPtr<TaskManager> tasks;
    SmartPtr<RendererD3D> renderer;
    SmartPtr<Image> image;
    // Must be checked before screenGraphics is used.
    bool ok = false;
};

void SceneTreeFrame(benchmark::State& state)
{
    Services services;
    if (!services.ok) {
        state.SkipWithError("no renderer");
        return;
    }
    SmartPtr<GameNode> root(new GameNode("root"));
    SmartPtr<AnimTree> animations(new AnimTree);
    for (int i = 0; i < kSprites; ++i) {
        // Sprite 1234 lands in column 34, row 12, at (272, 72). The last column is at 792 and the
        // last row at 594, so every position lies within the 800 x 600 screen.
        auto* s = new Sprite(float(i % 100) * 8.0f, float(i / 100) * 6.0f, services.image);
        s->setAnchor(AnchorPoint::Center);
        GameNode::addChild(s, root);
        GameNode::queueModifier(s, new ModifierFrame(-1, 100, ModifierFrame::Forward));
        auto* turn = new ModifierRotation(1000, 0.0f, 1.0f);
        // Keeps the turn going past its 1000 duration, so late frames do the same work as early
        // ones.
        turn->continuous = true;
        turn->setClient(s);
        Modifier::addChild(turn, animations);
        // At 16 a tick this duration takes 67,108,864 frames to run out, so the fade stays active
        // for the whole measurement.
        auto* fade = new ModifierAlpha(1 << 30, 255, 0);
        fade->setClient(s);
        Modifier::addChild(fade, animations);
    }
    SmartPtr<TaskTickUpdate> tick(new TaskTickUpdate(root, animations));
    SmartPtr<TaskPurge> purge(new TaskPurge(root, animations));
    Graphics& graphics = *services.renderer->screenGraphics;
    for (auto _ : state) {
        // The tasks are driven by hand, in the order tick, purge, draw, so the walk sees the tree
        // as the purge left it.
        tick->update(16);
        purge->update(16);
        graphics.begin();
        TaskRender::renderTree(root, graphics, &TaskRender::isDrawn, &TaskRender::drawNode);
        graphics.end();
    }
    // Gives sprites per second, directly comparable with the quads per second of DirectQuads.
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(SceneTreeFrame)->Unit(benchmark::kMillisecond);

// The same quads, each placed and turned like the sprites, submitted straight
// to the drawing context.
void DirectQuads(benchmark::State& state)
{
    Services services;
    if (!services.ok) {
        state.SkipWithError("no renderer");
        return;
    }
    Graphics& graphics = *services.renderer->screenGraphics;
    float angle = 0.0f;
    for (auto _ : state) {
        // The angle changes every frame but is shared by all quads of that frame.
        angle += 0.1f;
        graphics.begin();
        for (int i = 0; i < kSprites; ++i) {
            // Comes before the setters, since each quad sets its whole state afresh instead of
            // inheriting the previous one's.
            graphics.reset();
            graphics.setImageFrame(services.image->frames.items[i % 4].get());
            graphics.setAnchor(AnchorPoint::Center);
            graphics.setRotation(angle);
            graphics.setAlpha(200);
            Matrix3x3 at;
            at.c = float(i % 100) * 8.0f;
            at.f = float(i / 100) * 6.0f;
            // Pushed and popped once per quad; without the pop the transforms would pile up,
            // 10,000 a frame.
            graphics.pushTransform(at);
            graphics.drawImage();
            graphics.popTransform();
        }
        graphics.end();
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(DirectQuads)->Unit(benchmark::kMillisecond);

} // namespace
