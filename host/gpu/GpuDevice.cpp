/*
 * Keeps a graphics device's bookkeeping: state tables, current bindings, the scene flag, the lost
 * state and the lists of live textures and buffers. The draw calls here only check their arguments
 * and order; no pixels are produced. Created objects are held by weak pointers, default-pool ones
 * in one list and other textures in a second, both guarded by m_poolMutex. Each successful present
 * advances a counter and compresses the CPU copies of textures that have waited too long for an
 * upload. A reset goes through only when no tracked default-pool object is alive, then builds a
 * new back buffer and restores the default states.
 */
#include "host/gpu/GpuDevice.h"

#include <algorithm>
#include <utility>

namespace kv::gpu {

// ---- values ----

Matrix4 Matrix4::identity()
{
    Matrix4 r;
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
    return r;
}

// Maps target pixels to clip space with the offsets in elements 12 to 14, so x' = 2x/width - 1 and
// y' = 1 - 2y/height. For width 800, x = 0 gives -1, 400 gives 0 and 800 gives 1; y runs the other
// way, so 0 is the top edge. Depth zNear maps to 0 and zFar to 1. Width and height must not be
// zero, and zNear must differ from zFar.
Matrix4 Matrix4::orthographic(float width, float height, float zNear, float zFar)
{
    Matrix4 r;
    r.m[0] = 2.0f / width;
    r.m[5] = -2.0f / height;
    r.m[10] = 1.0f / (zFar - zNear);
    r.m[12] = -1.0f;
    r.m[13] = 1.0f;
    r.m[14] = zNear / (zNear - zFar);
    r.m[15] = 1.0f;
    return r;
}

const char* renderStateName(RenderState state)
{
    // Indexed by the enumerator's value, so the order must follow RenderState; a state added to
    // the enum without a name here comes out as "?".
    static const char* const names[] = {"Lighting",       "AlphaBlendEnable", "SrcBlend",
                                        "DestBlend",      "BlendOp",          "SeparateAlphaBlendEnable",
                                        "SrcBlendAlpha",  "DestBlendAlpha",   "BlendOpAlpha"};
    const auto i = static_cast<size_t>(state);
    return i < std::size(names) ? names[i] : "?";
}

const char* samplerStateName(SamplerState state)
{
    static const char* const names[] = {"MagFilter", "MinFilter", "AddressU", "AddressV"};
    const auto i = static_cast<size_t>(state);
    return i < std::size(names) ? names[i] : "?";
}

const char* stageStateName(StageState state)
{
    static const char* const names[] = {"ColorOp", "ColorArg1", "ColorArg2", "AlphaOp", "AlphaArg1", "AlphaArg2"};
    const auto i = static_cast<size_t>(state);
    return i < std::size(names) ? names[i] : "?";
}

// ---- Device ----

Device::Device(const Caps& caps, const PresentParameters& parameters) : m_parameters(parameters), m_caps(caps)
{
    // The back buffer is not passed to track(), so it never counts among the live objects that
    // block a reset.
    m_backBuffer = std::make_shared<Surface>(parameters.backBufferWidth, parameters.backBufferHeight,
                                             parameters.backBufferFormat, Surface::Kind::BackBuffer);
    m_target = m_backBuffer;
    resetStates();
}

Device::~Device() = default;

// Shared by the constructor and reset(). The tables are written directly instead of through the
// virtual setters, so a derived device is not told state by state; after a reset it hears of it
// through onReset(). m_backBuffer must already be the new one, because it becomes the render
// target here.
void Device::resetStates()
{
    auto rs = [this](RenderState s, uint32_t v) { m_renderStates[static_cast<int>(s)] = v; };
    rs(RenderState::Lighting, 1);
    rs(RenderState::AlphaBlendEnable, 0);
    rs(RenderState::SrcBlend, BlendOne);
    rs(RenderState::DestBlend, BlendZero);
    rs(RenderState::BlendOp, BlendOpAdd);
    rs(RenderState::SeparateAlphaBlendEnable, 0);
    rs(RenderState::SrcBlendAlpha, BlendOne);
    rs(RenderState::DestBlendAlpha, BlendZero);
    rs(RenderState::BlendOpAlpha, BlendOpAdd);
    auto ss = [this](SamplerState s, uint32_t v) { m_samplerStates[static_cast<int>(s)] = v; };
    ss(SamplerState::MagFilter, FilterPoint);
    ss(SamplerState::MinFilter, FilterPoint);
    ss(SamplerState::AddressU, AddressWrap);
    ss(SamplerState::AddressV, AddressWrap);
    auto ts = [this](StageState s, uint32_t v) { m_stageStates[static_cast<int>(s)] = v; };
    // By default colour is texture times current, while alpha is taken from the texture alone.
    ts(StageState::ColorOp, StageModulate);
    ts(StageState::ColorArg1, ArgTexture);
    ts(StageState::ColorArg2, ArgCurrent);
    ts(StageState::AlphaOp, StageSelectArg1);
    ts(StageState::AlphaArg1, ArgTexture);
    ts(StageState::AlphaArg2, ArgCurrent);
    for (Matrix4& m : m_transforms)
        m = Matrix4::identity();
    m_texture.reset();
    m_declaration.reset();
    m_stream.reset();
    m_indices.reset();
    m_stride = 0;
    m_target = m_backBuffer;
    m_inScene = false;
}

void Device::track(const std::shared_ptr<Resource>& resource)
{
    std::lock_guard lock(m_poolMutex);
    // Dropping expired entries at each addition keeps the list from growing with every object ever
    // made.
    std::erase_if(m_defaultPool, [](const std::weak_ptr<Resource>& w) { return w.expired(); });
    m_defaultPool.push_back(resource);
}

// An object counts until its last owner lets go. A texture's surface shares ownership of the
// texture, so holding just the surface is enough to keep the count up.
int Device::liveDefaultPoolObjects()
{
    std::lock_guard lock(m_poolMutex);
    std::erase_if(m_defaultPool, [](const std::weak_ptr<Resource>& w) { return w.expired(); });
    return static_cast<int>(m_defaultPool.size());
}

void Device::packPicturesUndrawnFor(int presents)
{
    std::lock_guard lock(m_poolMutex);
    m_packAfterPresents = std::max(presents, 0);
    // Textures made earlier start their wait now, not at their creation, so switching packing on
    // does not make all the old ones due at once.
    m_packFrom = m_presentCount;
}

int Device::presentsBeforePacking()
{
    std::lock_guard lock(m_poolMutex);
    return m_packAfterPresents;
}

// Works in two steps: due textures are collected under m_poolMutex, then compressed after it is
// released, so that a thread creating a texture does not wait for the compression.
size_t Device::packUndrawnPictures()
{
    // Each present looks at a few textures and packs up to a budget of pixels, so the
    // packing of a day's waiting pictures spreads over a second or so of frames.
    std::vector<std::shared_ptr<Texture>>& due = m_due;
    {
        std::lock_guard lock(m_poolMutex);
        // Counted even while packing is off, since new textures are stamped with this number and
        // presentCount() reports it.
        ++m_presentCount;
        if (m_packAfterPresents == 0)
            return 0;
        const uint64_t waited = static_cast<uint64_t>(m_packAfterPresents);
        for (size_t looked = 0; looked < kTexturesLookedAtAPresent && !m_managed.empty(); ++looked) {
            // The cursor wraps, so a list shorter than the look limit can yield the same texture
            // twice in one present. The second packPixels() on a texture already packed or refused
            // returns at once and reads 0 bytes.
            if (m_managedCursor >= m_managed.size())
                m_managedCursor = 0;
            ManagedTexture& entry = m_managed[m_managedCursor];
            std::shared_ptr<Texture> texture = entry.texture.lock();
            // Gone, or drawn: an uploaded texture's GL copy is the picture for good
            // (its name is set and read on this thread only).
            if (!texture || texture->glName) {
                // The last entry fills the gap, which avoids shifting the list. The cursor stays
                // put so that the moved entry is the next one examined.
                entry = std::move(m_managed.back()); // looked at next
                m_managed.pop_back();
                continue;
            }
            ++m_managedCursor;
            // The wait runs from the later of creation and the start of packing. Made at present
            // 10, with packing switched on at 100 for 300 presents, a texture is due at 400; one
            // made at 250 is due at 550.
            if (m_presentCount >= std::max(entry.madeAt, m_packFrom) + waited)
                due.push_back(std::move(texture));
        }
    }
    size_t freed = 0, read = 0;
    for (const auto& texture : due) {
        // The budget is tested before each texture, so the last one may overshoot it. With 262144
        // bytes and pictures of 200 by 200 (160000 bytes each), two are read and a third waits.
        // Those left over are still in m_managed and come up again when the cursor returns to
        // them.
        if (read >= kPixelBytesPackedAPresent)
            break;
        size_t tried = 0;
        freed += texture->packPixels(tried);
        read += tried;
    }
    // These are owning pointers; left in the member they would keep released textures alive until
    // the next present.
    due.clear();
    return freed;
}

bool Device::validSize(int width, int height) const
{
    return width > 0 && height > 0 && width <= m_caps.maxTextureWidth && height <= m_caps.maxTextureHeight;
}

// Arguments are checked before the lost state, so a bad size is reported as InvalidCall even on a
// lost device. Textures outside the default pool can still be created while the device is lost.
std::shared_ptr<Texture> Device::createTexture(int width, int height, uint32_t usage, Format format, Pool pool,
                                               Result* result)
{
    auto fail = [result](Result r) {
        if (result)
            *result = r;
        return std::shared_ptr<Texture>();
    };
    if (!validSize(width, height))
        return fail(Result::InvalidCall);
    if ((usage & UsageRenderTarget) && pool != Pool::Default)
        return fail(Result::InvalidCall);
    // The pool is tested first, so creating a managed texture, which may happen on another thread,
    // does not read m_lost.
    if (pool == Pool::Default && m_lost)
        return fail(Result::DeviceLost);
    auto texture = std::make_shared<Texture>(width, height, format, pool, usage);
    if (pool == Pool::Default) {
        track(texture);
    } else {
        std::lock_guard lock(m_poolMutex);
        // The presents drop gone textures only while packing; until then the list is
        // pruned whenever it has doubled.
        if (m_managed.size() >= m_managedPruneAt) {
            std::erase_if(m_managed, [](const ManagedTexture& m) { return m.texture.expired(); });
            // Erasing moves entries, so the old cursor no longer marks a meaningful place. The
            // next limit is twice the survivors but at least 256: 300 left gives 600, 100 left
            // gives 256.
            m_managedCursor = 0;
            m_managedPruneAt = std::max<size_t>(2 * m_managed.size(), 256);
        }
        m_managed.push_back({texture, m_presentCount});
    }
    if (result)
        *result = Result::Ok;
    return texture;
}

// Lives in system memory and is not tracked, so it may outlive a reset; the texture size limits do
// not apply to it.
std::shared_ptr<Surface> Device::createOffscreenPlainSurface(int width, int height, Format format)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    return std::make_shared<Surface>(width, height, format);
}

std::shared_ptr<VertexBuffer> Device::createVertexBuffer(int sizeInBytes, uint32_t usage)
{
    return makeBuffer<VertexBuffer>(sizeInBytes, usage);
}

std::shared_ptr<IndexBuffer> Device::createIndexBuffer(int sizeInBytes, uint32_t usage)
{
    return makeBuffer<IndexBuffer>(sizeInBytes, usage);
}

std::shared_ptr<VertexDeclaration> Device::createVertexDeclaration(const std::vector<VertexElement>& elements)
{
    return std::make_shared<VertexDeclaration>(elements);
}

std::shared_ptr<Surface> Device::getBackBuffer()
{
    return m_backBuffer;
}

// Checks the pair only: a system-memory source, a texture surface as target and equal sizes, as
// there is no scaling.
Result Device::updateSurface(Surface& source, Surface& target)
{
    if (source.kind() != Surface::Kind::System || target.kind() != Surface::Kind::TextureLevel ||
        source.width() != target.width() || source.height() != target.height())
        return Result::InvalidCall;
    return Result::Ok;
}

Result Device::getRenderTargetData(Surface& source, Surface& target)
{
    if (target.kind() != Surface::Kind::System || source.kind() == Surface::Kind::System ||
        source.width() != target.width() || source.height() != target.height())
        return Result::InvalidCall;
    // The kind is tested first because only a texture-level surface has a texture to ask.
    if (source.kind() == Surface::Kind::TextureLevel && !source.texture()->isRenderTarget())
        return Result::InvalidCall;
    return m_lost ? Result::DeviceLost : Result::Ok;
}

void Device::setRenderState(RenderState state, uint32_t value)
{
    m_renderStates[static_cast<int>(state)] = value;
}

uint32_t Device::getRenderState(RenderState state) const
{
    return m_renderStates[static_cast<int>(state)];
}

void Device::setSamplerState(SamplerState state, uint32_t value)
{
    m_samplerStates[static_cast<int>(state)] = value;
}

uint32_t Device::getSamplerState(SamplerState state) const
{
    return m_samplerStates[static_cast<int>(state)];
}

void Device::setTextureStageState(StageState state, uint32_t value)
{
    m_stageStates[static_cast<int>(state)] = value;
}

uint32_t Device::getTextureStageState(StageState state) const
{
    return m_stageStates[static_cast<int>(state)];
}

void Device::setTransform(TransformKind kind, const Matrix4& matrix)
{
    m_transforms[static_cast<int>(kind)] = matrix;
}

const Matrix4& Device::getTransform(TransformKind kind) const
{
    return m_transforms[static_cast<int>(kind)];
}

void Device::setTexture(std::shared_ptr<Texture> texture)
{
    m_texture = std::move(texture);
}

// Null is refused instead of meaning the back buffer; to go back to that, pass getBackBuffer(). A
// refused call leaves the current target in place.
Result Device::setRenderTarget(std::shared_ptr<Surface> surface)
{
    if (!surface)
        return Result::InvalidCall;
    if (surface->kind() == Surface::Kind::System ||
        (surface->kind() == Surface::Kind::TextureLevel && !surface->texture()->isRenderTarget()))
        return Result::InvalidCall;
    m_target = std::move(surface);
    return Result::Ok;
}

void Device::setVertexDeclaration(std::shared_ptr<VertexDeclaration> declaration)
{
    m_declaration = std::move(declaration);
}

void Device::setStreamSource(std::shared_ptr<VertexBuffer> buffer, int stride)
{
    m_stream = std::move(buffer);
    m_stride = stride;
}

void Device::setIndices(std::shared_ptr<IndexBuffer> buffer)
{
    m_indices = std::move(buffer);
}

Result Device::beginScene()
{
    if (m_inScene)
        return Result::InvalidCall;
    m_inScene = true;
    return Result::Ok;
}

Result Device::endScene()
{
    if (!m_inScene)
        return Result::InvalidCall;
    m_inScene = false;
    return Result::Ok;
}

Result Device::clear(uint32_t)
{
    return Result::Ok;
}

// Valid only between beginScene() and endScene() with a stream bound. A count of zero is an error,
// not an empty draw.
Result Device::drawPrimitive(Primitive, int startVertex, int primitiveCount)
{
    if (!m_inScene || !m_stream || startVertex < 0 || primitiveCount <= 0)
        return Result::InvalidCall;
    return Result::Ok;
}

Result Device::drawIndexedPrimitive(Primitive, int, int, int, int startIndex, int primitiveCount)
{
    if (!m_inScene || !m_stream || !m_indices || startIndex < 0 || primitiveCount <= 0)
        return Result::InvalidCall;
    return Result::Ok;
}

// A lost device returns before the counter moves, so time spent lost does not bring textures
// closer to packing.
Result Device::present()
{
    if (m_lost)
        return Result::DeviceLost;
    packUndrawnPictures();
    return Result::Ok;
}

Result Device::testCooperativeLevel()
{
    if (!m_lost)
        return Result::Ok;
    // DeviceLost tells the caller to keep waiting; DeviceNotReset tells it that reset() will now
    // be accepted.
    return m_readyForReset ? Result::DeviceNotReset : Result::DeviceLost;
}

// Also works on a device that is not lost. On failure the bindings are already dropped and
// renderTarget() stays null until a later reset succeeds or a target is set.
Result Device::reset(const PresentParameters& parameters)
{
    if (m_lost && !m_readyForReset)
        return Result::DeviceLost;
    // Bindings hold no references across a reset; anything still alive in the
    // default pool belongs to the caller, who was meant to release it.
    m_texture.reset();
    m_stream.reset();
    m_indices.reset();
    // The target may be the surface of a render-target texture; kept bound, it would hold that
    // texture alive and make the count below fail the reset.
    m_target.reset();
    if (liveDefaultPoolObjects() > 0) {
        loseDevice(true); // a failed reset leaves the device lost
        return Result::InvalidCall;
    }
    m_parameters = parameters;
    m_backBuffer = std::make_shared<Surface>(parameters.backBufferWidth, parameters.backBufferHeight,
                                             parameters.backBufferFormat, Surface::Kind::BackBuffer);
    resetStates();
    m_lost = false;
    // Called last, so the hook finds the new back buffer, default states and a device no longer
    // lost.
    onReset();
    return Result::Ok;
}

void Device::evictManagedResources() {}

// Goes through the virtual setters so that a derived device sees each change. It sets only what
// differs from the defaults, and relies on the rest, such as ColorOp and BlendOp, still having
// them. Texture alpha 0.5 times vertex alpha 0.5 gives 0.25, so the result is a quarter source and
// three quarters target.
void setTwoDimensionalStates(Device& device)
{
    device.setRenderState(RenderState::Lighting, 0);
    device.setRenderState(RenderState::AlphaBlendEnable, 1);
    device.setRenderState(RenderState::SrcBlend, BlendSrcAlpha);
    device.setRenderState(RenderState::DestBlend, BlendInvSrcAlpha);
    device.setSamplerState(SamplerState::MagFilter, FilterLinear);
    device.setSamplerState(SamplerState::MinFilter, FilterLinear);
    device.setSamplerState(SamplerState::AddressU, AddressClamp);
    device.setSamplerState(SamplerState::AddressV, AddressClamp);
    device.setTextureStageState(StageState::ColorArg2, ArgDiffuse);
    device.setTextureStageState(StageState::AlphaArg2, ArgDiffuse);
    device.setTextureStageState(StageState::AlphaOp, StageModulate);
}

// Owning pointers are gathered first and visited after the mutex is released. No object can die
// during its visit, and the visitor may itself call functions that take m_poolMutex.
void Device::forEachDefaultPoolObject(const std::function<void(Resource&)>& visit)
{
    std::vector<std::shared_ptr<Resource>> alive;
    {
        std::lock_guard lock(m_poolMutex);
        for (const auto& w : m_defaultPool)
            if (auto r = w.lock())
                alive.push_back(std::move(r));
    }
    for (const auto& r : alive)
        visit(*r);
}

void Device::loseDevice(bool readyForReset)
{
    // Updated even if the device is already lost, so a second call can change whether a reset is
    // allowed, while onDeviceLost() runs once per loss.
    m_readyForReset = readyForReset;
    if (m_lost)
        return;
    m_lost = true;
    onDeviceLost();
}

} // namespace kv::gpu
