#pragma once
// Image data and render targets over the graphics device (host/gpu):
//
// - ImageDataD3D: an ordinary texture with CPU pixels kept by the device; it
//   survives device resets and is never released by the system.
// - BufferD3D: the back buffer as a render target.
// - ImageDataBufferD3D: a texture that can be drawn with and drawn into. Its
//   device texture is lost on a reset or when the image manager finds it idle;
//   a system-memory copy, refreshed after every successful pass, restores it at
//   its next use (drawn with, drawn into, locked or unlocked).
//
// All reach the device through the renderer's global instance. Textures are made
// and filled on the loader thread or the main thread; render targets, drawing
// and restoring are main-thread only.
#include <memory>

#include "framework/render/iRenderTarget.h"
#include "framework/render/ImageData.h"
#include "host/gpu/GpuResources.h"

namespace QZ2 {

class ImageDataD3D : public ImageData {
    QZ2_OBJECT(types::ImageDataD3D)
public:
    // Requested size, the texture and its rounded size; registers with the image
    // manager as managed or not.
    ImageDataD3D(int width, int height, std::shared_ptr<kv::gpu::Texture> texture, int textureWidth,
                 int textureHeight, bool managed);
    ~ImageDataD3D() override;

    // Gives the device texture up (when there is one).
    void releaseTexture() override;
    void* getBits() override { return bits; }
    // Every texel becomes transparent white (0x00FFFFFF).
    void clear() override;
    bool lock(bool readOnly) override;
    bool unlock() override;
    void packUntilDrawn() override;
    // The device texture (a render target restores it first when missing).
    virtual std::shared_ptr<kv::gpu::Texture> getTexture();

    void* bits = nullptr;
    std::shared_ptr<kv::gpu::Texture> texture;
};

class BufferD3D : public iRenderTarget {
    QZ2_INTERFACE(types::BufferD3D)
public:
    BufferD3D(int width, int height, std::shared_ptr<kv::gpu::Surface> surface);
    ~BufferD3D() override;
    BufferD3D(const BufferD3D&) = delete;
    BufferD3D& operator=(const BufferD3D&) = delete;

    BaseObject* getObject() override { return nullptr; }
    void releaseSurface() override { surface.reset(); }
    void beforeDraw() override {}
    void afterDraw() override {}
    void restore() override {}
    bool isReady() override;
    Graphics* createGraphics() override;
    ImageData* getImageData() override { return nullptr; }

    int width = 0;
    int height = 0;
    std::shared_ptr<kv::gpu::Surface> surface; // null after releaseSurface
};

class ImageDataBufferD3D : public BufferD3D, public ImageDataD3D {
    QZ2_OBJECT(types::ImageDataBufferD3D)
public:
    ImageDataBufferD3D(int width, int height, std::shared_ptr<kv::gpu::Texture> texture, int textureWidth,
                       int textureHeight, std::shared_ptr<kv::gpu::Surface> surface,
                       std::shared_ptr<kv::gpu::Surface> systemCopy, kv::gpu::Format format);
    ~ImageDataBufferD3D() override;

    // Both the texture's and the target's: re-creates the texture from the system copy.
    void restore() override;
    void releaseTexture() override;
    bool lock(bool readOnly) override;
    // Uploads the system copy unless the lock was read-only.
    bool unlock() override;
    std::shared_ptr<kv::gpu::Texture> getTexture() override;
    void afterDraw() override;
    ImageData* getImageData() override { return this; }
    // The render-target part for iRenderTarget's record.
    void* queryInterface(const TypeRecord* record) override;

    std::shared_ptr<kv::gpu::Surface> systemCopy;
    kv::gpu::Format format;
    bool readOnlyLock = false;
};

} // namespace QZ2
