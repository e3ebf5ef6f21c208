/*
 * Creates the shared vertex and index buffers and the vertex layout on the current renderer's
 * device, with one locking path for both buffers. A caller locks, writes through getData, raises
 * `used` and then unlocks, which passes `used * stride` to the device: 100 vertices make 2800
 * bytes. Without a device the buffers stay null and their locks return false.
 */
#include "framework/render/VertexBufferD3D.h"

#include "framework/render/RendererD3D.h"

namespace QZ2 {

namespace {

// The shared locking rules of both buffers.
template <class Buffer, class DeviceBuffer>
bool lockBuffer(Buffer& self, DeviceBuffer* buffer, void*& data, bool discard)
{
    // Done before the checks, so the count drops to zero even when the lock is then refused.
    if (discard)
        self.used = 0;
    if (self.locked || !buffer)
        return false;
    // NoOverwrite promises the device that ranges already handed out stay untouched, so new data
    // must start at `used`.
    data = buffer->lock(discard ? kv::gpu::LockDiscard : kv::gpu::LockNoOverwrite);
    if (!data)
        return false;
    self.locked = true;
    return true;
}

template <class Buffer, class DeviceBuffer>
bool unlockBuffer(Buffer& self, DeviceBuffer* buffer, void*& data)
{
    if (!self.locked)
        return false;
    // Cleared before the device call, so the buffer counts as unlocked even if that call fails.
    self.locked = false;
    data = nullptr;
    // The device looks only at what was handed out.
    return buffer && buffer->unlock(self.used * self.stride);
}

} // namespace

VertexBufferD3D::VertexBufferD3D(int count)
{
    stride = 28;
    sizeInBytes = count * 28;
    capacity = count;
    if (kv::gpu::Device* device = RendererD3D::currentDevice()) {
        uint32_t usage = kv::gpu::UsageWriteOnly | kv::gpu::UsageDynamic;
        if (!device->caps().hardwareTransform)
            usage |= kv::gpu::UsageSoftwareProcessing;
        buffer = device->createVertexBuffer(sizeInBytes, usage);
    }
}

bool VertexBufferD3D::lock(bool discard)
{
    return lockBuffer(*this, buffer.get(), data, discard);
}

bool VertexBufferD3D::unlock()
{
    return unlockBuffer(*this, buffer.get(), data);
}

IndexBufferD3D::IndexBufferD3D(int count)
{
    stride = 2;
    sizeInBytes = count * 2;
    capacity = count;
    if (kv::gpu::Device* device = RendererD3D::currentDevice())
        buffer = device->createIndexBuffer(sizeInBytes, kv::gpu::UsageWriteOnly | kv::gpu::UsageDynamic);
}

bool IndexBufferD3D::lock(bool discard)
{
    return lockBuffer(*this, buffer.get(), data, discard);
}

bool IndexBufferD3D::unlock()
{
    return unlockBuffer(*this, buffer.get(), data);
}

VertexDeclarationD3D::VertexDeclarationD3D()
{
    using namespace kv::gpu;
    // The offsets fill the 28-byte stride: four floats take 16 bytes, the colour 4, two floats 8.
    if (Device* device = RendererD3D::currentDevice())
        declaration = device->createVertexDeclaration({{0, ElementType::Float4, ElementUsage::PositionT, 0},
                                                       {16, ElementType::Colour, ElementUsage::Colour, 0},
                                                       {20, ElementType::Float2, ElementUsage::TexCoord, 0}});
}

} // namespace QZ2
