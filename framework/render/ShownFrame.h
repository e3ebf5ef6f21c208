#pragma once
// What the screen shows since the last present: the frame's draw records, the
// vertex and index bytes they drew and the state they were drawn in. A screen
// frame that would draw exactly that again need not be drawn nor presented when
// the device keeps the presented picture on screen: an idle menu or a held
// picture then costs no rasterising at all.
//
// The bytes are not copied: the shared buffers keep them (when their storage
// does), and the next screen frame is written over them. Every write of the
// drawing contexts into the shared buffers while that frame is written compares
// the bytes it replaces, until one differs (a moving picture's first write,
// after which writing costs nothing more). So only the drawing contexts may
// write into the shared buffers; an outermost pass into another target is
// written over the shown bytes, which are then forgotten.
//
// Owned by the renderer. Main thread only.
#include <cstddef>
#include <cstdint>
#include <cstring>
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
    // The shared buffers a frame went into: which objects, and whether their
    // storage keeps its bytes from one lock to the next.
    struct Buffers {
        const void* vertices = nullptr;
        const void* indices = nullptr;
        unsigned generation = 0; // sharedBufferGeneration
        bool keepBytes = false;
        bool operator==(const Buffers&) const = default;
    };
    // A frame: its records and the size of the used part of the shared buffers.
    struct Frame {
        const VertexBufferSlice* slices = nullptr;
        unsigned count = 0;
        size_t vertexBytes = 0;
        size_t indexBytes = 0;
        Buffers buffers;
        State state;
    };

    // An outermost screen pass begins writing into `buffers`: from here on the
    // writes compare what they replace while the screen may show it.
    void beginWriting(const Buffers& buffers)
    {
        comparing = known && passes == 0 && buffers.keepBytes && buffers == keptBuffers;
    }
    // Whether writes must still be compared: call writtenOver after them.
    [[nodiscard]] bool comparingWrites() const { return comparing; }
    // `bytes` were written where `before` (a copy of what was there) was.
    void writtenOver(const void* before, const void* bytes, size_t n)
    {
        if (std::memcmp(before, bytes, n) != 0)
            comparing = false;
    }
    // The outermost screen pass ended: nothing more is written over the shown bytes.
    void endWriting() { comparing = false; }
    // An outermost pass into another target wrote over the shown bytes.
    void forgetBytes()
    {
        known = false;
        comparing = false;
    }

    // Whether the frame, the first screen pass since the last present, drew
    // exactly what the screen shows: then it is left out.
    [[nodiscard]] bool matches(const Frame& frame) const;
    void skipped()
    {
        passes = 0;
        comparing = false;
    }
    // A screen pass that is drawn: kept (its records; its bytes stay in the
    // buffers when they keep them), to be compared with the next frame once
    // presented.
    void drawn(const Frame& frame);
    // A screen pass that is drawn and not kept (too large to be worth comparing).
    void drawnWithoutCopy()
    {
        ++passes;
        known = false;
        kept = false;
        comparing = false;
    }
    // Frames of more records or vertices than these are drawn without being
    // compared: still pictures have few (quads of one picture share one record,
    // so many sprites may come in a few records).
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

    bool known = false;     // the screen shows the kept pass
    bool kept = false;      // the last pass drawn was kept
    bool comparing = false; // what was written since beginWriting equals the kept bytes
    int passes = 0;         // screen passes drawn since the last present
    State state;
    Buffers keptBuffers;
    size_t vertexBytes = 0;
    size_t indexBytes = 0;
    std::vector<Record> records;
};

} // namespace QZ2
