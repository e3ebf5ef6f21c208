#pragma once
// The frame as the player sees it, saved as a PNG file: the render task's tree drawn
// once more into the back buffer and read back before anything presents it. For the
// tools that run the game itself (the screen tour, the day bot); needs the real
// graphics device (the recording one draws nothing). Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/platform/iTask.h"
#include "framework/render/Graphics.h"
#include "framework/render/RendererD3D.h"
#include "framework/scene/TaskRender.h"
#include "host/gpu/GpuDevice.h"
#include "tools/common/PngFile.h"

namespace kvtools {

// The frame drawn and read back into `picture` (RGBA); false when there is nothing
// to draw or the screen cannot be read back.
inline bool grabScreen(QZ2::iTask* renderTask, Picture& picture)
{
    QZ2::Renderer* renderer = QZ2::Renderer::instance;
    kv::gpu::Device* device = QZ2::RendererD3D::currentDevice();
    auto* render = renderTask && renderTask->isKindOf(QZ2::types::TaskRender)
                       ? static_cast<QZ2::TaskRender*>(renderTask)
                       : nullptr;
    if (!renderer || !renderer->screenGraphics || !device || !render || !render->root)
        return false;
    QZ2::Graphics& graphics = *renderer->screenGraphics;
    graphics.begin();
    graphics.reset();
    graphics.setColor(0);
    graphics.clear();
    QZ2::TaskRender::renderTree(render->root, graphics, &QZ2::TaskRender::isDrawn, &QZ2::TaskRender::drawNode);
    graphics.end();
    auto back = device->getBackBuffer();
    auto copy = device->createOffscreenPlainSurface(back->width(), back->height(), kv::gpu::Format::ARGB8);
    if (device->getRenderTargetData(*back, *copy) != kv::gpu::Result::Ok)
        return false;
    picture = Picture(back->width(), back->height(), 4);
    const std::vector<uint32_t>& pixels = copy->pixels();
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t p = pixels[size_t(y) * size_t(picture.width) + size_t(x)];
            std::uint8_t* out = picture.at(x, y);
            out[0] = std::uint8_t(p >> 16);
            out[1] = std::uint8_t(p >> 8);
            out[2] = std::uint8_t(p);
            out[3] = 255;
        }
    return true;
}

// False when there is nothing to draw or the screen cannot be read back or written.
inline bool saveScreen(QZ2::iTask* renderTask, const std::string& file)
{
    Picture picture;
    return grabScreen(renderTask, picture) && writePng(file, picture);
}

} // namespace kvtools
