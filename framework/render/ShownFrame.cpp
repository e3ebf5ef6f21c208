#include "framework/render/ShownFrame.h"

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
    // Every byte of the frame was written since beginWriting (the records hand
    // out the used parts whole) and compared with the kept one it replaced.
    if (!known || !comparing || passes != 0 || !(frame.state == state) || !(frame.buffers == keptBuffers) ||
        frame.count != records.size() || frame.vertexBytes != vertexBytes || frame.indexBytes != indexBytes)
        return false;
    for (unsigned i = 0; i < frame.count; ++i) {
        if (!(recordOf(frame.slices[i]) == records[i]))
            return false;
    }
    return true;
}

void ShownFrame::drawn(const Frame& frame)
{
    ++passes;
    known = false;
    kept = frame.buffers.keepBytes;
    comparing = false;
    state = frame.state;
    keptBuffers = frame.buffers;
    vertexBytes = frame.vertexBytes;
    indexBytes = frame.indexBytes;
    records.clear();
    for (unsigned i = 0; i < frame.count; ++i)
        records.push_back(recordOf(frame.slices[i]));
}

void ShownFrame::presented()
{
    known = kept && passes == 1;
    passes = 0;
}

} // namespace QZ2
