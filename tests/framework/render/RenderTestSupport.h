#pragma once
// Fixtures of the renderer tests: a renderer on the recording device (or on the
// OpenGL device of the test context), the image manager and a task manager
// whose frame time the test sets, and a game window stand-in whose full-screen
// and minimised flags the test sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "framework/platform/GameWindow.h"
#include "framework/platform/TaskManager.h"
#include "framework/render/Graphics.h"
#include "framework/render/Image.h"
#include "framework/render/ImageFrame.h"
#include "framework/render/ImageDataD3D.h"
#include "framework/render/RendererD3D.h"
#include "framework/render/ImageManager.h"
#include "host/gpu/RecordingDevice.h"

namespace kv::test {

class FakeWindow : public QZ2::GameWindow {
public:
    void destroyWindow() override {}
    void show() override {}
    void hide() override {}
    void setFullScreen(bool on) override { fullScreen = on; }
    QZ2::WindowRect getClientRect() override { return {}; }
    void setAcceptFiles(bool) override {}
    void updateCursor() override {}
    bool recreate() override { return true; }
    bool create() override { return true; }
    void fill(unsigned) override {}
    void moveToRect() override {}
    QZ2::WindowRect getWindowRect() override { return {}; }
};

// The services a renderer test needs, made in order and released in reverse.
class RenderServices {
public:
    // `recording`: the recording device under `options`; else the OpenGL device.
    explicit RenderServices(bool recording, const gpu::RecordingOptions& options = {}, int width = 800,
                            int height = 600, bool withWindow = false)
    {
        tasks = new QZ2::TaskManager();
        QZ2::TaskManager::instance = tasks.get();
        QZ2::ImageManager::createInstance();
        if (withWindow) {
            window = new FakeWindow();
            QZ2::GameWindow::instance = window.get();
        }
        if (recording)
            gpu::installRecordingLibrary(options, &device);
        renderer = new QZ2::RendererD3D();
        QZ2::Renderer::instance = renderer.get();
        code = renderer->initialize(width, height);
    }

    // The OpenGL device behind a window of the screen's own size, as the draw
    // task sees it in the running game.
    static std::unique_ptr<RenderServices> screenOf(int width, int height)
    {
        auto services = std::make_unique<RenderServices>(false, gpu::RecordingOptions{}, width, height, true);
        services->window->width = width;
        services->window->height = height;
        return services;
    }

    ~RenderServices()
    {
        if (renderer)
            renderer->releaseResources();
        QZ2::Renderer::instance = nullptr;
        renderer = nullptr;
        gpu::setLibraryLoader({});
        if (window) {
            QZ2::GameWindow::instance = nullptr;
            window = nullptr;
        }
        QZ2::ImageManager::destroyInstance();
        QZ2::TaskManager::instance = nullptr;
        tasks = nullptr;
    }

    [[nodiscard]] gpu::Device& gpuDevice() const { return *renderer->device; }

    QZ2::SmartPtr<QZ2::TaskManager> tasks;
    QZ2::SmartPtr<FakeWindow> window;
    std::shared_ptr<gpu::RecordingDevice> device; // the recording device, when recording
    QZ2::SmartPtr<QZ2::RendererD3D> renderer;
    int code = -1;
};

// A width x height image of one ARGB colour (null when the renderer makes none).
inline QZ2::SmartPtr<QZ2::Image> solidImage(QZ2::Renderer& renderer, int width, int height, uint32_t argb)
{
    QZ2::SmartPtr<QZ2::Image> image(renderer.createImage(width, height));
    QZ2::ImageFrame* frame = image ? image->getFirstFrame() : nullptr;
    if (!frame)
        return nullptr;
    QZ2::ImageData* data = frame->imageData.get();
    if (data->lock(false)) {
        auto* bytes = static_cast<unsigned char*>(data->getBits());
        for (int y = 0; y < height; ++y)
            std::fill_n(reinterpret_cast<uint32_t*>(bytes + y * data->pitch), width, argb);
        data->unlock();
    }
    return image;
}

} // namespace kv::test
