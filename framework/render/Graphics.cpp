#include "framework/render/Graphics.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "framework/render/ImageDataD3D.h"
#include "framework/render/Renderer.h"
#include "framework/render/RendererD3D.h"
#include "framework/render/VertexBufferD3D.h"
#include "framework/render/iRenderTarget.h"
#include "framework/render/Image.h"
#include "framework/render/ImageFrame.h"

namespace QZ2 {

namespace {

constexpr int kMaskTextured = 0x3C; // texture coordinates and colours
constexpr int kMaskColours = 0x0C;

enum Relation : int { NoClip = -1, Inside = 0, Disjoint = 1, Overlapping = 2, ClipInside = 3 };

// An alpha outside 0..255 (data, an easing that overshoots) counts as the nearest
// end; shifted as it is it would wrap round to another opacity.
[[gnu::always_inline]] inline uint32_t argb(uint32_t colour, int32_t alpha)
{
    return (uint32_t(std::clamp(alpha, 0, 255)) << 24) + (colour & 0xFFFFFF);
}

RectF rectOf(float x, float y, float width, float height)
{
    RectF r;
    r.x = x;
    r.y = y;
    r.width = width;
    r.height = height;
    return r;
}

uint32_t floatBits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

uint64_t floatPairBits(float low, float high)
{
    return uint64_t(floatBits(high)) << 32 | floatBits(low);
}

// floatPairBits of two floats that lie side by side, read as one word.
[[gnu::always_inline]] inline uint64_t pairBitsAt(const float* first)
{
    static_assert(std::endian::native == std::endian::little);
    uint64_t bits;
    std::memcpy(&bits, first, sizeof bits);
    return bits;
}

// The float pairs read by pairBitsAt. (Not standard-layout classes: offsetof is
// a compiler extension here, as for the settings' runs.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(ImageFrame, v) == offsetof(ImageFrame, u) + 4 &&
                  offsetof(ImageFrame, dv) == offsetof(ImageFrame, du) + 4 &&
                  offsetof(ImageData, vScale) == offsetof(ImageData, uScale) + 4 &&
                  offsetof(GraphicsSettings, skewY) == offsetof(GraphicsSettings, skewX) + 4 &&
                  offsetof(GraphicsSettings, scaleY) == offsetof(GraphicsSettings, scaleX) + 4,
              "float pairs must lie side by side");
#pragma GCC diagnostic pop

// A quad's corners: an axis-aligned rectangle's first and third corner, or four
// listed ones. x(i) and y(i) give corner i; read with constant indices they stay
// in registers (no array written for the quick vertex path).
struct RectangleCorners {
    float x0, y0, x1, y1;
    [[gnu::always_inline]] float x(int i) const { return i == 1 || i == 2 ? x1 : x0; }
    [[gnu::always_inline]] float y(int i) const { return i < 2 ? y0 : y1; }
};

struct ListedCorners {
    const float* xs;
    const float* ys;
    [[gnu::always_inline]] float x(int i) const { return xs[i]; }
    [[gnu::always_inline]] float y(int i) const { return ys[i]; }
};

// One vertex: position, z 0, rhw 1, colour, texture coordinates.
[[gnu::always_inline]] inline void putVertex(float* v, float x, float y, uint32_t color, float u, float w)
{
    v[0] = x;
    v[1] = y;
    v[2] = 0.0f;
    v[3] = 1.0f;
    std::memcpy(&v[4], &color, 4);
    v[5] = u;
    v[6] = w;
}

// putVertex into the shared buffers by way of a copy, compared first with the
// bytes it replaces while the screen frame may still be the one shown.
inline void writeVertex(float* out, ShownFrame& shown, float x, float y, uint32_t color, float u, float w)
{
    float vertex[7];
    putVertex(vertex, x, y, color, u, w);
    if (shown.comparingWrites()) [[unlikely]]
        shown.writtenOver(out, vertex, sizeof vertex);
    std::memcpy(out, vertex, sizeof vertex);
}

// The renderer's shared buffers as the screen's comparison knows them.
ShownFrame::Buffers sharedBuffersOf(Renderer& renderer)
{
    VertexBuffer* vb = renderer.vertexBuffer.get();
    IndexBuffer* ib = renderer.indexBuffer.get();
    return {vb, ib, sharedBufferGeneration, vb && ib && vb->keepsBytes() && ib->keepsBytes()};
}

bool adjacent(const VertexBufferSlice& a, const VertexBufferSlice& b)
{
    return b.firstVertex == a.firstVertex + a.vertexCount && b.firstIndex == a.firstIndex + a.indexCount;
}

// Neighbours that one draw call can take.
bool mergeable(const VertexBufferSlice& a, const VertexBufferSlice& b)
{
    if (a.vertexBuffer != b.vertexBuffer || a.indexBuffer != b.indexBuffer || a.kind != b.kind)
        return false;
    if (a.kind == VertexBufferSlice::Clear)
        return a.clearColour == b.clearColour;
    // Ranges must meet: a nested pass reserves between an enclosing pass's records.
    return a.texture == b.texture && a.blendMode == b.blendMode && a.alphaBlend == b.alphaBlend && a.primitive == 0 &&
           b.primitive == 0 && adjacent(a, b);
}

} // namespace

Graphics::Graphics(iRenderTarget* target_) : target(target_) {}

Graphics::~Graphics()
{
    if (inPass)
        passStack().removeValue(this);
}

QZVector<Graphics*>& Graphics::passStack()
{
    static QZVector<Graphics*> stack;
    return stack;
}

void* Graphics::queryInterface(const TypeRecord* record)
{
    if (record == &types::GraphicsSettings)
        return static_cast<GraphicsSettings*>(this);
    return BaseObject::queryInterface(record);
}

void Graphics::copyFrom(const GraphicsSettings& other)
{
    copyFromAt(other, other.getOwnerX(), other.getOwnerY());
}

void Graphics::reset()
{
    GraphicsSettings::reset();
    position = PointF(0, 0);
}

bool Graphics::applyTransform(Matrix3x3& m)
{
    bool changed = false;
    if (transformStack.count > 0) {
        m = transformStack.back();
        changed = true;
    }
    return GraphicsSettings::applyTransform(m) || changed;
}

iRenderTarget* Graphics::currentTarget() const
{
    if (target)
        return target;
    return Renderer::instance ? static_cast<iRenderTarget*>(Renderer::instance->screenTarget) : nullptr;
}

bool Graphics::begin()
{
    inPass = true;
    Renderer* renderer = Renderer::instance;
    if (passStack().empty() && renderer && renderer->vertexBuffer && renderer->indexBuffer) {
        const bool vertices = renderer->vertexBuffer->lock(true);
        const bool indices = renderer->indexBuffer->lock(true);
        if (!vertices || !indices)
            renderer->setDeviceLost();
        if (renderer->screenTarget && currentTarget() == renderer->screenTarget)
            renderer->shownFrame.beginWriting(sharedBuffersOf(*renderer));
    }
    sliceCount = 0;
    passStack().pushBack(this);
    targetRect = rectOf(0, 0, 0, 0);
    if (iRenderTarget* t = currentTarget()) {
        if (ImageData* data = t->getImageData())
            targetRect = rectOf(0, 0, float(data->width), float(data->height));
        else if (auto* buffer = dynamic_cast<BufferD3D*>(t))
            targetRect = rectOf(0, 0, float(buffer->width), float(buffer->height));
    }
    return true;
}

bool Graphics::end()
{
    inPass = false;
    Renderer* renderer = Renderer::instance;
    const bool outermost = passStack().count == 1 && passStack().back() == this;
    if (renderer && sliceCount > 0)
        leaveOutRepeatedScreen(*renderer);
    if (renderer && outermost) {
        if (renderer->screenTarget && currentTarget() == renderer->screenTarget)
            renderer->shownFrame.endWriting();
        else if ((renderer->vertexBuffer && renderer->vertexBuffer->used > 0) ||
                 (renderer->indexBuffer && renderer->indexBuffer->used > 0))
            renderer->shownFrame.forgetBytes(); // written over the shown frame's bytes
    }
    if (renderer && renderer->vertexBuffer && renderer->indexBuffer) {
        const bool vertices = renderer->vertexBuffer->unlock();
        const bool indices = renderer->indexBuffer->unlock();
        if (!vertices || !indices)
            renderer->setDeviceLost();
    }
    bool result = false;
    bool sceneFailed = false;
    lastDrawCalls = 0;
    iRenderTarget* t = currentTarget();
    if (renderer && sliceCount > 0 && t && t->isReady())
        renderer->setRenderTarget(t);
    // A target the device refused ends the pass without drawing into another one.
    if (renderer && sliceCount > 0 && t && t->isReady() && renderer->currentTarget == t) {
        renderer->beginScene();
        t->beforeDraw();
        flush();
        result = renderer->endScene();
        sceneFailed = !result;
        if (result)
            t->afterDraw();
    }
    sliceCount = 0;
    QZVector<Graphics*>& stack = passStack();
    if (!stack.empty() && stack.back() == this)
        stack.erase(stack.count - 1, stack.count);
    else
        stack.removeValue(this);
    if (renderer) {
        if (!stack.empty()) {
            // Without discard, the enclosing pass keeps its earlier vertices.
            if (renderer->vertexBuffer && renderer->indexBuffer) {
                const bool vertices = renderer->vertexBuffer->lock(sceneFailed);
                const bool indices = renderer->indexBuffer->lock(sceneFailed);
                if (!vertices || !indices)
                    renderer->setDeviceLost();
            }
        } else if (renderer->screenTarget) {
            renderer->setRenderTarget(renderer->screenTarget);
        }
    }
    return result;
}

void Graphics::leaveOutRepeatedScreen(Renderer& renderer)
{
    VertexBuffer* vb = renderer.vertexBuffer.get();
    IndexBuffer* ib = renderer.indexBuffer.get();
    const QZVector<Graphics*>& stack = passStack();
    if (!renderer.screenTarget || currentTarget() != renderer.screenTarget || stack.count != 1 || stack.back() != this ||
        !vb || !ib || !vb->getData() || !ib->getData())
        return;
    if (sliceCount > ShownFrame::kMaxRecords || unsigned(vb->used) > ShownFrame::kMaxVertices) {
        renderer.shownFrame.drawnWithoutCopy();
        return;
    }
    ShownFrame::Frame frame;
    frame.slices = slices.items;
    frame.count = sliceCount;
    frame.vertexBytes = size_t(vb->used) * size_t(vb->stride);
    frame.indexBytes = size_t(ib->used) * size_t(ib->stride);
    frame.buffers = sharedBuffersOf(renderer);
    frame.state = {ImageData::pixelChanges.load(std::memory_order_relaxed), renderer.screenChanges};
    ShownFrame& shown = renderer.shownFrame;
    if (shown.firstPass() && shown.matches(frame) && renderer.keepsPresentedFrame()) {
        // The window still shows exactly this: nothing to draw, nothing to present.
        shown.skipped();
        sliceCount = 0;
        return;
    }
    shown.drawn(frame);
}

VertexBufferSlice* Graphics::reserveSlice(unsigned vertices, unsigned indices)
{
    quadRun.records = QuadRun::kNone;
    if (sliceCount >= unsigned(slices.count))
        slices.resize(int(sliceCount) + kPoolGrowth);
    VertexBufferSlice& slice = slices[int(sliceCount)];
    slice = VertexBufferSlice();
    Renderer* renderer = Renderer::instance;
    VertexBuffer* vb = renderer ? renderer->vertexBuffer.get() : nullptr;
    IndexBuffer* ib = renderer ? renderer->indexBuffer.get() : nullptr;
    // An unlocked buffer (a failed lock) takes nothing either.
    if (!vb || !vb->getData() || unsigned(vb->used) + vertices > unsigned(vb->capacity) ||
        (indices > 0 && (!ib || !ib->getData() || unsigned(ib->used) + indices >= unsigned(ib->capacity))))
        return &slice;
    slice.firstVertex = unsigned(vb->used);
    slice.vertexCount = vertices;
    slice.vertexBuffer = vb;
    vb->used += int(vertices);
    if (indices > 0) {
        slice.firstIndex = unsigned(ib->used);
        slice.indexCount = indices;
        slice.indexBuffer = ib;
        ib->used += int(indices);
    }
    ++sliceCount;
    return &slice;
}

void Graphics::emitPolygon(PolygonF& polygon, ImageFrame* frame, bool alphaBlend)
{
    const int n = polygon.points.count;
    if (n < 3)
        return;
    VertexBufferSlice* slice = reserveSlice(unsigned(n), unsigned(3 * n - 6));
    if (!slice->vertexBuffer)
        return;
    slice->texture = frame ? frame->imageData.get() : nullptr;
    slice->blendMode = blendMode;
    slice->alphaBlend = alphaBlend;
    slice->kind = VertexBufferSlice::Triangles;
    slice->primitive = 0;
    writeFan(*slice, polygon.points.items, n, slice->firstVertex, slice->firstIndex);
}

void Graphics::writeFan(VertexBufferSlice& slice, const PolygonPointF* points, int n, unsigned firstVertex,
                        unsigned firstIndex)
{
    Renderer* renderer = Renderer::instance;
    ShownFrame& shown = renderer->shownFrame;
    auto* out = static_cast<float*>(slice.vertexBuffer->getData()) + size_t(firstVertex) * 7;
    for (int i = 0; i < n; ++i) {
        const PolygonPointF& p = points[i];
        // Texel centres fall on pixel centres.
        writeVertex(out, shown, p.x - 0.5f, p.y - 0.5f, p.color, p.u, p.v);
        out += 7;
    }
    renderer->onSliceWritten(&slice, currentTarget());
    if (renderer->isDeviceLost())
        return;
    auto* index = static_cast<uint16_t*>(slice.indexBuffer->getData()) + firstIndex;
    const auto first = uint16_t(firstVertex);
    for (int k = 0; k <= n - 3; ++k) {
        const uint16_t triangle[3] = {first, uint16_t(first + k + 1), uint16_t(first + k + 2)};
        if (shown.comparingWrites()) [[unlikely]]
            shown.writtenOver(index, triangle, sizeof triangle);
        std::memcpy(index, triangle, sizeof triangle);
        index += 3;
    }
}

int Graphics::clipRelation(PolygonF& polygon)
{
    if (clipStack.empty())
        return NoClip;
    return polygon.relationTo(clipStack.back());
}

void Graphics::emitClipped(PolygonF& polygon, int relation, ImageFrame* frame, bool alphaBlend, int mask)
{
    switch (relation) {
    case NoClip:
    case Inside:
        emitPolygon(polygon, frame, alphaBlend);
        break;
    case Overlapping: {
        PolygonF result;
        clipStack.back().intersect(polygon, result, mask);
        emitPolygon(result, frame, alphaBlend);
        break;
    }
    case ClipInside: {
        PolygonF clip(clipStack.back());
        clip.interpolateAttributes(polygon, mask);
        emitPolygon(clip, frame, alphaBlend);
        break;
    }
    default: break;
    }
}

inline Graphics::TextureMapping Graphics::textureMapping(const GraphicsSettings& s)
{
    TextureMapping t;
    const ImageFrame* frame = s.frame;
    const ImageData* data = frame->imageData.get();
    const float us = data ? data->uScale : 1.0f, vs = data ? data->vScale : 1.0f;
    t.u0 = frame->u * us;
    t.v0 = frame->v * vs;
    t.du = frame->du * us;
    t.dv = frame->dv * vs;
    t.flipH = (s.flipFlags & FlipHorizontal) != 0;
    t.flipV = (s.flipFlags & FlipVertical) != 0;
    // Within 0.001 of the whole texture: four tests, made side by side.
    const float offsets[4] = {t.u0, t.v0, t.du - 1.0f, t.dv - 1.0f};
    int whole = 0;
    for (const float offset : offsets)
        whole += std::fabs(offset) <= 0.001f ? 1 : 0;
    t.needed = t.flipH || t.flipV || whole != 4;
    return t;
}

[[gnu::always_inline]] inline bool Graphics::imageBlends(const GraphicsSettings& s)
{
    const ImageData* data = s.frame->imageData.get();
    if (s.blendMode == 0 || s.blendMode == 3)
        return (data && data->useAlpha) || s.alpha < 255;
    if (s.blendMode == 4)
        return s.alpha < 255;
    if (s.blendMode == Renderer::kBlendSilhouette)
        return true;
    return s.useAlphaChannel || s.alpha < 255;
}

void Graphics::lookAtQuadBuffers(Renderer* renderer, VertexBuffer* vertices, IndexBuffer* indices)
{
    quadRun.records = QuadRun::kNone;
    quadBuffers.renderer = renderer;
    quadBuffers.vertexBuffer = vertices;
    quadBuffers.indexBuffer = indices;
    quadBuffers.generation = sharedBufferGeneration;
    // Exactly these kinds, not something derived from them that may answer otherwise.
    quadBuffers.directBuffers = vertices && typeid(*vertices) == typeid(VertexBufferD3D) && indices &&
                                typeid(*indices) == typeid(IndexBufferD3D);
    quadBuffers.directRenderer =
        renderer && typeid(*renderer) == typeid(RendererD3D) ? static_cast<RendererD3D*>(renderer) : nullptr;
}

[[gnu::always_inline]] inline bool Graphics::findQuadTarget(QuadTarget& out)
{
    Renderer* renderer = Renderer::instance;
    if (!renderer)
        return false;
    VertexBuffer* vb = renderer->vertexBuffer.get();
    IndexBuffer* ib = renderer->indexBuffer.get();
    if (renderer != quadBuffers.renderer || vb != quadBuffers.vertexBuffer || ib != quadBuffers.indexBuffer ||
        quadBuffers.generation != sharedBufferGeneration) [[unlikely]] {
        if (!vb || !ib)
            return false;
        lookAtQuadBuffers(renderer, vb, ib);
    }
    out.vertexBuffer = vb;
    out.indexBuffer = ib;
    // (The looked-at buffers are never null.)
    if (quadBuffers.directBuffers) [[likely]] {
        out.vertices = static_cast<float*>(static_cast<VertexBufferD3D*>(vb)->data);
        out.indices = static_cast<uint16_t*>(static_cast<IndexBufferD3D*>(ib)->data);
    } else {
        out.vertices = static_cast<float*>(vb->getData());
        out.indices = static_cast<uint16_t*>(ib->getData());
    }
    if (!out.vertices || !out.indices)
        return false;
    // Whatever does not fit is left to the general path, which refuses it the same way.
    return unsigned(vb->used) + 4 <= unsigned(vb->capacity) && unsigned(ib->used) + 6 < unsigned(ib->capacity);
}

[[gnu::always_inline]] inline const Graphics::TextureMapping& Graphics::quadTextureMapping(const GraphicsSettings& s)
{
    const ImageFrame* frame = s.frame;
    const ImageData* data = frame->imageData.get();
    // Compared bit for bit: equal bits give the same mapping.
    const uint64_t key[3] = {pairBitsAt(&frame->u), pairBitsAt(&frame->du),
                             data ? pairBitsAt(&data->uScale) : floatPairBits(1.0f, 1.0f)};
    if (((key[0] ^ mappingMemo.key[0]) | (key[1] ^ mappingMemo.key[1]) | (key[2] ^ mappingMemo.key[2])) != 0 ||
        s.flipFlags != mappingMemo.flips) [[unlikely]] {
        std::copy_n(key, 3, mappingMemo.key);
        mappingMemo.flips = s.flipFlags;
        mappingMemo.mapping = textureMapping(s);
    }
    return mappingMemo.mapping;
}


[[gnu::always_inline]] inline bool Graphics::drawQuad(const GraphicsSettings& s, PointF at, bool own)
{
    QuadTarget out;
    if (!findQuadTarget(out))
        return false;
    // The steps of the general path on four points: place, cull, map the
    // texture, modulate, written straight into the buffers.
    const AnchorPoint& anchor = s.anchor;
    const bool anchored = std::fabs(anchor.point.x) > 0.001f || std::fabs(anchor.point.y) > 0.001f;
    // A placement that only moves, and whose matrix waits to be rebuilt (each
    // copyFrom leaves it so): its translation is taken straight from the
    // placement's own formula with the linear part at the identity (the same
    // floats as the matrix), leaving the matrix to be built when someone asks.
    // The usual bits (zeros, ones) are told by one test; others (a negative zero)
    // by the float comparisons.
    // (Settings handed over count as just copied: their matrix waits.)
    const uint64_t scales = pairBitsAt(&s.scaleX) ^ 0x3F8000003F800000ull;
    const bool plainBits = (scales | floatBits(s.rotation) | pairBitsAt(&s.skewX)) == 0;
    const bool onlyMoved =
        (!own || transformDirty) && (plainBits || (s.rotation == 0.0f && s.skewX == 0.0f && s.skewY == 0.0f &&
                                                   s.scaleX == 1.0f && s.scaleY == 1.0f));
    PolygonF* shape = s.shape;
    if (!own && (!onlyMoved || transformStack.count > 0 || !shape->testRectangle()))
        return false; // placed through this context's own matrix: taken over first
    float tx = 0.0f, ty = 0.0f;
    if (onlyMoved) {
        if (std::fabs(at.x) > 0.001f || std::fabs(at.y) > 0.001f) {
            const float px = s.pivot.point.x - anchor.point.x, py = s.pivot.point.y - anchor.point.y;
            tx = px + at.x - (1.0f * px + 0.0f * py);
            ty = py + at.y - (0.0f * px + 1.0f * py);
        }
    } else {
        // The general path's matrix, built the same way (so the same floats come
        // out) without its virtual lookups: this context's owner is `position`.
        updateTransformAt(position.x, position.y);
        if (transformNeeded) {
            tx = transform.c;
            ty = transform.f;
        }
    }
    const PolygonPointF* from = shape->points.items;
    if (own && (transformStack.count > 0 || !(onlyMoved || !transformNeeded || transform.isTranslation()) ||
                !shape->testRectangle()))
        return drawPlacedQuad(out, onlyMoved, anchored);
    // A moved rectangle, the common sprite: the general matrix would be the
    // identity times the placement times the anchor's shift, whose sums give
    // exactly these two offsets (every other entry is 1 or 0). Adding one offset
    // to all corners keeps their order, so the first and third corner are the
    // bounds and the winding stays; the second and fourth corner share their
    // coordinates (a zero's sign aside, which the half-pixel shift removes).
    const float dx = anchored ? tx - anchor.point.x : tx, dy = anchored ? ty - anchor.point.y : ty;
    const float x0 = from[0].x + dx, y0 = from[0].y + dy, x1 = from[2].x + dx, y1 = from[2].y + dy;
    if (!targetRect.intersects(x0, y0, x1 - x0, y1 - y0))
        return true;
    writeQuad(s, out, from, RectangleCorners{x0, y0, x1, y1});
    return true;
}

bool Graphics::drawPlacedQuad(const QuadTarget& out, bool onlyMoved, bool anchored)
{
    const PolygonPointF* from = shape->points.items;
    PolygonPointF q[4] = {from[0], from[1], from[2], from[3]};
    const bool stacked = transformStack.count > 0;
    if (onlyMoved)
        updateTransformAt(position.x, position.y);
    if (stacked || transformNeeded || anchored) {
        Matrix3x3 m;
        if (stacked)
            m = transformStack.back();
        if (transformNeeded)
            m *= transform;
        if (anchored)
            m *= Matrix3x3(1, 0, -anchor.point.x, 0, 1, -anchor.point.y, 0, 0, 1);
        if (m.isTranslation() && shape->testRectangle()) {
            // A moved axis-aligned rectangle keeps its winding exactly (coordinates
            // that were equal stay equal, ordered ones stay ordered): no convexity test.
            for (PolygonPointF& p : q) {
                const PointF mapped = m.map(p.x, p.y);
                p.x = mapped.x;
                p.y = mapped.y;
            }
        } else {
            PolygonF::transformPoints(q, 4, m, shape->updateConvexity());
        }
    }
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    float xs[4], ys[4];
    for (int i = 0; i < 4; ++i) {
        xs[i] = q[i].x;
        ys[i] = q[i].y;
        minX = std::min(minX, q[i].x);
        minY = std::min(minY, q[i].y);
        maxX = std::max(maxX, q[i].x);
        maxY = std::max(maxY, q[i].y);
    }
    if (!targetRect.intersects(minX, minY, maxX - minX, maxY - minY))
        return true;
    writeQuad(*this, out, q, ListedCorners{xs, ys});
    return true;
}

template <class Corners>
[[gnu::always_inline]] inline void Graphics::writeQuad(const GraphicsSettings& s, const QuadTarget& out,
                                                       const PolygonPointF* points, const Corners& corners)
{
    VertexBuffer* vb = out.vertexBuffer;
    IndexBuffer* ib = out.indexBuffer;
    ImageData* texture = s.frame->imageData.get();
    const int32_t blendMode = s.blendMode;
    const bool blend = imageBlends(s);
    const unsigned firstVertex = unsigned(vb->used), firstIndex = unsigned(ib->used);
    const TextureMapping& t = quadTextureMapping(s);
    const uint32_t tint = argb(s.colour, s.alpha);
    const bool modulate = PolygonF::modulates(tint);
    float* v = out.vertices + size_t(firstVertex) * 7;
    uint16_t* x = out.indices + firstIndex;
    // While the frame may still be the one the screen shows, the bytes written
    // over are kept to compare (a moving picture's first quad ends that).
    ShownFrame& shown = quadBuffers.renderer->shownFrame;
    const bool compare = shown.comparingWrites();
    unsigned char before[4 * 28 + 12];
    if (compare) [[unlikely]] {
        std::memcpy(before, v, 4 * 28);
        std::memcpy(before + 4 * 28, x, 12);
    }
    // Texel centres fall on pixel centres.
    constexpr float d = -0.5f;
    if (!t.needed && !modulate) {
        // The points' own colours and texture coordinates, as they are.
        putVertex(v, corners.x(0) + d, corners.y(0) + d, points[0].color, points[0].u, points[0].v);
        putVertex(v + 7, corners.x(1) + d, corners.y(1) + d, points[1].color, points[1].u, points[1].v);
        putVertex(v + 14, corners.x(2) + d, corners.y(2) + d, points[2].color, points[2].u, points[2].v);
        putVertex(v + 21, corners.x(3) + d, corners.y(3) + d, points[3].color, points[3].u, points[3].v);
    } else {
        for (int i = 0; i < 4; ++i) {
            const PolygonPointF& p = points[i];
            float pu = p.u, pv = p.v;
            if (t.needed) {
                // PolygonF::mapTexturePoint's steps.
                if (t.flipH)
                    pu = 1 - pu;
                if (t.flipV)
                    pv = 1 - pv;
                pu = t.u0 + t.du * pu;
                pv = t.v0 + t.dv * pv;
            }
            putVertex(v + 7 * i, corners.x(i) + d, corners.y(i) + d,
                      modulate ? PolygonF::modulated(p.color, tint) : p.color, pu, pv);
        }
    }
    // The record comes after the vertices, when little else is still needed: the
    // vertices lie past the buffer's used part until it takes them.
    // The previous record takes the quad when one draw call could take both. The
    // last record is the run's own while the count of records is the run's (any
    // other record, a new pass's too, comes from reserveSlice, which ends the run)
    // and the buffers are the same objects (looking at others ends it): a quad list
    // in these buffers whose states and end the run knows.
    VertexBufferSlice* slice;
    if (quadRun.records == sliceCount && quadRun.vertexEnd == firstVertex && quadRun.indexEnd == firstIndex &&
        quadRun.texture == texture && quadRun.blendMode == blendMode && quadRun.blend == blend) {
        slice = &slices[int(sliceCount - 1)];
        slice->vertexCount += 4;
        slice->indexCount += 6;
        vb->used += 4;
        ib->used += 6;
    } else {
        slice = reserveSlice(4, 6);
        slice->texture = texture;
        slice->blendMode = blendMode;
        slice->alphaBlend = blend;
        slice->kind = VertexBufferSlice::Triangles;
        slice->primitive = 0;
        quadRun.records = sliceCount;
        quadRun.texture = texture;
        quadRun.blendMode = blendMode;
        quadRun.blend = blend;
    }
    quadRun.vertexEnd = firstVertex + 4;
    quadRun.indexEnd = firstIndex + 6;
    bool lost;
    if (RendererD3D* direct = quadBuffers.directRenderer) {
        lost = direct->deviceLost;
    } else {
        Renderer* renderer = quadBuffers.renderer;
        renderer->onSliceWritten(slice, currentTarget());
        lost = renderer->isDeviceLost();
    }
    if (lost) [[unlikely]] {
        if (compare)
            shown.writtenOver(before, v, 4 * 28);
        return;
    }
    // first, first+1, first+2, first, first+2, first+3 as 16-bit words in two
    // stores (the quad fit, so first + 3 < 65536 and no word carries).
    static_assert(std::endian::native == std::endian::little);
    const uint64_t first = firstVertex;
    const uint64_t head = first * 0x0001000100010001ull + 0x0000000200010000ull;
    const auto tail = uint32_t(first * 0x00010001u + 0x00030002u);
    std::memcpy(x, &head, 8);
    std::memcpy(x + 4, &tail, 4);
    if (compare) [[unlikely]] {
        shown.writtenOver(before, v, 4 * 28);
        shown.writtenOver(before + 4 * 28, x, 12);
    }
}

void Graphics::drawImage()
{
    if (solidFill) {
        fillShape();
        return;
    }
    if (alpha <= 0 || !shape || !frame)
        return;
    if (clipStack.empty() && shape->points.count == 4 && drawQuad(*this, position, true))
        return;
    getTransformedShape(scratch);
    scratch.updateBounds();
    const RectF& b = scratch.bounds;
    if (!targetRect.intersects(b.x, b.y, b.width, b.height))
        return;
    const int relation = clipRelation(scratch);
    if (relation == Disjoint)
        return;
    const TextureMapping t = textureMapping(*this);
    if (t.needed)
        scratch.mapTextureCoordinates(t.flipV, t.u0, t.v0, t.du, t.dv, t.flipH);
    scratch.modulateColor(argb(colour, alpha));
    emitClipped(scratch, relation, frame, imageBlends(*this), kMaskTextured);
}

void Graphics::drawImageOf(const GraphicsSettings& settings, float ownerX, float ownerY)
{
    if (!settings.solidFill) {
        if (settings.alpha <= 0 || !settings.shape || !settings.frame)
            return;
        if (clipStack.empty() && settings.shape->points.count == 4 && drawQuad(settings, PointF(ownerX, ownerY), false))
            return;
    }
    copyFromAt(settings, ownerX, ownerY);
    drawImage();
}

void Graphics::drawImageOffset(float dx, float dy)
{
    transformDirty = true;
    position.x += dx;
    position.y += dy;
    drawImage();
    transformDirty = true;
    position.x -= dx;
    position.y -= dy;
}

void Graphics::fillRect(float x, float y, float width, float height)
{
    scratch = PolygonF(rectOf(x, y, width, height));
    Matrix3x3 m;
    if (applyTransform(m))
        scratch.transform(m);
    const int relation = clipRelation(scratch);
    if (relation == Disjoint)
        return;
    for (PolygonPointF& p : scratch.points)
        p.color = argb(colour, alpha);
    emitClipped(scratch, relation, nullptr, true, kMaskColours);
}

void Graphics::fillShape()
{
    if (!getTransformedShape(scratch) || scratch.points.count < 3)
        return;
    const int relation = clipRelation(scratch);
    if (relation == Disjoint)
        return;
    scratch.modulateColor(argb(colour, alpha));
    emitClipped(scratch, relation, nullptr, true, kMaskColours);
}

void Graphics::drawPolygonOutline()
{
    if (!shape || shape->points.count < 3)
        return;
    getTransformedShape(scratch);
    const int n = scratch.points.count;
    if (n < 3)
        return;
    const unsigned vertices = unsigned(scratch.isClosed ? n + 1 : n);
    VertexBufferSlice* slice = reserveSlice(vertices, 0);
    if (!slice->vertexBuffer)
        return;
    slice->texture = nullptr;
    slice->blendMode = blendMode;
    slice->kind = VertexBufferSlice::Lines;
    slice->primitive = 1;
    slice->alphaBlend = true;
    auto* out = static_cast<float*>(slice->vertexBuffer->getData()) + size_t(slice->firstVertex) * 7;
    const uint32_t c = argb(colour, alpha);
    ShownFrame& shown = Renderer::instance->shownFrame;
    for (unsigned i = 0; i < vertices; ++i) {
        const PolygonPointF& p = scratch.points[int(i % unsigned(n))];
        writeVertex(out, shown, p.x, p.y, c, p.u, p.v);
        out += 7;
    }
}

void Graphics::clear()
{
    VertexBufferSlice* slice = reserveSlice(0, 0);
    slice->kind = VertexBufferSlice::Clear;
    slice->clearColour = argb(colour, alpha);
}

void Graphics::pushClip(const PolygonF& polygon)
{
    PolygonF copy(polygon);
    if (transformStack.count > 0)
        copy.transform(transformStack.back());
    if (clipStack.empty() || copy.relationTo(clipStack.back()) == Inside) {
        clipStack.pushBack(std::move(copy));
        return;
    }
    PolygonF both;
    clipStack.back().intersect(copy, both, 0);
    clipStack.pushBack(std::move(both));
}

void Graphics::popClip()
{
    if (clipStack.count > 0)
        clipStack.erase(clipStack.count - 1, clipStack.count);
}

void Graphics::pushTransform(const Matrix3x3& matrix)
{
    if (transformStack.empty())
        transformStack.pushBack(matrix);
    else
        transformStack.pushBack(transformStack.back() * matrix);
}

void Graphics::popTransform()
{
    if (transformStack.count > 0)
        transformStack.erase(transformStack.count - 1, transformStack.count);
}

void Graphics::flush()
{
    Renderer* renderer = Renderer::instance;
    for (unsigned i = 0; i < sliceCount;) {
        VertexBufferSlice merged = slices[int(i)];
        unsigned j = i + 1;
        for (; j < sliceCount && mergeable(merged, slices[int(j)]); ++j) {
            merged.vertexCount += slices[int(j)].vertexCount;
            merged.indexCount += slices[int(j)].indexCount;
        }
        renderer->drawSlice(merged);
        ++lastDrawCalls;
        i = j;
    }
}

// ---- pixel copies between frames ----

namespace {

// Clamps a block of width x height at (sx, sy) in `a` and (tx, ty) in `b` to both pictures.
bool clampBlock(const ImageData& a, int sx, int sy, const ImageData& b, int tx, int ty, int& width, int& height)
{
    if (sx < 0 || sy < 0 || tx < 0 || ty < 0)
        return false;
    width = std::min({width, a.width - sx, b.width - tx});
    height = std::min({height, a.height - sy, b.height - ty});
    return width > 0 && height > 0;
}

template <class Copy>
void forFramePixels(ImageFrame* source, int rowOffset, int width, int height, ImageFrame* target, Copy copy)
{
    if (!source || !target || !source->imageData || !target->imageData)
        return;
    ImageData& from = *source->imageData;
    ImageData& to = *target->imageData;
    const int sx = source->x, sy = source->y + rowOffset, tx = target->x, ty = target->y;
    if (!clampBlock(from, sx, sy, to, tx, ty, width, height))
        return;
    if (!from.beginAccess(true))
        return;
    if (!to.beginAccess(false)) {
        from.endAccess();
        return;
    }
    auto* fromBits = static_cast<unsigned char*>(from.getBits());
    auto* toBits = static_cast<unsigned char*>(to.getBits());
    if (fromBits && toBits) {
        for (int row = 0; row < height; ++row) {
            const auto* s = reinterpret_cast<const uint32_t*>(fromBits + size_t(sy + row) * size_t(from.pitch)) + sx;
            auto* t = reinterpret_cast<uint32_t*>(toBits + size_t(ty + row) * size_t(to.pitch)) + tx;
            copy(s, t, width);
        }
    }
    to.endAccess();
    from.endAccess();
}

} // namespace

void maskFrameAlpha(ImageFrame* source, int sourceRowOffset, int width, int height, ImageFrame* target)
{
    forFramePixels(source, sourceRowOffset, width, height, target, [](const uint32_t* s, uint32_t* t, int n) {
        for (int i = 0; i < n; ++i)
            if ((s[i] >> 24) < (t[i] >> 24))
                t[i] = (t[i] & 0x00FFFFFFu) | (s[i] & 0xFF000000u);
    });
}

void copyFramePixels(ImageFrame* source, int width, int height, ImageFrame* target)
{
    forFramePixels(source, 0, width, height, target,
                   [](const uint32_t* s, uint32_t* t, int n) { std::copy_n(s, n, t); });
}

// ---- Image's drawing context (declared with the image) ----

Graphics* Image::createGraphics() const
{
    ImageFrame* first = getFirstFrame();
    if (first && first->imageData) {
        if (auto* rt = static_cast<iRenderTarget*>(first->imageData->queryInterface(&types::iRenderTarget)))
            return rt->createGraphics();
    }
    return new Graphics(nullptr);
}

} // namespace QZ2
