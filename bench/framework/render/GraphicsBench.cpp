// 10,000 textured sprites per frame: through the drawing context (settings copied
// per sprite, culled, written into the shared buffers, merged at the end of the
// pass) against the same quads written straight into the device's buffers and
// drawn with one call. Both draw on the OpenGL device (offscreen under SDL's
// offscreen driver); the ratio of their CPU times is the framework's overhead.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdio>
#include <vector>

#include "framework/core/PolygonF.h"
#include "framework/render/Graphics.h"
#include "framework/render/ImageDataD3D.h"
#include "framework/render/RendererD3D.h"
#include "framework/render/VertexBufferD3D.h"
#include "framework/render/ImageFrame.h"
#include "host/gpu/GpuDevice.h"

namespace {

constexpr int kSprites = 10000;
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSide = 8;

// One hidden window with its context and a renderer over it, for the whole run.
struct Scene {
    Scene()
    {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window)
            context = SDL_GL_CreateContext(window);
        renderer = new QZ2::RendererD3D();
        renderer->addRef();
        QZ2::Renderer::instance = renderer;
        renderer->setVertexCount(QZ2::Renderer::kMaxVertexCount);
        if (!context || renderer->initialize(kWidth, kHeight) != 0) {
            std::fprintf(stderr, "no OpenGL device\n");
            return;
        }
        texture = renderer->createTexture(kSide, kSide);
        frame = new QZ2::ImageFrame(texture.get());
        for (int i = 0; i < kSprites; ++i) {
            auto* s = new Placed();
            s->setImageFrame(frame);
            s->x = float((i * 13) % (kWidth - kSide));
            s->y = float((i * 7) % (kHeight - kSide));
            sprites.push_back(s);
        }
        ready = true;
    }

    struct Placed : QZ2::GraphicsSettings {
        float getOwnerX() const override { return x; }
        float getOwnerY() const override { return y; }
        float x = 0, y = 0;
    };

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    QZ2::RendererD3D* renderer = nullptr;
    QZ2::SmartPtr<QZ2::ImageData> texture;
    QZ2::SmartPtr<QZ2::ImageFrame> frame;
    std::vector<Placed*> sprites; // kept for the process's life, like the context
    bool ready = false;
};

Scene& scene()
{
    static Scene* s = new Scene(); // lives to the end: tearing GL down is not measured
    return *s;
}

void BM_SpritesThroughGraphics(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.ready) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    QZ2::Graphics& g = *s.renderer->screenGraphics;
    int drawCalls = 0;
    for (auto _ : state) {
        g.begin();
        for (Scene::Placed* sprite : s.sprites) {
            g.copyFrom(*sprite);
            g.drawImage();
        }
        g.end();
        drawCalls = g.lastDrawCalls;
    }
    state.counters["draw_calls_per_frame"] = drawCalls;
    state.counters["sprites"] = kSprites;
}
BENCHMARK(BM_SpritesThroughGraphics)->Unit(benchmark::kMillisecond);

void BM_SpritesStraightToDevice(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.ready) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    kv::gpu::Device& device = *s.renderer->device;
    auto& vb = static_cast<QZ2::VertexBufferD3D&>(*s.renderer->vertexBuffer);
    auto& ib = static_cast<QZ2::IndexBufferD3D&>(*s.renderer->indexBuffer);
    auto texture = static_cast<QZ2::ImageDataD3D&>(*s.texture).getTexture();
    for (auto _ : state) {
        auto* v = static_cast<kv::gpu::Vertex*>(vb.buffer->lock(kv::gpu::LockDiscard));
        auto* i = static_cast<uint16_t*>(ib.buffer->lock(kv::gpu::LockDiscard));
        for (int n = 0; n < kSprites; ++n) {
            const float x = s.sprites[size_t(n)]->x - 0.5f, y = s.sprites[size_t(n)]->y - 0.5f;
            const uint16_t f = uint16_t(n * 4);
            v[0] = {x, y, 0, 1, 0xFFFFFFFF, 0, 0};
            v[1] = {x + kSide, y, 0, 1, 0xFFFFFFFF, 1, 0};
            v[2] = {x + kSide, y + kSide, 0, 1, 0xFFFFFFFF, 1, 1};
            v[3] = {x, y + kSide, 0, 1, 0xFFFFFFFF, 0, 1};
            const uint16_t quad[6] = {f, uint16_t(f + 1), uint16_t(f + 2), f, uint16_t(f + 2), uint16_t(f + 3)};
            std::copy(std::begin(quad), std::end(quad), i);
            v += 4;
            i += 6;
        }
        vb.buffer->unlock();
        ib.buffer->unlock();
        device.beginScene();
        device.setTexture(texture);
        device.drawIndexedPrimitive(kv::gpu::Primitive::TriangleList, 0, 0, kSprites * 4, 0, kSprites * 2);
        device.endScene();
        device.setTexture(nullptr);
    }
    state.counters["draw_calls_per_frame"] = 1;
    state.counters["sprites"] = kSprites;
}
BENCHMARK(BM_SpritesStraightToDevice)->Unit(benchmark::kMillisecond);

} // namespace
