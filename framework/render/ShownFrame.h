#pragma once
// What the screen shows since the last present: the frame's draw records, the
// vertex and index bytes they drew and the state they were drawn in. A screen
// frame that would draw exactly that again need not be drawn nor presented when
// the device keeps the presented picture on screen: an idle menu or a held
// picture then costs no rasterising at all.
//
// Owned by the renderer. Main thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace QZ2 {

class ImageData;
class VertexBufferSlice;

class ShownFrame {
public:
    // Everything outside the records a frame's picture depends on.
    struct State {
        uint64_t textureChanges = 0;  // ImageData::pixelChanges
        uint64_t rendererChanges = 0; // the renderer's device, projection and target changes
        bool operator==(const State&) const = default;
    };
    // A frame: its records and the whole used part of the shared buffers.
    struct Frame {
        const VertexBufferSlice* slices = nullptr;
        unsigned count = 0;
        const void* vertices = nullptr;
        size_t vertexBytes = 0;
        const void* indices = nullptr;
        size_t indexBytes = 0;
        State state;
    };

    // Whether the frame, the first screen pass since the last present, would draw
    // exactly what the screen shows: then it is left out.
    [[nodiscard]] bool matches(const Frame& frame) const;
    void skipped() { passes = 0; }
    // A screen pass that is drawn: kept (a copy), to be compared with the next
    // frame once presented.
    void drawn(const Frame& frame);
    // A screen pass that is drawn and not kept (too large to be worth comparing).
    void drawnWithoutCopy()
    {
        ++passes;
        known = false;
        kept = false;
    }
    // Frames of more records or vertices than these are drawn without being
    // compared: still pictures have few, and copying a busy frame's buffers costs
    // its drawing about 3 % (quads of one picture share one record, so many
    // sprites may come in a few records).
    static constexpr unsigned kMaxRecords = 512;
    static constexpr unsigned kMaxVertices = 16384;
    // The screen was presented: it shows the kept pass when that was the only one.
    void presented();

    [[nodiscard]] bool firstPass() const { return passes == 0; }

private:
    // One record's fields that decide what it draws.
    struct Record {
        const ImageData* texture;
        uint32_t clearColour;
        unsigned firstVertex, vertexCount, firstIndex, indexCount;
        int kind, primitive, blendMode;
        bool alphaBlend;
        bool operator==(const Record&) const = default;
    };
    static Record recordOf(const VertexBufferSlice& slice);

    bool known = false; // the screen shows the kept pass
    bool kept = false;  // the last pass drawn was kept
    int passes = 0;     // screen passes drawn since the last present
    State state;
    std::vector<Record> records;
    std::vector<unsigned char> vertices;
    std::vector<unsigned char> indices;
};

} // namespace QZ2
