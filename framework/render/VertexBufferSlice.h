#pragma once
// One batched draw record: a range of the shared vertex (and index) buffer with
// the texture and states to draw it with, or a clear of the target. Written by
// the drawing context, drawn by Renderer::drawSlice.
//
// Records live in a drawing context's pool and are reused pass after pass; the
// texture and buffers are not owned. Main thread only.
#include <cstdint>

#include "framework/core/BaseObject.h"

namespace QZ2 {

class ImageData;
class VertexBuffer;
class IndexBuffer;

class VertexBufferSlice : public BaseObject {
public:
    enum Kind : int { Clear = 0, Triangles = 1, Lines = 2 };

    int kind = Triangles;
    // Triangles: 0 indexed list, 1 strip, 2 fan. Lines: 0 list, 1 strip.
    int primitive = 0;
    ImageData* texture = nullptr;
    int blendMode = 0;
    bool alphaBlend = true;
    uint32_t clearColour = 0xFF000000;
    unsigned firstVertex = 0;
    unsigned vertexCount = 0;
    unsigned firstIndex = 0;
    unsigned indexCount = 0;
    VertexBuffer* vertexBuffer = nullptr; // null when the reservation failed
    IndexBuffer* indexBuffer = nullptr;
};

} // namespace QZ2
