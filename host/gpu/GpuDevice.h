#pragma once
// The graphics device: the one object that draws. It holds the pipeline's states
// (blend factors and operations, sampler and texture-stage states, transforms),
// the bound texture, render target and buffers, and it makes textures, surfaces
// and buffers. Pre-transformed vertices are drawn as given in target pixels,
// with a pixel's centre at integer coordinates.
//
// `Device` keeps the bookkeeping common to every back end: state tables, bindings,
// the lost state and its reset, and the count of live default-pool objects (a
// reset fails while any is alive). `GlDevice` draws with OpenGL on the current
// context; `RecordingDevice` writes every call into a log for unit tests.
//
// `Api` stands for the graphics interface as a whole (adapter queries, device
// creation) and `Library` for the loadable module that provides it; tests swap
// the loader to reach every failure of start-up.
//
// Threads: managed textures may be created on any thread (no GL call happens
// there); every other operation belongs to the main thread.
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "host/gpu/GpuResources.h"

namespace kv::gpu {

class Device {
public:
    explicit Device(const Caps& caps, const PresentParameters& parameters);
    virtual ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    [[nodiscard]] const Caps& caps() const { return m_caps; }
    [[nodiscard]] const PresentParameters& presentParameters() const { return m_parameters; }

    // ---- resources ----
    // Sides above the maximum fail; a render target is only made in the default
    // pool. `result` (optional) tells why a null was returned.
    virtual std::shared_ptr<Texture> createTexture(int width, int height, uint32_t usage, Format format, Pool pool,
                                                   Result* result = nullptr);
    virtual std::shared_ptr<Surface> createOffscreenPlainSurface(int width, int height, Format format);
    virtual std::shared_ptr<VertexBuffer> createVertexBuffer(int sizeInBytes, uint32_t usage);
    virtual std::shared_ptr<IndexBuffer> createIndexBuffer(int sizeInBytes, uint32_t usage);
    virtual std::shared_ptr<VertexDeclaration> createVertexDeclaration(const std::vector<VertexElement>& elements);
    // The back buffer's surface (the render target set after creation and reset).
    virtual std::shared_ptr<Surface> getBackBuffer();
    // Copies a system-memory surface into a render-target texture's surface.
    virtual Result updateSurface(Surface& source, Surface& target);
    // Reads a render target (texture surface or back buffer) into a system-memory surface.
    virtual Result getRenderTargetData(Surface& source, Surface& target);

    // ---- states ----
    virtual void setRenderState(RenderState state, uint32_t value);
    [[nodiscard]] uint32_t getRenderState(RenderState state) const;
    virtual void setSamplerState(SamplerState state, uint32_t value);
    [[nodiscard]] uint32_t getSamplerState(SamplerState state) const;
    virtual void setTextureStageState(StageState state, uint32_t value);
    [[nodiscard]] uint32_t getTextureStageState(StageState state) const;
    virtual void setTransform(TransformKind kind, const Matrix4& matrix);
    [[nodiscard]] const Matrix4& getTransform(TransformKind kind) const;
    virtual void setTexture(std::shared_ptr<Texture> texture);
    virtual Result setRenderTarget(std::shared_ptr<Surface> surface);
    [[nodiscard]] Surface* renderTarget() const { return m_target.get(); }
    [[nodiscard]] Texture* texture() const { return m_texture.get(); }
    virtual void setVertexDeclaration(std::shared_ptr<VertexDeclaration> declaration);
    virtual void setStreamSource(std::shared_ptr<VertexBuffer> buffer, int stride);
    virtual void setIndices(std::shared_ptr<IndexBuffer> buffer);

    // ---- drawing ----
    // A device may draw less than asked where the pixels come out the same (a
    // draw that could only keep the target left out, say). Off, every draw
    // reaches the driver as asked: for a test of the driver itself.
    virtual void allowShortcuts(bool) {}
    virtual Result beginScene();
    virtual Result endScene();
    // Clears the whole render target.
    virtual Result clear(uint32_t argb);
    virtual Result drawPrimitive(Primitive type, int startVertex, int primitiveCount);
    // Indices are absolute vertex numbers plus `baseVertex`; minIndex and
    // vertexCount bound the vertices used.
    virtual Result drawIndexedPrimitive(Primitive type, int baseVertex, int minIndex, int vertexCount, int startIndex,
                                        int primitiveCount);
    virtual Result present();
    // Whether the picture last presented is still on screen and stays there
    // until the next present (no window event since may have lost it).
    [[nodiscard]] virtual bool keepsPresentedFrame() const { return false; }

    // ---- loss and reset ----
    virtual Result testCooperativeLevel();
    // Needs every default-pool object released; restores every state to its default.
    virtual Result reset(const PresentParameters& parameters);
    virtual void evictManagedResources();
    // Makes the device lost as a display change would: default-pool contents are
    // gone. With `readyForReset` false the device stays lost until allowed.
    void loseDevice(bool readyForReset = true);
    void setReadyForReset(bool ready) { m_readyForReset = ready; }
    [[nodiscard]] bool isLost() const { return m_lost; }
    [[nodiscard]] int liveDefaultPoolObjects();

    // ---- pictures waiting for their first draw ----
    // From this call on, a managed texture still not uploaded `presents` presents
    // after it was made (or after this call) has its CPU copy packed, a few a present
    // (Texture::packPixels); 0 stops it. Pictures loaded for an event that has not
    // come then hold a few per cent of their memory until their first draw.
    void packPicturesUndrawnFor(int presents);
    [[nodiscard]] int presentsBeforePacking();

    // ---- pictures not drawn for long ----
    // From this call on, a device that keeps its own copy of the pictures it has drawn
    // (their CPU copies let go) packs a picture again once it has not been drawn for
    // `presents` presents, a few a present, and lets its own copy go; the next draw or
    // lock unpacks it. 0 stops it. Main thread only.
    void packPicturesNotDrawnFor(int presents) { m_repackAfterPresents = std::max(presents, 0); }
    [[nodiscard]] int presentsBeforeRepacking() const { return m_repackAfterPresents; }

protected:
    // Back-end hooks.
    virtual void onDeviceLost() {}
    virtual void onReset() {}
    void track(const std::shared_ptr<Resource>& resource);
    // A present's share of that packing; answers the bytes it freed. Every device's
    // present calls it once.
    size_t packUndrawnPictures();
    // What a present may spend on packing pictures: the textures it looks at, and the
    // pixel bytes it reads (each kind of packing on its own).
    static constexpr size_t kTexturesLookedAtAPresent = 64;
    static constexpr size_t kPixelBytesPackedAPresent = size_t(256) << 10;
    // The presents so far (counted by packUndrawnPictures).
    [[nodiscard]] uint64_t presentCount() const { return m_presentCount.load(std::memory_order_relaxed); }
    void forEachDefaultPoolObject(const std::function<void(Resource&)>& visit);
    [[nodiscard]] bool validSize(int width, int height) const;
    // A tracked buffer of the default pool; null for a size that is not positive.
    template <class B>
    std::shared_ptr<B> makeBuffer(int sizeInBytes, uint32_t usage, std::shared_ptr<BufferStorage> storage = nullptr)
    {
        if (sizeInBytes <= 0)
            return nullptr;
        auto buffer = std::make_shared<B>(sizeInBytes, usage, Pool::Default, std::move(storage));
        track(buffer);
        return buffer;
    }
    [[nodiscard]] const std::shared_ptr<VertexBuffer>& streamSource() const { return m_stream; }
    [[nodiscard]] const std::shared_ptr<IndexBuffer>& indices() const { return m_indices; }
    [[nodiscard]] bool inScene() const { return m_inScene; }
    std::shared_ptr<Surface> m_backBuffer;
    PresentParameters m_parameters;

private:
    void resetStates();

    Caps m_caps;
    uint32_t m_renderStates[static_cast<int>(RenderState::Count)] = {};
    uint32_t m_samplerStates[static_cast<int>(SamplerState::Count)] = {};
    uint32_t m_stageStates[static_cast<int>(StageState::Count)] = {};
    Matrix4 m_transforms[3];
    std::shared_ptr<Texture> m_texture;
    std::shared_ptr<Surface> m_target;
    std::shared_ptr<VertexDeclaration> m_declaration;
    std::shared_ptr<VertexBuffer> m_stream;
    int m_stride = 0;
    std::shared_ptr<IndexBuffer> m_indices;
    std::vector<std::weak_ptr<Resource>> m_defaultPool;
    struct ManagedTexture {
        std::weak_ptr<Texture> texture;
        uint64_t madeAt = 0; // the present count when it was made
    };
    std::vector<ManagedTexture> m_managed; // managed textures that may yet be packed
    std::vector<std::shared_ptr<Texture>> m_due; // a present's textures to pack (kept for its capacity)
    size_t m_managedCursor = 0;            // where the next present goes on looking
    size_t m_managedPruneAt = 256;         // the list's size at which gone ones are dropped
    // Written under m_poolMutex; read without it on the main thread at every draw.
    std::atomic<uint64_t> m_presentCount{0};
    uint64_t m_packFrom = 0; // the present count when packing began
    int m_packAfterPresents = 0;
    int m_repackAfterPresents = 0;
    std::mutex m_poolMutex; // also guards the managed textures and the present count
    bool m_lost = false;
    bool m_readyForReset = true;
    bool m_inScene = false;
};

// The graphics interface: adapter queries and device creation.
class Api {
public:
    virtual ~Api() = default;
    virtual bool getCaps(Caps& out) = 0;
    virtual bool getAdapterInfo(AdapterInfo& out) = 0;
    virtual bool getDisplayMode(DisplayMode& out) = 0;
    // The display modes on offer, at most `limit`.
    virtual std::vector<DisplayMode> displayModes(int limit) = 0;
    virtual bool canRenderToTexture(Format format, Format displayFormat) = 0;
    // `flags` from CreateFlags. Null on failure.
    virtual std::shared_ptr<Device> createDevice(const PresentParameters& parameters, uint32_t flags) = 0;
};

inline constexpr int kInterfaceVersion = 1;
using CreateApiFunction = std::unique_ptr<Api> (*)(int version);

// The loadable module that provides the interface.
class Library {
public:
    virtual ~Library() = default;
    // Null when the module does not offer the entry point.
    virtual CreateApiFunction findCreateFunction() = 0;
};

// The fixed states of the 2D pipeline: no lighting, alpha blending with source
// alpha, linear clamped sampling, and stage 0 modulating the texture with the
// vertex colour (its argument 2 is the vertex colour for both channels).
void setTwoDimensionalStates(Device& device);

using LibraryLoader = std::function<std::unique_ptr<Library>()>;
// Loads the graphics module (OpenGL unless a test installed another loader);
// null when it cannot be loaded.
std::unique_ptr<Library> loadLibrary();
// Replaces the loader; an empty function restores the OpenGL one.
void setLibraryLoader(LibraryLoader loader);

} // namespace kv::gpu
