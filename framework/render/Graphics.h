#pragma once
// The immediate-mode 2D drawing context of one render target. A drawable copies
// its graphics settings into the context and asks it to draw the image, fill a
// rectangle or shape, or outline it. Each request becomes a polygon in target
// pixels (transform stack, culling against the target, clip stack) whose
// vertices and indices go straight into the renderer's locked shared buffers,
// with one batched record per polygon; an unclipped four-point image extends the
// previous record when one draw call can take both. Ending the pass merges neighbouring
// records with equal states and adjacent ranges and draws them into the target.
// Passes nest: a pass into an off-screen texture may run inside the screen pass.
//
// Ownership: reference counted; the renderer holds the screen's context, labels
// and dialogs hold theirs. The target is not owned (a null target means the
// renderer's screen target, looked up at each pass). Main thread only.
#include <cstdint>

#include "framework/core/BaseObject.h"
#include "framework/core/Point.h"
#include "framework/core/PolygonF.h"
#include "framework/core/QZVector.h"
#include "framework/core/TypeRecords.h"
#include "framework/render/GraphicsSettings.h"
#include "framework/render/Matrix3x3.h"
#include "framework/render/VertexBufferSlice.h"

namespace QZ2 {

class iRenderTarget;
class Renderer;
class RendererD3D;

class Graphics final : public BaseObject, public GraphicsSettings {
    QZ2_OBJECT(types::Graphics)
public:
    static constexpr int kPoolGrowth = 100;

    explicit Graphics(iRenderTarget* target);
    ~Graphics() override;

    // The GraphicsSettings part for that record.
    void* queryInterface(const TypeRecord* record) override;

    // Settings, then the other's owner position becomes this context's position.
    void copyFrom(const GraphicsSettings& other) override;
    // copyFrom for a drawable that hands over its own owner position, read where
    // its type is known rather than through the settings' interface.
    void copyFromAt(const GraphicsSettings& other, float ownerX, float ownerY)
    {
        position = PointF(ownerX, ownerY);
        copySettings(other);
    }
    void reset() override;
    // m = top of the transform stack, then the settings' placement.
    bool applyTransform(Matrix3x3& m) override;
    float getOwnerX() const override { return position.x; }
    float getOwnerY() const override { return position.y; }

    // Starts a pass; always true.
    bool begin();
    // Ends the pass and draws it; true when records were drawn and the scene ended well.
    bool end();
    void drawImage();
    // copyFromAt and drawImage in one, for a drawable that hands over its settings
    // for one image: a moved four-point image, with no clip, pushed transform,
    // turn or scale, is drawn straight from `settings` (this context's own
    // settings are then left as they were, spared a copy per sprite); anything
    // else is taken over and drawn by drawImage.
    void drawImageOf(const GraphicsSettings& settings, float ownerX, float ownerY);
    // drawImage with the position moved by (dx, dy) for this call only.
    void drawImageOffset(float dx, float dy);
    void fillRect(float x, float y, float width, float height);
    void fillShape();
    void drawPolygonOutline();
    // Queues a clear of the whole target to the colour and alpha.
    void clear();
    void pushClip(const PolygonF& polygon);
    void popClip();
    void pushTransform(const Matrix3x3& matrix);
    void popTransform();
    // A record with `vertices` and `indices` reserved in the shared buffers; when
    // they do not fit, an uncounted record without buffers (draw nothing into it).
    VertexBufferSlice* reserveSlice(unsigned vertices, unsigned indices);

    // The contexts whose pass is open, innermost last.
    static QZVector<Graphics*>& passStack();

    iRenderTarget* target = nullptr; // not owned; null = the renderer's screen target
    QZVector<PolygonF> clipStack;
    QZVector<Matrix3x3> transformStack;
    RectF targetRect;
    PolygonF scratch;
    QZVector<VertexBufferSlice> slices{20};
    unsigned sliceCount = 0;
    bool inPass = false;
    PointF position;
    // Draw calls the last end() sent (after merging).
    int lastDrawCalls = 0;

private:
    // Where the frame's texels lie in its texture, and whether points need mapping there.
    struct TextureMapping {
        float u0, v0, du, dv;
        bool flipH, flipV, needed;
    };

    iRenderTarget* currentTarget() const;
    static TextureMapping textureMapping(const GraphicsSettings& s);
    static bool imageBlends(const GraphicsSettings& s);
    // The locked shared buffers a quad goes into.
    struct QuadTarget {
        VertexBuffer* vertexBuffer;
        IndexBuffer* indexBuffer;
        float* vertices;
        uint16_t* indices;
    };
    // The renderer and shared buffers the last quad went to, and which of them
    // are exactly of the device's own kinds: for those the write pointers and the
    // device-lost flag are read without a virtual call, and the written-record
    // hook (which does nothing there) is not called. Looked at again when the
    // renderer or a buffer is another object, or one was freed since.
    struct QuadBuffers {
        Renderer* renderer = nullptr;
        VertexBuffer* vertexBuffer = nullptr;
        IndexBuffer* indexBuffer = nullptr;
        unsigned generation = 0;
        bool directBuffers = false; // both buffers of the device's own kinds
        RendererD3D* directRenderer = nullptr;
    };
    // The record the last quads went into, while it is the last one: the count of
    // records it made, its states and the buffers' ends it reached (kNone: no run).
    struct QuadRun {
        static constexpr unsigned kNone = ~0u;
        unsigned records = kNone;
        unsigned vertexEnd = 0;
        unsigned indexEnd = 0;
        int32_t blendMode = 0;
        ImageData* texture = nullptr;
        bool blend = false;
    };
    // The last quad's texture mapping and the frame fields it was made from.
    struct MappingMemo {
        uint64_t key[3] = {}; // the bits of the frame's u, v, du, dv and its texture's scales
        uint32_t flips = ~0u;
        TextureMapping mapping{};
    };

    // drawImage for a four-point shape without a clip, written straight into the
    // buffers (the previous record extended where it can be); false when the
    // general path must take it. `s` placed at `at`: this context's own settings
    // (`own`), or a drawable's handed over as they are, which only a moved
    // rectangle takes.
    bool drawQuad(const GraphicsSettings& s, PointF at, bool own);
    // The buffers a quad goes into (false when there are none or they are not locked).
    bool findQuadTarget(QuadTarget& out);
    void lookAtQuadBuffers(Renderer* renderer, VertexBuffer* vertices, IndexBuffer* indices);
    // textureMapping, made again only when the frame's fields or the flips differ from the last quad's.
    const TextureMapping& quadTextureMapping(const GraphicsSettings& s);
    // drawQuad for a shape that is turned, scaled, under a pushed transform or not a rectangle.
    bool drawPlacedQuad(const QuadTarget& out, bool onlyMoved, bool anchored);
    // The quad's record (the previous one extended when it can be), vertices at
    // the corners with the points' colours and texture coordinates, and indices.
    template <class Corners>
    [[gnu::always_inline]] void writeQuad(const GraphicsSettings& s, const QuadTarget& out, const PolygonPointF* points,
                   const Corners& corners);
    void emitPolygon(PolygonF& polygon, ImageFrame* frame, bool alphaBlend);
    // The points' vertices and their fan's indices at the given places of the slice's buffers.
    void writeFan(VertexBufferSlice& slice, const PolygonPointF* points, int n, unsigned firstVertex,
                  unsigned firstIndex);
    // Emits `polygon` as the clip stack allows, attributes interpolated with `mask`.
    void emitClipped(PolygonF& polygon, int relation, ImageFrame* frame, bool alphaBlend, int mask);
    int clipRelation(PolygonF& polygon);
    void flush();
    // At the end of a screen frame: drops the records when the window shows
    // exactly what they would draw, else notes them for the next frame.
    void leaveOutRepeatedScreen(Renderer& renderer);

    QuadBuffers quadBuffers;
    QuadRun quadRun;
    MappingMemo mappingMemo;
};

// Lowers each target pixel's alpha to the source pixel's where that is lower,
// from the source frame's position moved down by `sourceRowOffset` rows. Sizes
// are clamped to both pictures.
void maskFrameAlpha(ImageFrame* source, int sourceRowOffset, int width, int height, ImageFrame* target);
// Copies width x height 32-bit pixels between the frames' positions, clamped to both pictures.
void copyFramePixels(ImageFrame* source, int width, int height, ImageFrame* target);

} // namespace QZ2
