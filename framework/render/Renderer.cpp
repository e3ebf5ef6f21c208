/*
 * Keeps the part of the renderer that needs no device calls of its own: the current target and
 * texture, the size rounding, the error texts, and the making and release of the global instance.
 * RendererD3D first sends a target or texture to the device and then calls the base setters here
 * to record it. The recorded pointers are not references, so resources must call forget() and
 * forgetTarget() when they go.
 */
#include "framework/render/Renderer.h"

#include <algorithm>

#include "framework/core/Platform.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/StringUtils.h"
#include "framework/platform/GameWindow.h"
#include "framework/platform/Message.h"
#include "framework/render/Graphics.h"
#include "framework/render/ImageDataD3D.h"
#include "framework/render/RendererD3D.h"
#include "framework/render/Image.h"

namespace QZ2 {

Renderer::Renderer()
{
    if (GameWindow::instance)
        GameWindow::instance->messageHandler.addListener(this);
}

Renderer::~Renderer()
{
    ++sharedBufferGeneration;
    // iMessageListener's destructor leaves the window's bus.
    delete screenTarget;
    if (instance == this)
        instance = nullptr;
}

void Renderer::setRenderTarget(iRenderTarget* target)
{
    currentTarget = target;
    if (target == screenTarget) {
        applyScreenTransforms();
    } else if (auto* buffer = dynamic_cast<BufferD3D*>(target)) {
        // These are the target's rounded texture sides, so one drawing unit covers one texel.
        // Going back to the screen target puts the screen's own transforms back.
        setProjectionSize(float(buffer->width), float(buffer->height));
    }
}

void Renderer::setTexture(ImageData* texture)
{
    currentTexture = texture;
}

void Renderer::onSliceWritten(VertexBufferSlice*, iRenderTarget*) {}

bool Renderer::handleMessage(Message* message)
{
    if (!message)
        return false;
    ++screenChanges;
    // Minimising matters only in full screen: buildPresentParameters() asks for a windowed device
    // while such a window is minimised, so the device must be reset to follow.
    if (message->kind == MessageType::FullScreenChanged ||
        (message->kind == MessageType::Minimised && GameWindow::instance && GameWindow::instance->isFullScreen()))
        resetDevice();
    return false;
}

Image* Renderer::createImage(int w, int h)
{
    return new Image(createTexture(w, h), 1, 1);
}

Image* Renderer::createRenderTargetImage(int w, int h, bool withAlpha)
{
    return new Image(createRenderTarget(w, h, withAlpha), 1, 1);
}

std::string Renderer::getErrorText(int code)
{
    switch (code) {
    case ErrorNone: return "None";
    case ErrorLibraryMissing: return "DirectX DLL not found";
    case ErrorNoCreateFunction: return "No DirectX create function";
    case ErrorStillLost: return "Re-initialization failed";
    case ErrorNoInterface: return "Failed to create a DirectX object";
    case ErrorCaps: return "Failed to read the device capabilities";
    case ErrorTextureSize: return "This video card does not support the minimum texture size";
    case ErrorAdapter: return "Could not read the adapter ID";
    case ErrorDevice: return "Failed to create a DirectX device";
    default: return "Unknown error";
    }
}

void Renderer::releaseResources()
{
    indexBuffer = nullptr;
    vertexBuffer = nullptr;
    // The context was made over screenTarget, so it goes before the target is deleted below.
    screenGraphics = nullptr;
    if (currentTarget == screenTarget)
        currentTarget = nullptr;
    delete screenTarget;
    screenTarget = nullptr;
}

void Renderer::roundTextureSize(int& w, int& h) const
{
    auto powerOfTwo = [](int side) {
        // Finds the smallest power of two not below the side: 300 gives 512, 256 stays 256, and
        // zero or less gives 1.
        int p = 1;
        while (p < side)
            p *= 2;
        return p;
    };
    if (powerOfTwoTextures) {
        w = powerOfTwo(w);
        h = powerOfTwo(h);
    }
    // Runs after the power-of-two step: 300 x 200 becomes 512 x 256 and then 512 x 512, so both
    // rules hold.
    if (squareTextures)
        w = h = std::max(w, h);
}

void Renderer::setVertexCount(int count)
{
    // Four vertices make the smallest quad; 16-bit indices reach 65536 vertices.
    vertexCount = std::clamp(count, 4, kMaxVertexCount);
}

void Renderer::forget(ImageData* data)
{
    if (!data)
        return;
    // RendererD3D::setTexture() skips a texture that is already current. With a stale pointer
    // here, new image data allocated at the same address would be taken for the bound one and
    // never sent to the device.
    if (currentTexture == data)
        currentTexture = nullptr;
}

void Renderer::forgetTarget(iRenderTarget* target)
{
    if (currentTarget == target)
        currentTarget = nullptr;
}

bool runRendererCommand(const PropertyNode& entry, bool fullScreen, const std::string& source)
{
    int w = 0;
    int h = 0;
    if (!readScreenSide(entry, "width", source, w) || !readScreenSide(entry, "height", source, h))
        return false;
    // Four vertices make the smallest quad; 16-bit indices reach 65536 vertices.
    int vertices = 0;
    if (entry.hasProperty("vertices") &&
        !readWholeNumberKey(entry, "vertices", source, 4, Renderer::kMaxVertexCount, "", vertices))
        return false;
    auto* renderer = new RendererD3D();
    renderer->addRef();
    // Set before initialize(), because RendererD3D::currentDevice() finds the device through this
    // pointer.
    Renderer::instance = renderer;
    // Must come before initialize(), which sizes the shared vertex and index buffers from this
    // count.
    if (vertices > 0)
        renderer->setVertexCount(vertices);
    const int code = renderer->initialize(w, h);
    if (code != 0) {
        std::string text = intToString(code) + " [" + Renderer::getErrorText(code) + "].";
        if (code == Renderer::ErrorCaps)
            text += "\nBe sure DirectX is enabled.";
        Platform::showMessageBox(text, "Graphics initialization failed");
        return false;
    }
    if (GameWindow::instance)
        GameWindow::instance->requestFullScreen(fullScreen);
    return true;
}

void destroyRenderer()
{
    if (Renderer* renderer = Renderer::instance) {
        // Runs while the instance is still set, so the screen target's destructor can reach
        // forgetTarget(). Image data destroyed after the pointer is cleared skip the renderer.
        renderer->releaseResources();
        Renderer::instance = nullptr;
        renderer->release();
    }
}

} // namespace QZ2
