#pragma once
// A hidden SDL window with an OpenGL 2.1 context for drawing tests (SDL's
// offscreen driver and Mesa's software renderer under the test environment),
// and helpers that read pixels back. One context per test program, made on
// first use on the calling (main) thread and closed after the last test, so
// that the driver's threads are gone before the program ends. Header only, so
// that every drawing test folder can include it.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "host/System.h"
#include "host/gpu/GlDevice.h"
#include "tests/support/TestEnvironment.h"

namespace kv::test {

class GlTestContext {
public:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

    // Null (with the reason printed) when no GL context can be made here; else
    // the context, made current (a window that another test opened and closed
    // leaves none current). It lives until the last test has run.
    static GlTestContext* get()
    {
        static GlTestContext* context = open();
        if (context)
            context->makeCurrent();
        return context;
    }

    ~GlTestContext()
    {
        SDL_GL_MakeCurrent(m_window, nullptr);
        SDL_GL_DeleteContext(m_context);
        SDL_DestroyWindow(m_window);
        // The driver's libraries stay loaded (its allocations that live to the end
        // keep their origin for the leak check's suppressions); its threads end
        // with the video subsystem.
        kv::host::pinLoadedLibraries();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    GlTestContext(const GlTestContext&) = delete;
    GlTestContext& operator=(const GlTestContext&) = delete;

    // Makes the test context current again (after a test released it).
    void makeCurrent() { SDL_GL_MakeCurrent(m_window, m_context); }

    // A fresh device drawing on the window's back buffer.
    static std::shared_ptr<gpu::Device> makeDevice(int width = kWidth, int height = kHeight)
    {
        gpu::GlApi api;
        gpu::PresentParameters parameters;
        parameters.backBufferWidth = width;
        parameters.backBufferHeight = height;
        parameters.waitForVerticalSync = false;
        return api.createDevice(parameters, gpu::CreateHardwareVertexProcessing);
    }

private:
    GlTestContext(SDL_Window* window, SDL_GLContext context) : m_window(window), m_context(context) {}

    // The context, closed after the last test (the closer holds it until then).
    static GlTestContext* open()
    {
        std::shared_ptr<GlTestContext> context = make();
        if (context)
            atEnd([context]() mutable { context.reset(); });
        return context.get();
    }

    static std::unique_ptr<GlTestContext> make()
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "SDL video: %s\n", SDL_GetError());
            return nullptr;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_Window* window = SDL_CreateWindow("test", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) {
            std::fprintf(stderr, "SDL window: %s\n", SDL_GetError());
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return nullptr;
        }
        SDL_GLContext context = SDL_GL_CreateContext(window);
        if (!context) {
            std::fprintf(stderr, "GL context: %s\n", SDL_GetError());
            SDL_DestroyWindow(window);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return nullptr;
        }
        // As the game's own windows do: closing the video later unloads nothing.
        kv::host::pinLoadedLibraries();
        return std::unique_ptr<GlTestContext>(new GlTestContext(window, context));
    }

    SDL_Window* m_window;
    SDL_GLContext m_context;
};

// The pixels of a render target (texture surface or back buffer), row 0 at the top.
inline std::vector<uint32_t> readPixels(gpu::Device& device, gpu::Surface& source)
{
    auto copy = device.createOffscreenPlainSurface(source.width(), source.height(), gpu::Format::ARGB8);
    if (device.getRenderTargetData(source, *copy) != gpu::Result::Ok)
        return {};
    return copy->pixels();
}

} // namespace kv::test

#define KV_REQUIRE_GL()                                                                                              \
    do {                                                                                                             \
        if (!::kv::test::GlTestContext::get())                                                                       \
            FAIL() << "no OpenGL context under the offscreen video driver";                                         \
    } while (0)
