#include "framework/render/ShownFrame.h"

#include <cstring>

#include "framework/render/VertexBufferSlice.h"

namespace QZ2 {

ShownFrame::Record ShownFrame::recordOf(const VertexBufferSlice& slice)
{
    return Record{slice.texture,    slice.clearColour, slice.firstVertex, slice.vertexCount, slice.firstIndex,
                  slice.indexCount, slice.kind,        slice.primitive,   slice.blendMode,   slice.alphaBlend};
}

bool ShownFrame::matches(const Frame& frame) const
{
    // Texture pointers are compared only while no texture was made, freed or
    // changed since (the state's count), so an equal pointer is the same picture.
    if (!known || passes != 0 || !(frame.state == state) || frame.count != records.size() || frame.vertexBytes != vertices.size() ||
        frame.indexBytes != indices.size())
        return false;
    for (unsigned i = 0; i < frame.count; ++i) {
        if (!(recordOf(frame.slices[i]) == records[i]))
            return false;
    }
    // Moving pictures differ early in their vertices, so this stops soon for them.
    return (vertices.empty() || std::memcmp(frame.vertices, vertices.data(), vertices.size()) == 0) &&
           (indices.empty() || std::memcmp(frame.indices, indices.data(), indices.size()) == 0);
}

void ShownFrame::drawn(const Frame& frame)
{
    ++passes;
    known = false;
    kept = true;
    state = frame.state;
    records.clear();
    for (unsigned i = 0; i < frame.count; ++i)
        records.push_back(recordOf(frame.slices[i]));
    const auto* v = static_cast<const unsigned char*>(frame.vertices);
    const auto* x = static_cast<const unsigned char*>(frame.indices);
    vertices.assign(v, v + frame.vertexBytes);
    indices.assign(x, x + frame.indexBytes);
}

void ShownFrame::presented()
{
    known = kept && passes == 1;
    passes = 0;
}

} // namespace QZ2
