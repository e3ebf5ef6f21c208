/*
 * Moves pixels between CPU memory and device textures for two kinds of image data. An ordinary
 * texture locks its device texture directly. A drawable one locks its system-memory copy instead,
 * uploads that copy on unlock, and reads the surface back into it after a draw pass, so restore()
 * can rebuild the texture from it. Changes to the texels move the global pixelChanges count. The
 * renderer holds only raw pointers to the current texture and target, so destructors here, and a
 * render target's release, tell it to forget them.
 */
#include "framework/render/ImageDataD3D.h"

#include <algorithm>

#include "framework/render/Graphics.h"
#include "framework/render/RendererD3D.h"

namespace QZ2 {

// ---- ImageDataD3D ----

ImageDataD3D::ImageDataD3D(int width_, int height_, std::shared_ptr<kv::gpu::Texture> texture_, int textureWidth_,
                           int textureHeight_, bool managed_)
    : ImageData(width_, height_, textureWidth_, textureHeight_, managed_), texture(std::move(texture_))
{
}

ImageDataD3D::~ImageDataD3D()
{
    if (Renderer::instance)
        Renderer::instance->forget(this);
}

void ImageDataD3D::releaseTexture()
{
    if (!texture)
        return;
    notePixelsChanged();
    texture.reset();
    released = true;
    lockCount = 0;
}

void ImageDataD3D::clear()
{
    if (!beginAccess(false))
        return;
    // Steps by pitch because a locked row may be longer than textureWidth texels. The loop covers
    // the texture's rounded size, not just the picture, and a null pointer ends it at once.
    auto* row = static_cast<unsigned char*>(bits);
    for (int y = 0; y < textureHeight && row; ++y, row += pitch)
        std::fill_n(reinterpret_cast<uint32_t*>(row), textureWidth, 0x00FFFFFFu);
    endAccess();
}

bool ImageDataD3D::lock(bool readOnly)
{
    if (!texture)
        return false;
    kv::gpu::LockedRect rect;
    if (!texture->lock(rect, readOnly ? kv::gpu::LockReadOnly : kv::gpu::LockNone))
        return false;
    // Counted here and again in unlock(): whoever noted the count while the lock was open must see
    // it move once more when the texels are final.
    if (!readOnly)
        notePixelsChanged();
    pitch = rect.pitch;
    bits = rect.bits;
    modified = true;
    return true;
}

bool ImageDataD3D::unlock()
{
    if (!texture || !texture->unlock())
        return false;
    notePixelsChanged(); // written pixels are final now
    bits = nullptr;
    return true;
}

std::shared_ptr<kv::gpu::Texture> ImageDataD3D::getTexture()
{
    return texture;
}

void ImageDataD3D::packUntilDrawn()
{
    // The texture refuses when it was uploaded, is locked or does not pack; a later
    // lock or draw unpacks it.
    size_t read = 0;
    if (texture)
        texture->packPixels(read);
}

// ---- BufferD3D ----

BufferD3D::BufferD3D(int width_, int height_, std::shared_ptr<kv::gpu::Surface> surface_)
    : width(width_), height(height_), surface(std::move(surface_))
{
}

BufferD3D::~BufferD3D()
{
    if (Renderer::instance)
        Renderer::instance->forgetTarget(this);
}

bool BufferD3D::isReady()
{
    // For the back buffer restore() does nothing, so the answer is just whether a surface is held;
    // a render target overrides restore() and gets its surface rebuilt here.
    if (!surface)
        restore();
    return surface != nullptr;
}

Graphics* BufferD3D::createGraphics()
{
    return new Graphics(this);
}

// ---- ImageDataBufferD3D ----

ImageDataBufferD3D::ImageDataBufferD3D(int width_, int height_, std::shared_ptr<kv::gpu::Texture> texture_,
                                       int textureWidth_, int textureHeight_,
                                       std::shared_ptr<kv::gpu::Surface> surface_,
                                       std::shared_ptr<kv::gpu::Surface> systemCopy_, kv::gpu::Format format_)
    : BufferD3D(textureWidth_, textureHeight_, std::move(surface_)),
      ImageDataD3D(width_, height_, std::move(texture_), textureWidth_, textureHeight_, false),
      systemCopy(std::move(systemCopy_)), format(format_)
{
}

ImageDataBufferD3D::~ImageDataBufferD3D()
{
    if (Renderer::instance) {
        // Each call converts `this` to a different base, giving the same addresses that the
        // renderer recorded. The base destructors repeat both calls and then find nothing left to
        // clear.
        Renderer::instance->forget(this);
        Renderer::instance->forgetTarget(this);
    }
}

void ImageDataBufferD3D::releaseTexture()
{
    if (!texture)
        return;
    ImageDataD3D::releaseTexture();
    // The surface is level 0 of the texture, so both go together. A null surface is what
    // isReady(), unlock() and setRenderTarget() take as the sign to restore.
    surface.reset();
    // The renderer must not keep a texture or target that is gone.
    if (Renderer::instance) {
        Renderer::instance->forget(this);
        Renderer::instance->forgetTarget(this);
    }
}

void ImageDataBufferD3D::restore()
{
    notePixelsChanged();
    bits = nullptr;
    kv::gpu::Device* device = RendererD3D::currentDevice();
    if (!device || !systemCopy)
        return;
    // The qualifier matters: BufferD3D also has width and height, and those hold the texture's
    // size. The picture size is rounded again by the rules used at creation, so under the
    // power-of-two rule 300 x 200 becomes 512 x 256 and fits the system copy.
    int w = ImageData::width, h = ImageData::height;
    Renderer::instance->roundTextureSize(w, h);
    auto fresh = device->createTexture(w, h, kv::gpu::UsageRenderTarget, format, kv::gpu::Pool::Default);
    if (!fresh)
        return;
    auto level = fresh->surfaceLevel0();
    texture = fresh;
    surface = level;
    if (device->updateSurface(*systemCopy, *level) == kv::gpu::Result::Ok)
        released = false;
}

bool ImageDataBufferD3D::lock(bool readOnly)
{
    // Works on the system copy, so pixels can be reached even while the device texture is
    // released.
    if (!systemCopy)
        return false;
    kv::gpu::LockedRect rect;
    if (!systemCopy->lock(rect, readOnly ? kv::gpu::LockReadOnly : kv::gpu::LockNone))
        return false;
    if (!readOnly)
        notePixelsChanged();
    pitch = rect.pitch;
    bits = rect.bits;
    modified = true;
    readOnlyLock = readOnly;
    return true;
}

bool ImageDataBufferD3D::unlock()
{
    if (!systemCopy || !systemCopy->unlock())
        return false;
    notePixelsChanged();
    bits = nullptr;
    kv::gpu::Device* device = RendererD3D::currentDevice();
    // A read-only lock left the system copy as it was, so there is nothing to upload.
    if (readOnlyLock || !device)
        return true;
    if (!surface)
        restore();
    return surface && device->updateSurface(*systemCopy, *surface) == kv::gpu::Result::Ok;
}

std::shared_ptr<kv::gpu::Texture> ImageDataBufferD3D::getTexture()
{
    if (!texture)
        restore();
    return texture;
}

void ImageDataBufferD3D::afterDraw()
{
    notePixelsChanged();
    kv::gpu::Device* device = RendererD3D::currentDevice();
    if (!device)
        return;
    if (auto t = getTexture())
        t->addDirtyRect();
    if (!surface)
        restore();
    // Without this read-back, a texture released later would come back with the pixels of an
    // earlier pass.
    if (surface && systemCopy)
        device->getRenderTargetData(*surface, *systemCopy);
}

void* ImageDataBufferD3D::queryInterface(const TypeRecord* record)
{
    // The cast moves the pointer to the iRenderTarget base before it turns into void*; a caller
    // casting it back would otherwise land in the wrong subobject.
    if (record == &types::iRenderTarget)
        return static_cast<iRenderTarget*>(this);
    return ImageDataD3D::queryInterface(record);
}

} // namespace QZ2
