// The drawing context against the recording device: records, merging, nested
// passes, culling, clipping and the alpha-blend rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "framework/render/Image.h"
#include "framework/render/VertexBuffer.h"
#include "tests/support/DebugCapture.h"
#include "tests/framework/render/RenderTestSupport.h"

using namespace QZ2;
using kv::test::RenderServices;

namespace {

// A texture with a frame over the whole of it. The data pointer is kept as well, because tests
// change its flags or compare it with a record's texture.
struct Sprite {
    SmartPtr<ImageData> data;
    SmartPtr<ImageFrame> frame;
};

Sprite makeSprite(Renderer& renderer, int w, int h)
{
    Sprite s;
    s.data = renderer.createTexture(w, h);
    s.frame = new ImageFrame(s.data.get());
    return s;
}

// Draws a sprite at a position with the context's present colour, alpha and blend mode. The
// position is a plain field, so the matrix has to be marked dirty by hand, or the draw could use
// the place of the one before. The frame and position stay set afterwards.
void draw(Graphics& g, const Sprite& s, float x, float y)
{
    g.setImageFrame(s.frame);
    g.position = PointF(x, y);
    g.transformDirty = true;
    g.drawImage();
}

// Points at the first vertex of the shared buffer, not of a record, so a test that wants one
// record adds its firstVertex. The pointer is for the current buffer and has to be fetched again
// after a device reset.
const kv::gpu::Vertex* vertices(Renderer& r)
{
    return static_cast<const kv::gpu::Vertex*>(r.vertexBuffer->getData());
}

int count(const std::vector<std::string>& log, const std::string& prefix)
{
    // Searching backwards from position 0 can match just the start of the line, so "drawPrimitive"
    // does not count "drawIndexedPrimitive" lines.
    return int(std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// Shared buffers of another kind than the device's own, in memory of their own.
template <class Base, class Element>
struct PlainBuffer : Base {
    // The storage gets its full size here and is not resized later, so pointers from getData stay
    // valid for the buffer's life.
    explicit PlainBuffer(int elements) : storage(size_t(elements))
    {
        this->capacity = elements;
        this->sizeInBytes = int(storage.size() * sizeof(Element));
    }
    // The memory is there at all times, so locking has nothing to do and succeeds.
    bool lock(bool) override { return true; }
    bool unlock() override { return true; }
    void* getData() override { return storage.data(); }
    std::vector<Element> storage;
};
using PlainVertices = PlainBuffer<VertexBuffer, kv::gpu::Vertex>;
using PlainIndices = PlainBuffer<IndexBuffer, uint16_t>;

// Plain buffers in the renderer's place (either or both) while this lives; the
// pass's records are dropped with it, as they may name buffers the device cannot draw.
struct PlainBuffersInPlace {
    // The device's own buffers are remembered in the initialiser list, before the body replaces
    // them in the renderer.
    PlainBuffersInPlace(Renderer& renderer, Graphics& graphics, bool forVertices, bool forIndices)
        : r(renderer), g(graphics), ownVertices(renderer.vertexBuffer), ownIndices(renderer.indexBuffer)
    {
        if (forVertices)
            r.vertexBuffer = vertices.get();
        if (forIndices)
            r.indexBuffer = indices.get();
    }
    // Puts the device's buffers back before the plain ones are destroyed with the members.
    // Emptying the record list keeps a later end() from drawing records that name buffers which
    // are gone, so this object has to go before the pass ends.
    ~PlainBuffersInPlace()
    {
        r.vertexBuffer = ownVertices;
        r.indexBuffer = ownIndices;
        g.sliceCount = 0;
    }
    // A copy would restore the buffers a second time, when its own life ends.
    PlainBuffersInPlace(const PlainBuffersInPlace&) = delete;
    PlainBuffersInPlace& operator=(const PlainBuffersInPlace&) = delete;

    Renderer& r;
    Graphics& g;
    // These references keep the device's buffers alive while the renderer points elsewhere.
    const SmartPtr<VertexBuffer> ownVertices;
    const SmartPtr<IndexBuffer> ownIndices;
    // Room for 64 elements is plenty: the tests using these write two quads, that is 8 vertices
    // and 12 indices.
    SmartPtr<PlainVertices> vertices{new PlainVertices(64)};
    SmartPtr<PlainIndices> indices{new PlainIndices(64)};
};

} // namespace

TEST(Graphics, SpritesSharingTextureAndStatesGoOutInOneDrawCall)
{
    RenderServices services(true);
    Graphics& g = *services.renderer->screenGraphics;
    const Sprite a = makeSprite(*services.renderer, 16, 16);
    const Sprite b = makeSprite(*services.renderer, 16, 16);
    services.device->log.clear();
    g.begin();
    draw(g, a, 0, 0);
    draw(g, a, 20, 0);
    draw(g, b, 40, 0);
    // The texture is that of the first two quads, but b was drawn in between. Joining this quad to
    // the first record would change the drawing order, so it gets a third.
    draw(g, a, 60, 0);
    EXPECT_EQ(g.sliceCount, 3u); // the second quad extends the first record
    EXPECT_TRUE(g.end());
    EXPECT_EQ(g.lastDrawCalls, 3);
    const auto& log = services.device->log;
    // The joined record covers 8 vertices from vertex 0 and 4 triangles from index 0, which is two
    // quads in one call.
    EXPECT_NE(std::find(log.begin(), log.end(), "drawIndexedPrimitive 4 0 0 8 0 4"), log.end());
    EXPECT_EQ(count(log, "drawIndexedPrimitive"), 3);
    EXPECT_EQ(count(log, "beginScene"), 1);
}

// A quad extends the record of the quads before it only while that record is
// still the last one, in the same buffers (not others whose used parts end alike),
// with the same texture and states, and ends where the buffers' used parts end. Each case: a quad of `a`, something in
// between, a second quad of `a`; the records, and the second quad's record's start.
TEST(Graphics, AQuadExtendsOnlyTheRunOfQuadsJustBeforeIt)
{
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below can capture nothing and get what they
        // need as arguments.
        void (*between)(Graphics& g, Renderer& r, const Sprite& b);
        unsigned records;
        unsigned secondFirstVertex; // of the record the second quad is in
        bool otherBuffers = false;  // swapped for others whose used parts end alike
    };
    // A quad takes 4 vertices and 6 indices, and the second number follows from that. A filled
    // rectangle uses vertices 4 to 7, so the second quad starts at 8. A clear takes a record but
    // no vertices, so it starts at 4. A culled quad leaves no trace, and the run goes on from 0.
    // When just the used indices move, the vertices still adjoin at 4, yet the gap in the indices
    // forces a new record.
    const Case cases[] = {
        {"nothing", [](Graphics&, Renderer&, const Sprite&) {}, 1, 0},
        {"a filled rectangle", [](Graphics& g, Renderer&, const Sprite&) { g.fillRect(0, 0, 4, 4); }, 3, 8},
        {"a cleared target", [](Graphics& g, Renderer&, const Sprite&) { g.clear(); }, 3, 4},
        {"another texture", [](Graphics& g, Renderer&, const Sprite& b) { draw(g, b, 30, 0); }, 3, 8},
        {"a quad culled away", [](Graphics& g, Renderer&, const Sprite& b) { draw(g, b, -100, 0); }, 1, 0},
        {"another blend mode", [](Graphics& g, Renderer&, const Sprite&) { g.setBlendMode(1); }, 2, 4},
        {"vertices written by another", [](Graphics&, Renderer& r, const Sprite&) { r.vertexBuffer->used += 4; }, 2,
         8},
        {"indices written by another", [](Graphics&, Renderer& r, const Sprite&) { r.indexBuffer->used += 6; }, 2, 4},
        {"the pass ended and another began",
         [](Graphics& g, Renderer&, const Sprite&) {
             // Beginning again drops the earlier records and starts the buffers from zero, so the
             // second quad is the first of its pass.
             g.end();
             g.begin();
         },
         1, 0},
        {"other buffers", [](Graphics&, Renderer&, const Sprite&) {}, 2, 4, true},
    };
    for (const Case& c : cases) {
        // Fresh services for each case keep used counts and blend modes from leaking into the next
        // one.
        RenderServices services(true);
        Renderer& r = *services.renderer;
        Graphics& g = *r.screenGraphics;
        const Sprite a = makeSprite(r, 8, 8);
        const Sprite b = makeSprite(r, 8, 8);
        g.begin();
        draw(g, a, 0, 0);
        c.between(g, r, b);
        // Held in an optional so that the swap happens after the first quad and can be undone
        // before the pass ends.
        std::optional<PlainBuffersInPlace> plain;
        if (c.otherBuffers) {
            plain.emplace(r, g, true, true);
            // The same used counts as the device's buffers have after one quad, so nothing but the
            // buffer's identity can tell them apart.
            plain->vertices->used = 4;
            plain->indices->used = 6;
        }
        draw(g, a, 10, 0);
        // Must stop the test on failure, since the record count is used as an index in the next
        // line.
        ASSERT_EQ(g.sliceCount, c.records) << c.name;
        const VertexBufferSlice& last = g.slices[int(g.sliceCount - 1)];
        EXPECT_EQ(last.firstVertex, c.secondFirstVertex) << c.name;
        EXPECT_EQ(last.vertexBuffer, r.vertexBuffer.get()) << c.name;
        // The record has to end exactly where the used part ends, or the next quad could not join
        // it.
        EXPECT_EQ(last.firstVertex + last.vertexCount, unsigned(r.vertexBuffer->used)) << c.name;
        EXPECT_EQ(last.firstIndex + last.indexCount, unsigned(r.indexBuffer->used)) << c.name;
        EXPECT_EQ(last.texture, a.data.get()) << c.name;
        // Restores the device's buffers before end() draws. In the other cases the optional is
        // empty and this does nothing.
        plain.reset();
        g.end();
    }
}

TEST(Graphics, NestedPassKeepsTheEnclosingRangesApart)
{
    RenderServices services(true);
    Renderer& r = *services.renderer;
    Graphics& screen = *r.screenGraphics;
    const Sprite a = makeSprite(r, 16, 16);
    SmartPtr<Image> label = r.createRenderTargetImage(64, 64, true);
    SmartPtr<Graphics> nested = label->createGraphics();
    ASSERT_NE(nested->target, nullptr);
    // Creating the textures and the target has already been logged; what follows concerns the two
    // passes alone.
    services.device->log.clear();
    screen.begin();
    draw(screen, a, 0, 0);
    nested->begin();
    draw(*nested, a, 4, 4);
    // The nested pass goes out here, while the screen's records wait for the screen's own end().
    // The quad for the label is therefore drawn before the screen's first quad, although it was
    // requested later.
    EXPECT_TRUE(nested->end());
    draw(screen, a, 20, 0);
    EXPECT_TRUE(screen.end());
    // Same texture and states, but the nested pass's quad lies between them.
    EXPECT_EQ(screen.lastDrawCalls, 2);
    const auto& log = services.device->log;
    const std::vector<std::string> draws = [&] {
        std::vector<std::string> d;
        // Keeps target switches and indexed draws in their order and leaves out the state calls
        // between them.
        for (const auto& l : log)
            if (l.rfind("drawIndexedPrimitive", 0) == 0 || l.rfind("setRenderTarget", 0) == 0)
                d.push_back(l);
        return d;
    }();
    // Both passes write into the same buffers. The screen has vertices 0 to 3, the nested pass 4
    // to 7 and the screen again 8 to 11, with indices starting at 0, 6 and 12. Drawing the
    // screen's two quads as one range would include the label's quad.
    const std::vector<std::string> expected = {
        "setRenderTarget texture", "drawIndexedPrimitive 4 0 4 4 6 2", "setRenderTarget back",
        "drawIndexedPrimitive 4 0 0 4 0 2", "drawIndexedPrimitive 4 0 8 4 12 2"};
    EXPECT_EQ(draws, expected);
    EXPECT_EQ(count(log, "getRenderTargetData"), 1); // the texture target keeps its system copy
    EXPECT_TRUE(Graphics::passStack().empty());
}

// A render target the device refuses ends its pass without drawing into the
// target that was current before, and says so.
TEST(Graphics, RefusedRenderTargetDrawsNothing)
{
    RenderServices services(true);
    Renderer& r = *services.renderer;
    const Sprite a = makeSprite(r, 16, 16);
    SmartPtr<Image> label = r.createRenderTargetImage(64, 32, true);
    SmartPtr<Graphics> pass = label->createGraphics();
    // Without a target the pass would go to the screen, and there would be no switch to refuse.
    ASSERT_NE(pass->target, nullptr);
    services.device->log.clear();
    // Set after the image was created, so that creation succeeds and the switch at the end of the
    // pass is what fails.
    services.device->refuseTextureTargets = kv::gpu::Result::InvalidCall;
    kv::test::DebugCapture debug;
    pass->begin();
    draw(*pass, a, 4, 4);
    const bool drawn = pass->end();
    // The capture ends before the assertions, so their own output does not mix with the text being
    // checked.
    debug.end();
    services.device->refuseTextureTargets = kv::gpu::Result::Ok;
    EXPECT_FALSE(drawn);
    EXPECT_EQ(count(services.device->log, "drawIndexedPrimitive"), 0);
    EXPECT_EQ(count(services.device->log, "beginScene"), 0);
    // Width and height differ, so a message with the two exchanged would not match.
    EXPECT_TRUE(debug.said({"refused a render target of 64 x 32"})) << debug.text();
    EXPECT_TRUE(Graphics::passStack().empty());
}

TEST(Graphics, NothingDrawnWhenOutsideTheTargetOrWithoutRequests)
{
    RenderServices services(true, {}, 100, 100);
    Graphics& g = *services.renderer->screenGraphics;
    const Sprite a = makeSprite(*services.renderer, 16, 16);
    services.device->log.clear();
    g.begin();
    // Starts exactly at the right edge of the 100 pixel target, and the next sprite ends exactly
    // at the left edge (-16 + 16 = 0). Touching an edge counts as outside.
    draw(g, a, 100, 0);
    draw(g, a, -16, 50);
    EXPECT_EQ(services.renderer->vertexBuffer->used, 0);
    // end() returns false when the pass has nothing to draw, and then no scene is begun.
    EXPECT_FALSE(g.end());
    EXPECT_EQ(count(services.device->log, "beginScene"), 0);
    g.begin();
    // A sprite with alpha 0 is dropped even though it lies inside the target.
    g.setAlpha(0);
    draw(g, a, 0, 0);
    EXPECT_FALSE(g.end());
}

TEST(Graphics, DrawImageOffsetMovesOneDrawOnly)
{
    RenderServices services(true);
    Graphics& g = *services.renderer->screenGraphics;
    const Sprite a = makeSprite(*services.renderer, 8, 8);
    g.begin();
    draw(g, a, 5, 5);
    // Uses the frame and position left by the draw before it, moved by 10 for this one call.
    g.drawImageOffset(10, 0);
    const kv::gpu::Vertex* v = vertices(*services.renderer);
    EXPECT_FLOAT_EQ(v[0].x, 4.5f); // half a pixel up and left
    EXPECT_FLOAT_EQ(v[0].y, 4.5f);
    EXPECT_FLOAT_EQ(v[4].x, 14.5f);
    // Vertex 6 is the second quad's bottom-right corner: 5 + 10 + 8 - 0.5.
    EXPECT_FLOAT_EQ(v[6].x, 22.5f);
    // The offset has not been added to the context's position, so later draws start from (5, 5)
    // again.
    EXPECT_EQ(g.position, PointF(5, 5));
    g.end();
}

TEST(Graphics, ClipRelationsDecideWhatIsEmitted)
{
    RenderServices services(true);
    Graphics& g = *services.renderer->screenGraphics;
    const Sprite a = makeSprite(*services.renderer, 100, 100);
    g.begin();
    // The clip inside the sprite: exactly the clip, textured from the image.
    g.pushClip(PolygonF(RectF{10, 20, 30, 40}));
    draw(g, a, 0, 0);
    // A clip wholly inside the sprite gives one quad of the clip's size, not the sprite's.
    ASSERT_EQ(services.renderer->vertexBuffer->used, 4);
    const kv::gpu::Vertex* v = vertices(*services.renderer);
    EXPECT_FLOAT_EQ(v[0].x, 9.5f);
    EXPECT_FLOAT_EQ(v[0].y, 19.5f);
    // Texture coordinates follow the cut: 10 / 100 on the left and (20 + 40) / 100 at the bottom.
    EXPECT_NEAR(v[0].u, 0.1f, 1e-4);
    EXPECT_NEAR(v[2].v, 0.6f, 1e-4);
    // Disjoint: nothing.
    draw(g, a, 200, 200);
    EXPECT_EQ(services.renderer->vertexBuffer->used, 4);
    g.popClip();
    // Overlapping: the intersection.
    g.pushClip(PolygonF(RectF{50, 50, 100, 100}));
    draw(g, a, 0, 0);
    // The shared corner from (50, 50) to (100, 100) is again a quad, so vertices 4 to 7 are its
    // corners.
    ASSERT_EQ(services.renderer->vertexBuffer->used, 8);
    // The extremes are compared because the intersection may start at a different corner than the
    // sprite does.
    float minX = 1e9f, maxX = -1e9f, minU = 1e9f;
    for (int i = 4; i < 8; ++i) {
        minX = std::min(minX, v[i].x);
        maxX = std::max(maxX, v[i].x);
        minU = std::min(minU, v[i].u);
    }
    EXPECT_FLOAT_EQ(minX, 49.5f);
    EXPECT_FLOAT_EQ(maxX, 99.5f);
    EXPECT_NEAR(minU, 0.5f, 1e-3);
    // A nested clip that does not lie inside the first is cut to it.
    g.pushClip(PolygonF(RectF{0, 0, 60, 60}));
    EXPECT_EQ(g.clipStack.count, 2);
    // The bounds are cached in the polygon and have to be refreshed before reading.
    g.clipStack.back().updateBounds();
    // The first clip begins at 50 and the second ends at 60, which leaves 10.
    EXPECT_FLOAT_EQ(g.clipStack.back().bounds.width, 10.0f);
    g.popClip();
    g.popClip();
    EXPECT_TRUE(g.clipStack.empty());
    g.end();
}

TEST(Graphics, TransformStackMultipliesAndPlacesShapes)
{
    RenderServices services(true);
    Graphics& g = *services.renderer->screenGraphics;
    g.begin();
    // The matrix pushed last is applied first. The corner (1, 1) is doubled to (2, 2) and then
    // moved to (102, 52), half a pixel less when written. The other order would give x = 202.
    g.pushTransform(Matrix3x3(1, 0, 100, 0, 1, 50, 0, 0, 1));
    g.pushTransform(Matrix3x3(2, 0, 0, 0, 2, 0, 0, 0, 1));
    g.setColor(0x102030);
    g.setAlpha(128);
    g.fillRect(1, 1, 2, 2);
    const kv::gpu::Vertex* v = vertices(*services.renderer);
    EXPECT_FLOAT_EQ(v[0].x, 101.5f);
    // The bottom edge is at (1 + 2) * 2 + 50 = 56, less half a pixel.
    EXPECT_FLOAT_EQ(v[2].y, 55.5f);
    // The alpha 128 goes into the top byte as 0x80, above the colour.
    EXPECT_EQ(v[0].colour, 0x80102030u);
    g.popTransform();
    g.popTransform();
    EXPECT_TRUE(g.transformStack.empty());
    g.end();
}

TEST(Graphics, OutlineIsAClosedLineStripAtExactPositions)
{
    RenderServices services(true);
    Graphics& g = *services.renderer->screenGraphics;
    // Brings the context back to its starting colour, opaque white, which the clear further down
    // relies on.
    g.reset();
    g.setBounds(2, 3, 4, 5);
    g.begin();
    g.drawPolygonOutline();
    ASSERT_EQ(g.sliceCount, 1u);
    EXPECT_EQ(g.slices[0].kind, VertexBufferSlice::Lines);
    // Four sides need five vertices in a strip: the last repeats the first to close the outline.
    EXPECT_EQ(g.slices[0].vertexCount, 5u);
    const kv::gpu::Vertex* v = vertices(*services.renderer);
    // Lines are written without the half-pixel shift that filled polygons get: 2, not 1.5.
    EXPECT_FLOAT_EQ(v[0].x, 2.0f);
    EXPECT_FLOAT_EQ(v[4].x, 2.0f);
    EXPECT_FLOAT_EQ(v[2].y, 8.0f);
    g.clear();
    // A clear is a record like the others and keeps its place in the order, after the outline.
    EXPECT_EQ(g.slices[1].kind, VertexBufferSlice::Clear);
    EXPECT_TRUE(g.end());
    // Four line segments starting at vertex 0.
    EXPECT_EQ(count(services.device->log, "drawPrimitive 3 0 4"), 1);
    EXPECT_EQ(count(services.device->log, "clear FFFFFFFF"), 1);
}

TEST(Graphics, FullBuffersDropThePolygonSilently)
{
    RenderServices services(true);
    // Six vertices hold one quad but not two. The new size takes effect when the device is reset
    // and its buffers are made again.
    services.renderer->setVertexCount(6);
    ASSERT_EQ(services.renderer->resetDevice(), 0);
    Graphics& g = *services.renderer->screenGraphics;
    const Sprite a = makeSprite(*services.renderer, 8, 8);
    g.begin();
    draw(g, a, 0, 0);
    draw(g, a, 10, 0); // no room for four more vertices
    EXPECT_EQ(g.sliceCount, 1u);
    // A request for three vertices does not fit after the first four either. The caller gets a
    // record, not a null pointer, and recognises the failure by its missing vertex buffer.
    VertexBufferSlice* none = g.reserveSlice(3, 0);
    EXPECT_EQ(none->vertexBuffer, nullptr);
    // The quad that did fit is still drawn; a full buffer does not spoil the pass.
    EXPECT_TRUE(g.end());
}

// While the device is lost a polygon gets its record and vertices but no
// indices, the quick way (no clip) and the general way (under a clip) alike.
TEST(Graphics, ALostDeviceGetsVerticesButNoIndices)
{
    RenderServices services(true);
    Graphics& g = *services.renderer->screenGraphics;
    const Sprite a = makeSprite(*services.renderer, 8, 8);
    g.begin();
    auto* indices = static_cast<uint16_t*>(services.renderer->indexBuffer->getData());
    ASSERT_NE(indices, nullptr);
    // Marks the room for three quads, 18 indices, with a value no quad here would write, so
    // untouched indices can be recognised.
    std::fill_n(indices, 18, uint16_t(0xFFFF));
    draw(g, a, 0, 0);
    services.renderer->setDeviceLost();
    draw(g, a, 20, 0);
    // Far larger than the sprites, this clip cuts nothing off. It is there to send the quad along
    // the general path.
    PolygonF everything(RectF{-1000, -1000, 3000, 3000});
    g.pushClip(everything);
    draw(g, a, 40, 0);
    g.popClip();
    EXPECT_EQ(services.renderer->vertexBuffer->used, 12);
    // The index space of the two later quads is still reserved, so vertices and indices stay in
    // step even though nothing is written there.
    EXPECT_EQ(services.renderer->indexBuffer->used, 18);
    EXPECT_FLOAT_EQ(vertices(*services.renderer)[4].x, 19.5f);
    EXPECT_FLOAT_EQ(vertices(*services.renderer)[8].x, 39.5f);
    const std::vector<uint16_t> written(indices, indices + 18);
    // The first quad, drawn before the loss, has its two triangles; the remaining twelve indices
    // keep the mark.
    std::vector<uint16_t> expected{0, 1, 2, 0, 2, 3};
    expected.resize(18, 0xFFFF);
    EXPECT_EQ(written, expected);
    // Cleared by hand so that the pass can end as usual.
    services.renderer->deviceLost = false;
    g.end();
}

// After a reset the device's buffers are new objects: quads go into those.
TEST(Graphics, QuadsGoToTheNewBuffersAfterAReset)
{
    RenderServices services(true);
    Graphics& g = *services.renderer->screenGraphics;
    const Sprite a = makeSprite(*services.renderer, 8, 8);
    // The reset at the end of each round replaces the buffers, so the later rounds would fail if
    // the context held on to a buffer from the round before.
    for (int pass = 0; pass < 3; ++pass) {
        g.begin();
        draw(g, a, 4.0f * float(pass), 0);
        // The pass starts at the beginning of the new buffer: one quad, four vertices.
        EXPECT_EQ(services.renderer->vertexBuffer->used, 4) << pass;
        EXPECT_FLOAT_EQ(vertices(*services.renderer)[0].x, 4.0f * float(pass) - 0.5f) << pass;
        EXPECT_TRUE(g.end()) << pass;
        ASSERT_EQ(services.renderer->resetDevice(), 0);
    }
}

// The quick way reads the device's own buffers directly; when either buffer is of
// another kind, quads go through its getData into its memory just the same, and
// the previous record still takes the next quad.
TEST(Graphics, QuadsGoIntoSharedBuffersOfAnotherKind)
{
    struct Case {
        const char* name;
        bool plainVertices, plainIndices;
    };
    const Case cases[] = {{"vertices", true, false}, {"indices", false, true}, {"both", true, true}};
    for (const Case& c : cases) {
        RenderServices services(true);
        Renderer& r = *services.renderer;
        Graphics& g = *r.screenGraphics;
        const Sprite a = makeSprite(r, 8, 8);
        g.begin();
        {
            // The inner block makes this object go before g.end(), so the records naming plain
            // buffers are dropped and the device's buffers are back by then.
            PlainBuffersInPlace plain(r, g, c.plainVertices, c.plainIndices);
            draw(g, a, 0, 0);
            // The fraction shows that positions are not rounded on the way: 10.25 - 0.5 = 9.75.
            draw(g, a, 10.25f, 3);
            ASSERT_EQ(g.sliceCount, 1u) << c.name;
            EXPECT_EQ(g.slices[0].vertexCount, 8u) << c.name;
            EXPECT_EQ(g.slices[0].indexCount, 12u) << c.name;
            EXPECT_EQ(g.slices[0].vertexBuffer, r.vertexBuffer.get()) << c.name;
            EXPECT_EQ(g.slices[0].indexBuffer, r.indexBuffer.get()) << c.name;
            EXPECT_EQ(r.vertexBuffer->used, 8) << c.name;
            EXPECT_EQ(r.indexBuffer->used, 12) << c.name;
            const auto* v = static_cast<const kv::gpu::Vertex*>(r.vertexBuffer->getData());
            // Corners go round from the top left to top right, bottom right and bottom left, two
            // triangles sharing the diagonal from the first to the third.
            const float xs[8] = {-0.5f, 7.5f, 7.5f, -0.5f, 9.75f, 17.75f, 17.75f, 9.75f};
            const float ys[8] = {-0.5f, -0.5f, 7.5f, 7.5f, 2.5f, 2.5f, 10.5f, 10.5f};
            for (int i = 0; i < 8; ++i) {
                EXPECT_FLOAT_EQ(v[i].x, xs[i]) << c.name << " " << i;
                EXPECT_FLOAT_EQ(v[i].y, ys[i]) << c.name << " " << i;
            }
            const auto* index = static_cast<const uint16_t*>(r.indexBuffer->getData());
            // The second quad's indices are those of the first plus 4, as both are in one record
            // and count from the same base.
            const std::vector<uint16_t> written(index, index + 12);
            EXPECT_EQ(written, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7})) << c.name;
            // The other kind's memory, or the device's own, took what was written.
            EXPECT_EQ(plain.vertices->storage[4].x == 9.75f, c.plainVertices) << c.name;
            // Index 6 is the second quad's first, with value 4. When this buffer was not swapped
            // in, its storage still holds zeros.
            EXPECT_EQ(plain.indices->storage[6] == 4, c.plainIndices) << c.name;
        }
        g.end();
    }
}

TEST(Graphics, PoolGrowsByAHundredAndIsKept)
{
    RenderServices services(true);
    Graphics& g = *services.renderer->screenGraphics;
    EXPECT_EQ(g.slices.count, 20);
    g.begin();
    // The pool starts with 20 records, so the 21st clear is the one that makes it grow by 100.
    for (int i = 0; i < 21; ++i)
        g.clear();
    EXPECT_EQ(g.slices.count, 120);
    EXPECT_TRUE(g.end());
    // While recording, the clears take a record each. They are joined when the pass is drawn,
    // which is why the pool grows and yet one call goes out.
    EXPECT_EQ(g.lastDrawCalls, 1); // equal clears merge
    // The larger pool stays for later passes.
    EXPECT_EQ(g.slices.count, 120);
}

TEST(Graphics, AlphaBlendingFollowsTheBlendModeRule)
{
    RenderServices services(true);
    Graphics& g = *services.renderer->screenGraphics;
    const Sprite opaque = makeSprite(*services.renderer, 8, 8);
    // Without alpha in the texture, the result depends on the mode, the alpha and the alpha
    // channel flag alone.
    opaque.data->useAlpha = false;
    struct Case {
        int mode;
        int alpha;
        bool useAlphaChannel;
        bool expected;
    };
    // Modes 0, 3 and 4 do not blend at full alpha, even with the alpha channel in use. An alpha
    // below 255 turns blending on: mode 4 at 254 blends with the channel off. At full alpha, mode
    // 1 follows the channel flag, so its two cases differ in that alone.
    const Case cases[] = {{0, 255, true, false}, {0, 200, true, true},  {3, 255, true, false},
                          {4, 255, true, false}, {4, 254, false, true}, {1, 255, true, true},
                          {1, 255, false, false}, {5, 100, false, true}};
    for (const Case& c : cases) {
        g.begin();
        // All three settings are set anew, because the context keeps them from one pass to the
        // next.
        g.setBlendMode(c.mode);
        g.setAlpha(c.alpha);
        g.setUseAlphaChannel(c.useAlphaChannel);
        draw(g, opaque, 0, 0);
        ASSERT_EQ(g.sliceCount, 1u);
        EXPECT_EQ(g.slices[0].alphaBlend, c.expected) << c.mode << " " << c.alpha;
        EXPECT_EQ(g.slices[0].blendMode, c.mode);
        g.end();
    }
    g.reset();
}

TEST(Graphics, AlphaOutsideItsRangeCountsAsTheNearestEnd)
{
    RenderServices services(true);
    Graphics& g = *services.renderer->screenGraphics;
    const Sprite picture = makeSprite(*services.renderer, 8, 8);
    struct Case {
        int alpha;
        bool drawn;
        uint32_t vertexAlpha; // the top byte of every vertex colour
    };
    // Values above 255 act as 255 and negative ones as 0. Simply keeping the low byte would turn
    // 300 into 44 and -1 into 255.
    const Case cases[] = {{255, true, 0xFF}, {256, true, 0xFF}, {300, true, 0xFF},
                          {-1, false, 0},    {-20, false, 0},   {0, false, 0}};
    for (const Case& c : cases) {
        for (const bool fill : {false, true}) {
            g.reset();
            g.setColor(0x102030);
            g.setAlpha(c.alpha);
            g.begin();
            if (fill) {
                g.fillRect(0, 0, 8, 8);
            } else {
                draw(g, picture, 0, 0);
            }
            // A single record with vertices. An image with alpha 0 gives no record, so there are
            // no vertex colours to check for it.
            const bool drawn = g.sliceCount == 1 && g.slices[0].vertexCount > 0;
            // A fill is emitted even when it is clear; what counts is its colour.
            if (!fill) {
                EXPECT_EQ(drawn, c.drawn) << c.alpha;
            }
            if (drawn) {
                // Starts from the record's own first vertex, since vertices() points at the start
                // of the buffer.
                const kv::gpu::Vertex* v = vertices(*services.renderer) + g.slices[0].firstVertex;
                for (unsigned i = 0; i < g.slices[0].vertexCount; ++i)
                    EXPECT_EQ(v[i].colour >> 24, c.vertexAlpha) << c.alpha << (fill ? " fill" : " image");
            }
            g.end();
        }
    }
    g.reset();
}

TEST(Graphics, ImageWithoutRenderTargetDrawsToTheScreen)
{
    RenderServices services(true);
    // Neither an image without data nor one over an ordinary texture has a render target. Both
    // give a context with a null target, and its passes go to the screen.
    SmartPtr<Image> empty = new Image(nullptr, 1, 1);
    SmartPtr<Graphics> g = empty->createGraphics();
    EXPECT_EQ(g->target, nullptr);
    const Sprite a = makeSprite(*services.renderer, 8, 8);
    SmartPtr<Image> plain = new Image(a.data.get(), 1, 1);
    SmartPtr<Graphics> alsoScreen = plain->createGraphics();
    EXPECT_EQ(alsoScreen->target, nullptr);
    services.device->log.clear();
    g->begin();
    draw(*g, a, 0, 0);
    EXPECT_TRUE(g->end());
    EXPECT_EQ(count(services.device->log, "drawIndexedPrimitive"), 1);
    // The screen is the target here, so no switch to a texture may be logged.
    EXPECT_EQ(count(services.device->log, "setRenderTarget texture"), 0);
}

namespace {

// What one pass wrote: the vertex and index words and each record's draw state.
struct Written {
    std::vector<uint32_t> vertices; // as words: the colour's bits are no float
    std::vector<uint16_t> indices;
    std::vector<std::string> records;
    // Compares the three vectors element by element.
    bool operator==(const Written&) const = default;
};

// Copies what the pass in progress has put into the shared buffers. It has to run before end(),
// while the used counts and records still belong to that pass.
Written written(Renderer& r, const Graphics& g)
{
    Written w;
    const auto* v = static_cast<const uint32_t*>(r.vertexBuffer->getData());
    const auto* i = static_cast<const uint16_t*>(r.indexBuffer->getData());
    // A vertex is seven 32-bit words, so comparing words compares it bit for bit, without float
    // tolerance.
    w.vertices.assign(v, v + r.vertexBuffer->used * 7);
    w.indices.assign(i, i + r.indexBuffer->used);
    for (unsigned k = 0; k < g.sliceCount; ++k) {
        const VertexBufferSlice& s = g.slices[int(k)];
        // A record is written as text so that a mismatch can be read in the test output. Its
        // texture goes in as present or absent, not by identity.
        w.records.push_back(std::to_string(s.kind) + " " + std::to_string(s.firstVertex) + "+" +
                            std::to_string(s.vertexCount) + " " + std::to_string(s.firstIndex) + "+" +
                            std::to_string(s.indexCount) + " blend " + std::to_string(s.blendMode) + "/" +
                            std::to_string(s.alphaBlend) + (s.texture ? " textured" : ""));
    }
    return w;
}

// Settings a drawable hands over, made ready by one case of the table below.
struct HandedOver : GraphicsSettings {};

struct HandOverCase {
    const char* name;
    // Runs inside the pass, after the context is reset, so that pushed clips and transforms apply
    // to the draws that follow. It runs twice on the same settings, once per way of drawing, and
    // so must assign values rather than add to them.
    void (*prepare)(HandedOver& s, Graphics& g);
};

} // namespace

// A drawable's settings handed over draw exactly what copying them and drawing
// the image draws, on the direct path (moved rectangles) and on every way
// round it (turns, scales, fills, clips, pushed transforms).
TEST(Graphics, SettingsHandedOverDrawWhatCopiedSettingsDraw)
{
    RenderServices services(true);
    Graphics& g = *services.renderer->screenGraphics;
    const Sprite whole = makeSprite(*services.renderer, 32, 16);
    // A frame over part of the picture, so that texture coordinates do not start at 0 and wrong
    // ones would show.
    SmartPtr<ImageFrame> part = new ImageFrame(whole.data.get(), FrameRect{8, 4, 16, 8});
    const HandOverCase cases[] = {
        {"moved", [](HandedOver&, Graphics&) {}},
        {"anchored at the centre", [](HandedOver& s, Graphics&) { s.setAnchorPoint(16, 8); }},
        {"pivot apart from the anchor",
         [](HandedOver& s, Graphics&) {
             s.setAnchorPoint(3, 5);
             s.setPivotPoint(11.75f, -2.5f);
         }},
        {"flipped both ways", [](HandedOver& s, Graphics&) { s.flipFlags = 3; }},
        {"tinted and half seen",
         [](HandedOver& s, Graphics&) {
             s.setColor(0x336699);
             s.setAlpha(128);
         }},
        {"blend mode 4, opaque", [](HandedOver& s, Graphics&) { s.setBlendMode(4); }},
        {"turned", [](HandedOver& s, Graphics&) { s.setRotation(0.3f); }},
        {"scaled", [](HandedOver& s, Graphics&) { s.setScaleX(2.0f); }},
        {"a solid fill", [](HandedOver& s, Graphics&) { s.setSolidFill(true); }},
        {"under a pushed move", [](HandedOver&, Graphics& c) { c.pushTransform(Matrix3x3(1, 0, 7, 0, 1, 3, 0, 0, 1)); }},
        {"under a clip", [](HandedOver&, Graphics& c) { c.pushClip(PolygonF(RectF{0, 0, 110, 215})); }},
        {"a shape that is no rectangle",
         [](HandedOver& s, Graphics&) {
             // Four points like a rectangle's, so the number of points is not enough to tell this
             // shape from one.
             SmartPtr<PolygonF> kite = new PolygonF();
             kite->addPoint(PolygonPointF(8, 0, 0xFFFFFFFF, 0.5f, 0.0f));
             kite->addPoint(PolygonPointF(16, 8, 0xFFFFFFFF, 1.0f, 0.4f));
             kite->addPoint(PolygonPointF(8, 20, 0xFFFFFFFF, 0.5f, 1.0f));
             kite->addPoint(PolygonPointF(0, 8, 0xFFFFFFFF, 0.0f, 0.4f));
             s.setShape(kite.get());
         }},
        {"unseen", [](HandedOver& s, Graphics&) { s.setAlpha(0); }},
    };
    for (ImageFrame* frame : {whole.frame.get(), part.get()}) {
        for (const HandOverCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (frame == part.get() ? ", part of the picture" : ""));
            // New settings for each case, so that one case's changes do not carry over.
            HandedOver s;
            s.setImageFrame(frame);
            // Two sprites each pass: the second extends or follows the first's record.
            auto pass = [&](bool handedOver) {
                g.begin();
                // Without this the second pass could profit from settings that the copying pass
                // left in the context.
                g.reset();
                c.prepare(s, g);
                // One position has fractions and the other is partly left of the target, so
                // rounding and edge tests are covered as well.
                for (const PointF& at : {PointF(100.25f, 200.5f), PointF(-3.0f, 40.0f)}) {
                    // The position comes in as an argument, so the settings cannot notice the
                    // move. A matrix cached for the first sprite would otherwise serve for the
                    // second.
                    s.transformDirty = true;
                    if (handedOver) {
                        g.drawImageOf(s, at.x, at.y);
                    } else {
                        g.copyFromAt(s, at.x, at.y);
                        g.drawImage();
                    }
                }
                Written w = written(*services.renderer, g);
                // Takes down what prepare pushed, so both stacks are empty for the next pass.
                while (!g.clipStack.empty())
                    g.popClip();
                while (!g.transformStack.empty())
                    g.popTransform();
                g.end();
                return w;
            };
            // The copying way runs first and serves as the reference for the direct one.
            const Written copied = pass(false);
            const Written handed = pass(true);
            EXPECT_EQ(handed.vertices, copied.vertices);
            EXPECT_EQ(handed.indices, copied.indices);
            EXPECT_EQ(handed.records, copied.records);
            // Two empty results would compare equal, so this makes sure that something was drawn
            // in the cases other than the one with alpha 0.
            EXPECT_EQ(copied.vertices.empty(), std::string(c.name) == "unseen");
        }
    }
}

TEST(Graphics, AMovedImageHandedOverLeavesTheContextsOwnSettings)
{
    RenderServices services(true);
    Graphics& g = *services.renderer->screenGraphics;
    const Sprite a = makeSprite(*services.renderer, 8, 8);
    HandedOver s;
    s.setImageFrame(a.frame);
    s.setColor(0xFF0000);
    g.begin();
    g.reset();
    // A colour unlike the one in the settings, so that the vertices show whose colour was used.
    g.setColor(0x123456);
    g.drawImageOf(s, 10, 20);
    ASSERT_EQ(services.renderer->vertexBuffer->used, 4);
    // The vertices take the settings' red at full alpha.
    EXPECT_EQ(vertices(*services.renderer)[0].colour, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(vertices(*services.renderer)[0].x, 9.5f);
    // The image was drawn straight from the settings: colour, frame and position of the context
    // are as they were after the reset and setColor. What a turned or clipped image leaves behind
    // is not covered here.
    EXPECT_EQ(g.colour, 0x123456u);
    EXPECT_EQ(g.frame, nullptr);
    EXPECT_EQ(g.position, PointF(0, 0));
    g.end();
}
