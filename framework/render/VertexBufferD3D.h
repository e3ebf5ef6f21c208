#pragma once
// The shared dynamic buffers and the vertex declaration on the graphics device.
// The renderer makes them with the device and again after every reset (they are
// default-pool objects and must be gone before a reset). Main thread only.
#include <memory>

#include "framework/render/VertexBuffer.h"
#include "host/gpu/GpuDevice.h"

namespace QZ2 {

class VertexBufferD3D : public VertexBuffer {
    QZ2_OBJECT(types::VertexBufferD3D)
public:
    // `count` vertices of 28 bytes; software processing when the device has no
    // hardware transform.
    explicit VertexBufferD3D(int count);

    bool lock(bool discard) override;
    bool unlock() override;
    void* getData() override { return data; }
    bool keepsBytes() override { return buffer && buffer->keepsBytes(); }

    std::shared_ptr<kv::gpu::VertexBuffer> buffer;
    void* data = nullptr;
};

class IndexBufferD3D : public IndexBuffer {
    QZ2_OBJECT(types::IndexBufferD3D)
public:
    // `count` 16-bit indices.
    explicit IndexBufferD3D(int count);

    bool lock(bool discard) override;
    bool unlock() override;
    void* getData() override { return data; }
    bool keepsBytes() override { return buffer && buffer->keepsBytes(); }

    std::shared_ptr<kv::gpu::IndexBuffer> buffer;
    void* data = nullptr;
};

// Position (x, y, z, rhw) at 0, colour at 16, texture coordinates at 20.
class VertexDeclarationD3D : public BaseObject {
    QZ2_OBJECT(types::VertexDeclarationD3D)
public:
    VertexDeclarationD3D();

    std::shared_ptr<kv::gpu::VertexDeclaration> declaration;
};

} // namespace QZ2
