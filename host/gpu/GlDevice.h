#pragma once
// The graphics device on OpenGL 2.1 with framebuffer objects, drawing on the GL
// context that is current on the main thread (the window owns the context).
//
// - Managed textures are CPU pixels uploaded at their first use or after a
//   change; the GL driver keeps its own copy, so the CPU pixels are let go after
//   the first upload and read back from GL if the texture is ever locked again
//   (it then keeps them). Once asked (packPicturesUndrawnFor), the CPU pixels of
//   pictures still waiting for their first draw are packed at the presents; once
//   asked (packPicturesNotDrawnFor), so is the copy read back of a picture not drawn
//   for long, and the GL copy goes until its next draw.
//   Pictures whose texels are all grey are handed over as luminance (and alpha),
//   which the driver keeps smaller. Render-target textures are GL textures with a
//   framebuffer object. The CPU copies let go and the driver's copies of deleted
//   textures are counted freed at the presents (kv::host::noteFreedMemory).
// - A present waits for the frame before it, so the driver never holds more than
//   one frame behind the one being drawn; within a frame, every few dozen changes
//   of texture hand the draws over the same way (see kTexturesPerFlush).
// - Vertex and index buffers live in one GL buffer object each: a lock maps it,
//   so the caller writes
//   straight into what GL draws from. Indices are looked at once, when the lock
//   that wrote them ends, not at every draw.
// - Pre-transformed vertices use D3D-style pixel centres (integers); the
//   projection shifts them by half a pixel so that a quad from -0.5 to n - 0.5
//   covers exactly n pixels. Render targets are drawn upside down so that their
//   row 0 is the picture's top row, as in every CPU copy.
// - The back buffer is the logical screen, scaled to fit the drawable and
//   letterboxed when their sizes differ.
// - A lost device is only ever caused by `loseDevice` (OpenGL keeps its objects);
//   the loss still throws away every render target's contents, like a real one.
//
// Main thread only, except what `Device` says about managed textures.
#include <array>

#include "host/gpu/GpuDevice.h"

namespace kv::gpu {

class GlPixelSource;
class GlBufferStorage;

class GlDevice : public Device {
public:
    GlDevice(const Caps& caps, const PresentParameters& parameters);
    ~GlDevice() override;

    std::shared_ptr<VertexBuffer> createVertexBuffer(int sizeInBytes, uint32_t usage) override;
    std::shared_ptr<IndexBuffer> createIndexBuffer(int sizeInBytes, uint32_t usage) override;
    Result updateSurface(Surface& source, Surface& target) override;
    Result getRenderTargetData(Surface& source, Surface& target) override;
    void setRenderState(RenderState state, uint32_t value) override;
    void setSamplerState(SamplerState state, uint32_t value) override;
    void setTextureStageState(StageState state, uint32_t value) override;
    Result setRenderTarget(std::shared_ptr<Surface> surface) override;
    Result clear(uint32_t argb) override;
    Result drawPrimitive(Primitive type, int startVertex, int primitiveCount) override;
    Result drawIndexedPrimitive(Primitive type, int baseVertex, int minIndex, int vertexCount, int startIndex,
                                int primitiveCount) override;
    Result present() override;
    [[nodiscard]] bool keepsPresentedFrame() const override;
    void evictManagedResources() override;

    // The capabilities of the current GL context; false without a usable one.
    static bool queryCaps(Caps& out);

    // Draws that asked the driver for less than their states say, for the same
    // pixels: linear sampling where each pixel centre falls on a texel centre
    // (the filter could only weigh that one texel) taken as nearest; blending
    // that could only copy an opaque source left off; a texture modulated by
    // vertices whose colour (or alpha) is full taken alone for that channel
    // (llvmpipe's shader then neither reads nor multiplies the vertex colour;
    // from the first present on);
    // a blended draw that could only keep the target (its source alpha is
    // the vertices' alpha 0 times anything, over factors that then leave the
    // target as it is) not drawn at all; and an untextured quad of one colour
    // that covers every pixel of the whole target and could only copy its
    // colour there handed over as a clear (llvmpipe fills the memory instead of
    // shading each pixel); and a quad of one colour on texel centres, over factors
    // that keep the target where the texture's alpha is 0, cut to the box of the
    // picture's texels whose alpha is not 0 (left out when none is inside); and a
    // draw of the texture alone in both channels, one to one on texel centres,
    // through a fragment program that only fetches the texel instead of GL's
    // fixed-function one (from the first present on; llvmpipe draws such a
    // program's window-aligned quads of a BGRA picture with its linear rasteriser,
    // about half the CPU of an opaque screen, which it never does for the
    // fixed-function shader). Counted since the device was made;
    // `allowShortcuts(false)` draws everything as asked (to compare).
    struct Shortcuts {
        int nearest = 0;
        int unblended = 0;
        int textureAlone = 0;
        int unseen = 0;
        int cleared = 0;
        int trimmed = 0;
        int texelCopy = 0;
    };
    [[nodiscard]] const Shortcuts& shortcuts() const { return m_shortcuts; }
    void allowShortcuts(bool allowed) override { m_shortcutsAllowed = allowed; }
    // Managed textures whose texels are all grey are handed to GL as luminance (and
    // alpha), which llvmpipe keeps in 1 or 2 bytes a texel instead of 4 and samples
    // as the same colours. Counted at each such upload since the device was made;
    // `allowCompactTexels(false)` uploads every texture as 32-bit colour (to compare).
    [[nodiscard]] int compactTextures() const { return m_compactTextures; }
    void allowCompactTexels(bool allowed) { m_compactTexelsAllowed = allowed; }
    // llvmpipe copies its whole sampling state into the frame's memory at every
    // change of texture (some 60 KB a change) and holds it until the draws are
    // drawn: a played day's frames held about 9 MB each, two frames in flight
    // twice that. So after this many changes the draws are handed over, and
    // those handed over before waited for, as a present does. Zero leaves it to
    // the presents (to compare).
    static constexpr int kTexturesPerFlush = 32;
    void flushEveryTextures(int changes) { m_texturesPerFlush = changes; }

protected:
    void onDeviceLost() override;
    void onReset() override;

private:
    void setupContext();
    void dropRenderTargets(); // deletes the GL objects of every live render target
    bool bindTarget();
    bool ensureRenderTarget(Texture& texture);
    bool ensureUploaded(Texture& texture);
    void applyStates();
    // States applied; false when nothing can be drawn.
    bool readyToDraw();
    // `Draw` says what the draw's own vertices allow (see `Shortcuts`).
    struct Draw;
    // States set for the draw (its picture uploaded, and a quad that may be cut,
    // cut); false when it would change nothing and is left out.
    bool prepareDraw(Draw& draw);
    // A clear of the whole bound target to that colour.
    void clearTarget(uint32_t argb);
    // A draw cut to the part of its picture that shows, from the device's memory.
    void drawTrimmed(const Draw& draw);
    // Texture stage 0 as GL's combiner, for a textured draw.
    void applyCombiner(const Draw& draw);
    // What a small draw's vertices allow (the `vertexCount` from `firstVertex`,
    // which an index of `lowestIndex` names); nothing for a large draw or one
    // whose states gain nothing from it.
    Draw lookAtDraw(Primitive type, int firstVertex, int vertexCount, IndexBuffer* indices, int startIndex, int count,
                    int lowestIndex);
    [[nodiscard]] bool linearSampling() const;
    struct BlendFactors {
        uint32_t src, dst, op, srcAlpha, dstAlpha, opAlpha; // alpha's own, or colour's where not separate
    };
    [[nodiscard]] BlendFactors blendFactors() const;
    // Whether blending, as set, gives the source as it is for this texture (null:
    // untextured) and these vertices.
    [[nodiscard]] bool blendCopiesSource(const Texture* texture, bool opaqueVertices) const;
    // Whether blending, as set, leaves the target as it is where the source's
    // alpha is 0.
    [[nodiscard]] bool blendKeepsTargetUnderNoAlpha() const;
    // The two triangles of a draw of two (a list of six corners, or a strip or fan
    // of four) as places in `vertex`, read from the draw's indices if it has them;
    // false when another count or an index outside the vertices read.
    bool quadCorners(Primitive type, IndexBuffer* indices, int startIndex, int count, int vertexCount,
                     int lowestIndex, std::array<int, 6>& corners);
    // Whether the two triangles (corners indexing `vertex`) make one upright
    // rectangle between the clip volume's near and far planes; `box` gets its left,
    // top, right and bottom in vertex coordinates.
    [[nodiscard]] bool uprightRectangle(const Vertex* vertex, const std::array<int, 6>& corners,
                                        std::array<float, 4>& box) const;
    // Whether the draw is two triangles of one colour making one upright rectangle;
    // its `quad` and `corner` are set when so.
    bool flatQuad(Primitive type, const Vertex* vertex, int vertexCount, IndexBuffer* indices, int startIndex,
                  int count, int lowestIndex, Draw& draw);
    // Cuts a quad that may be cut to the box of its picture's texels that show (as
    // last uploaded); false when none of them lies inside it.
    bool cutToShownTexels(Draw& draw, const Texture& texture) const;
    // Whether that rectangle holds every pixel centre of the viewport strictly inside.
    [[nodiscard]] bool fillsViewport(const std::array<float, 4>& box) const;
    friend class GlBufferStorage;
    // Binds the buffer's object (made at first use) to its target.
    void bindBuffer(Buffer& buffer, bool indices);
    unsigned char* mapBuffer(Buffer& buffer, bool discard);
    bool unmapBuffer(Buffer& buffer, int writtenEnd);
    // Whether each of the draw's indices names one of `vertices` vertices.
    bool indicesWithin(IndexBuffer& buffer, int startIndex, int count, int vertices);
    // The vertex arrays from `firstVertex` of the bound buffer object, or from
    // `base` in the device's own memory (no buffer object bound).
    void pointAtVertices(int firstVertex);
    void pointAtVertices(const unsigned char* base);
    void deletePending();
    // A present's share of packing pictures not drawn for long (packPicturesNotDrawnFor):
    // their copies read back and packed, the GL copies deleted (counted at the next present).
    void packPicturesDrawnLongAgo();
    // Hands the draws so far to the driver, and waits until those it was handed
    // the time before are drawn.
    void flushFrame();

    std::shared_ptr<ReleaseQueue> m_releaseQueue;
    std::shared_ptr<GlPixelSource> m_pixelSource;
    std::shared_ptr<GlBufferStorage> m_bufferStorage;
    bool m_statesDirty = true;
    unsigned m_boundArrayBuffer = 0;
    unsigned m_boundElementBuffer = 0;
    int m_viewport[4] = {0, 0, 0, 0};
    bool m_viewportIsTarget = false; // the viewport is the whole bound target, no bars around it
    // Where the projection puts vertex coordinates in the window: x * scaleX +
    // offsetX (likewise y); `unitGrid` when both scales are 1 or -1 and whole
    // vertex coordinates land on pixel centres.
    struct PixelGrid {
        bool unitGrid = false;
        float scaleX = 0, offsetX = 0, scaleY = 0, offsetY = 0;
        float scaleZ = 0, offsetZ = 0; // to the clip volume's depth, -1 to 1
    } m_grid;
    bool m_blendOn = false; // what GL was last told
    // GL's combiner for colour and alpha as last told: the operation and its two
    // sources each.
    struct Combiner {
        int rgb[3] = {0, 0, 0};
        int alpha[3] = {0, 0, 0};
        bool operator==(const Combiner&) const = default;
        // Whether it multiplies the texture by the vertex colour in either channel.
        [[nodiscard]] bool modulatesTextureByVertices() const;
        // Whether, textured, the source's alpha is the vertices' alpha times something.
        [[nodiscard]] bool alphaFromVertices() const;
    };
    // The combiner stage 0's states ask for.
    [[nodiscard]] Combiner askedCombiner() const;
    Combiner m_combiner;
    bool m_combinerKnown = false;
    // Draws with the texel-copy fragment program when `wanted` and the driver takes
    // it, else with GL's fixed function; true when the program draws.
    bool useTexelCopy(bool wanted);
    unsigned m_texelCopyProgram = 0; // loaded at its first use
    bool m_texelCopyFailed = false;  // the driver refused it: fixed function throughout
    bool m_texelCopyOn = false;      // enabled, as GL was last told
    bool m_shortcutsAllowed = true;
    bool m_compactTexelsAllowed = true;
    int m_compactTextures = 0;
    size_t m_freedPixelBytes = 0;     // CPU copies let go since the last present
    size_t m_deletedTextureBytes = 0; // GL copies deleted since the present before
    bool m_syncSupported = false;
    void* m_frameFence = nullptr; // the fence after the draws last handed over (a GLsync)
    // Managed textures uploaded with their CPU copy let go, looked at a few a present
    // for packing again; the gone and the deleted leave as they are looked at.
    std::vector<std::weak_ptr<Texture>> m_uploadedPictures;
    size_t m_uploadedCursor = 0;
    size_t m_uploadedPruneAt = 256;
    unsigned m_lastDrawnTexture = 0; // GL name of the texture the last textured draw sampled
    int m_texturesSinceFlush = 0;    // changes of that texture since the driver last took the draws
    int m_texturesPerFlush = kTexturesPerFlush;
    Shortcuts m_shortcuts;
    // A window took the last present; the window events counted then.
    bool m_shownInWindow = false;
    bool m_presented = false; // a frame has reached a window
    unsigned long m_shownDamage = 0;
};

// The OpenGL graphics interface over the current context. Made where no context
// is current (a check before the game window exists), it opens a hidden window
// with a context of its own, current while it lives.
class GlApi : public Api {
public:
    GlApi() = default;
    ~GlApi() override;
    GlApi(const GlApi&) = delete;
    GlApi& operator=(const GlApi&) = delete;
    // A hidden window and context; false (nothing made) when there is no display.
    bool openHiddenContext();

    bool getCaps(Caps& out) override;
    bool getAdapterInfo(AdapterInfo& out) override;
    bool getDisplayMode(DisplayMode& out) override;
    std::vector<DisplayMode> displayModes(int limit) override;
    bool canRenderToTexture(Format format, Format displayFormat) override;
    std::shared_ptr<Device> createDevice(const PresentParameters& parameters, uint32_t flags) override;

private:
    void* m_window = nullptr;  // SDL_Window of the hidden context
    void* m_context = nullptr; // its SDL_GLContext
};

} // namespace kv::gpu
