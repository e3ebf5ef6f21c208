/*
 * Sets up the graphics device, rebuilds it after a loss, makes and shares textures, and turns
 * vertex slices into draw calls. Blend, alpha and texture-stage states are mirrored in members so
 * that the device is called only when a value differs; setRenderStates() must therefore bring
 * mirrors and device back in step after a reset. A loss is noticed in endScene(), which calls
 * resetDevice(): default-pool resources are released, the device is reset, and buffers, states and
 * projection are made again. Render-target textures come back later, at their next use.
 */
#include "framework/render/RendererD3D.h"

#include "framework/core/Platform.h"
#include "framework/platform/GameWindow.h"
#include "framework/platform/Message.h"
#include "framework/platform/TaskManager.h"
#include "framework/render/Graphics.h"
#include "framework/render/ImageDataD3D.h"
#include "framework/render/VertexBufferD3D.h"
#include "framework/render/ImageManager.h"

namespace QZ2 {

using namespace kv::gpu;

namespace {

// The states of texture stage 0 that the three stage modes set.
struct StageSetting {
    uint32_t colorOp, colorArg1, alphaOp, alphaArg1;
};
// Indexed by the stage mode, so the rows must keep the order of the mode values.
constexpr StageSetting kStageModes[3] = {
    {StageSelectArg1, ArgDiffuse, kv::gpu::StageModulate, ArgTexture},                 // 0: alpha mask tinted
    {kv::gpu::StageModulate, ArgTexture, kv::gpu::StageModulate, ArgTexture},          // 1: texture x colour
    {StageSelectArg1, ArgDiffuse, StageSelectArg1, ArgDiffuse},                        // 2: colour only
};

} // namespace

RendererD3D::RendererD3D() = default;

RendererD3D::~RendererD3D()
{
    // What was made from the device goes before the device, and the device before the interface
    // and library it came from. Base-class members such as vertexBuffer would otherwise outlive
    // the device, since they are destroyed after this class's own. Nulling screenTarget keeps the
    // base destructor from deleting it twice.
    vertexBuffer = nullptr;
    indexBuffer = nullptr;
    vertexDeclaration = nullptr;
    screenGraphics = nullptr;
    delete screenTarget;
    screenTarget = nullptr;
    device.reset();
    direct3d.reset();
    library.reset();
}

Device* RendererD3D::currentDevice()
{
    // Gives null when there is no renderer, when it is of another type, or when it has no device
    // yet; callers have to test for that.
    auto* renderer = dynamic_cast<RendererD3D*>(Renderer::instance);
    return renderer ? renderer->device.get() : nullptr;
}

int RendererD3D::initialize(int w, int h)
{
    width = w;
    height = h;
    {
        // A new device: textures made for the one before are not handed out again.
        std::lock_guard lock(offeredLock);
        offered.clear();
    }
    library = loadLibrary();
    if (!library)
        return ErrorLibraryMissing;
    CreateApiFunction create = library->findCreateFunction();
    if (!create)
        return ErrorNoCreateFunction;
    direct3d = create(kInterfaceVersion);
    if (!direct3d)
        return ErrorNoInterface;
    if (!direct3d->getCaps(caps))
        return ErrorCaps;
    // createTexture() and createRenderTarget() refuse sides above this same limit. As 1024 is
    // itself a power of two, rounding never carries an accepted size past what the device can
    // take.
    if (caps.maxTextureWidth < kMinimumTextureSize || caps.maxTextureHeight < kMinimumTextureSize)
        return ErrorTextureSize;
    buildPresentParameters();
    // The multithreaded flag is needed because the loader thread creates textures while the main
    // thread draws.
    const uint32_t behaviour =
        (caps.hardwareTransform ? CreateHardwareVertexProcessing : CreateSoftwareVertexProcessing) |
        CreateMultithreaded;
    device = direct3d->createDevice(presentParameters, behaviour);
    if (!device)
        return ErrorDevice;
    createScreenTarget();
    setRenderStates();
    updateProjection();
    createSharedBuffers();
    AdapterInfo adapter;
    if (!direct3d->getAdapterInfo(adapter))
        return ErrorAdapter;
    // roundTextureSize() reads these rules, so textures should be made only after this point.
    powerOfTwoTextures = caps.powerOfTwoTextures;
    squareTextures = caps.squareTexturesOnly;
    separateAlphaSupported = caps.separateAlphaBlend;
    initialised = true;
    return ErrorNone;
}

void RendererD3D::buildPresentParameters()
{
    presentParameters = PresentParameters{};
    presentParameters.backBufferWidth = width;
    presentParameters.backBufferHeight = height;
    DisplayMode mode;
    if (direct3d && direct3d->getDisplayMode(mode))
        presentParameters.backBufferFormat = mode.format;
    presentParameters.backBufferCount = 1;
    const GameWindow* window = GameWindow::instance;
    // A full-screen window that is minimised counts as windowed here, as does having no window at
    // all.
    presentParameters.windowed = !window || !window->isFullScreen() || window->minimised;
    presentParameters.waitForVerticalSync = true;
}

void RendererD3D::setRenderStates()
{
    // The mirrors are assigned directly: the setters compare with the old values and would skip
    // calls that the fresh device needs.
    stageMode = StageModulate;
    alphaBlendOn = true;
    srcBlend = BlendSrcAlpha;
    destBlend = BlendInvSrcAlpha;
    alphaBlendOp = BlendOpMax;
    separateAlphaOn = false;
    setTwoDimensionalStates(*device);
    device->clear(0);
    // Read back from the device, so that setBlendMode() compares with the real values and not with
    // the ones assumed above.
    separateAlphaOn = device->getRenderState(RenderState::SeparateAlphaBlendEnable) == 1 && separateAlphaSupported;
    alphaBlendOp = int(device->getRenderState(RenderState::BlendOpAlpha));
}

void RendererD3D::createSharedBuffers()
{
    vertexBuffer = nullptr;
    indexBuffer = nullptr;
    vertexDeclaration = nullptr;
    auto* vertices = new VertexBufferD3D(vertexCount);
    // A quad takes 4 vertices and 6 indices, hence three indices for every two vertices: 40000
    // vertices get 60000 indices.
    auto* indices = new IndexBufferD3D(vertexCount * 3 / 2);
    vertexBuffer = vertices;
    indexBuffer = indices;
    vertexDeclaration = new VertexDeclarationD3D();
    device->setVertexDeclaration(vertexDeclaration->declaration);
    device->setStreamSource(vertices->buffer, 28);
    device->setIndices(indices->buffer);
}

void RendererD3D::createScreenTarget()
{
    if (!device)
        return;
    ++screenChanges;
    screenGraphics = nullptr;
    // A pointer left to the deleted target could equal the address of the new one, and
    // setRenderTarget() would then skip binding it.
    if (currentTarget == screenTarget)
        currentTarget = nullptr;
    delete screenTarget;
    screenTarget = new BufferD3D(width, height, device->getBackBuffer());
    screenGraphics = screenTarget->createGraphics();
}

void RendererD3D::updateProjection()
{
    ++screenChanges;
    // Kept as well as sent, so that applyScreenTransforms() can put it back after an off-screen
    // pass has replaced it through setProjectionSize().
    projection = Matrix4::orthographic(float(width), float(height), -2.0f, 10.0f);
    applyScreenTransforms();
}

void RendererD3D::setProjectionSize(float w, float h)
{
    if (device)
        device->setTransform(TransformKind::Projection, Matrix4::orthographic(w, h, -2.0f, 10.0f));
}

void RendererD3D::applyScreenTransforms()
{
    if (!device)
        return;
    device->setTransform(TransformKind::World, identity);
    device->setTransform(TransformKind::View, identity);
    device->setTransform(TransformKind::Projection, projection);
}

void RendererD3D::releaseDefaultPool()
{
    ++screenChanges;
    // The walk holds the manager's lock. Releasing a render target's texture neither adds to nor
    // removes from the lists, so the walk stays valid; the system copies remain for the later
    // restore.
    if (ImageManager::instance)
        ImageManager::instance->forEachRenderTarget([](ImageData* data) { data->releaseTexture(); });
    if (screenTarget)
        screenTarget->releaseSurface();
    vertexBuffer = nullptr;
    indexBuffer = nullptr;
    vertexDeclaration = nullptr;
    // Whatever was bound is gone or re-made: the next use sends it again.
    currentTexture = nullptr;
    currentTarget = nullptr;
}

int RendererD3D::resetDevice()
{
    ++screenChanges;
    if (!device)
        return ErrorStillLost;
    // Direct3D refuses to reset a device while default-pool resources are still held, so they go
    // first.
    releaseDefaultPool();
    // While the device is still lost a reset cannot succeed, so only the back buffer and shared
    // buffers are fetched again. deviceLost is left alone, so a loss already noted makes the next
    // endScene() try once more.
    if (device->testCooperativeLevel() == Result::DeviceLost) {
        if (screenTarget)
            screenTarget->surface = device->getBackBuffer();
        createSharedBuffers();
        return ErrorStillLost;
    }
    buildPresentParameters();
    device->reset(presentParameters); // a failure shows as a lost device at the next scene's end
    if (screenTarget)
        screenTarget->surface = device->getBackBuffer();
    createSharedBuffers();
    setRenderStates();
    // The device forgets its transforms too; pre-transformed drawing still
    // depends on the projection here.
    updateProjection();
    // Once the flag is set, checkDeviceLost() no longer asks the device; left standing, it would
    // cause another reset at the end of each scene.
    deviceLost = false;
    return ErrorNone;
}

void RendererD3D::restoreDevice()
{
    resetDevice();
}

void RendererD3D::beginScene()
{
    if (device)
        device->beginScene();
}

bool RendererD3D::endScene()
{
    if (!device)
        return false;
    device->endScene();
    if (checkDeviceLost()) {
        resetDevice();
        return false;
    }
    return true;
}

void RendererD3D::present()
{
    if (device)
        device->present();
    shownFrame.presented();
}

bool RendererD3D::keepsPresentedFrame()
{
    return device && !deviceLost && device->keepsPresentedFrame();
}

bool RendererD3D::checkDeviceLost()
{
    if (!deviceLost && device)
        deviceLost = device->testCooperativeLevel() != Result::Ok;
    return deviceLost;
}

void RendererD3D::setBlendMode(int mode)
{
    // Starting from the current factors means that an unknown mode changes neither of them and
    // only switches separate alpha off.
    int src = srcBlend, dst = destBlend;
    bool separate = false;
    switch (mode) {
    case 0:
    case kBlendSilhouette: src = BlendSrcAlpha; dst = BlendInvSrcAlpha; break;
    case 1: src = BlendSrcAlpha; dst = BlendOne; break;
    // The result is source x src + destination x dst, so here a source of 0.5 over 0.8 gives 0.5 x
    // 0.8 + 0 = 0.4.
    case 2: src = BlendDestColor; dst = BlendZero; break;
    case 3:
    case 4: src = BlendOne; dst = BlendZero; break;
    // Colours blend as in mode 0, but with separate alpha the larger alpha wins: 0.3 drawn over
    // 0.8 leaves 0.8, where mode 0 would give 0.3 x 0.3 + 0.8 x 0.7 = 0.65 and make the target
    // more transparent.
    case 5:
        src = BlendSrcAlpha;
        dst = BlendInvSrcAlpha;
        separate = separateAlphaSupported;
        break;
    default: break;
    }
    if (!device)
        return;
    if (src != srcBlend) {
        srcBlend = src;
        device->setRenderState(RenderState::SrcBlend, uint32_t(src));
    }
    if (dst != destBlend) {
        destBlend = dst;
        device->setRenderState(RenderState::DestBlend, uint32_t(dst));
    }
    if (separate != separateAlphaOn) {
        separateAlphaOn = separate;
        device->setRenderState(RenderState::SeparateAlphaBlendEnable, separate ? 1 : 0);
    }
    // The alpha operation has an effect only with separate alpha on, so it is corrected only then;
    // setRenderStates() may have read another value from the device.
    if (separateAlphaOn && alphaBlendOp != BlendOpMax) {
        alphaBlendOp = BlendOpMax;
        device->setRenderState(RenderState::BlendOpAlpha, BlendOpMax);
    }
}

void RendererD3D::setAlphaBlending(bool on)
{
    // Without a device the mirror stays unchanged too, so the two cannot drift apart.
    if (on == alphaBlendOn || !device)
        return;
    alphaBlendOn = on;
    device->setRenderState(RenderState::AlphaBlendEnable, on ? 1 : 0);
}

int RendererD3D::stageModeFor(const ImageData* texture)
{
    if (!texture)
        return StageDiffuse;
    return texture->alphaOnly ? StageAlphaMask : StageModulate;
}

void RendererD3D::setStageMode(int mode)
{
    // The range check also guards the table lookup below.
    if (mode == stageMode || mode < 0 || mode > 2 || !device)
        return;
    // Only the states in which the two rows differ are sent: going from mode 1 to mode 0 changes
    // the colour operation and argument and leaves both alpha states alone.
    const StageSetting& from = kStageModes[stageMode];
    const StageSetting& to = kStageModes[mode];
    if (from.colorOp != to.colorOp)
        device->setTextureStageState(StageState::ColorOp, to.colorOp);
    if (from.colorArg1 != to.colorArg1)
        device->setTextureStageState(StageState::ColorArg1, to.colorArg1);
    if (from.alphaOp != to.alphaOp)
        device->setTextureStageState(StageState::AlphaOp, to.alphaOp);
    if (from.alphaArg1 != to.alphaArg1)
        device->setTextureStageState(StageState::AlphaArg1, to.alphaArg1);
    stageMode = mode;
}

void RendererD3D::setRenderTarget(iRenderTarget* target)
{
    if (target == currentTarget || !target || !device)
        return;
    auto* buffer = dynamic_cast<BufferD3D*>(target);
    if (!buffer)
        return;
    // A released render target is rebuilt from its system copy here. The back buffer's restore()
    // does nothing, so a missing surface there ends as InvalidCall below.
    if (!buffer->surface)
        target->restore();
    const Result result = buffer->surface ? device->setRenderTarget(buffer->surface) : Result::InvalidCall;
    if (result != Result::Ok) {
        // The current target stays as it was: the pass must not draw into it.
        Platform::debugLog("", "Error: the graphics device refused a render target of " +
                                   std::to_string(buffer->width) + " x " + std::to_string(buffer->height) +
                                   " (result " + std::to_string(int(result)) + ")\n");
        return;
    }
    // Recorded only once the device has accepted the target; the base method also sets the
    // projection that fits it.
    Renderer::setRenderTarget(target);
}

void RendererD3D::setTexture(ImageData* texture)
{
    // Stamped on every use, also when already current: the image manager
    // releases render targets whose stamp grows old.
    if (texture)
        texture->lastUsed = TaskManager::frameTime();
    // A render target released since its last use does not stop here, because its releaseTexture()
    // cleared currentTexture through forget().
    if (texture == currentTexture || !device)
        return;
    std::shared_ptr<Texture> deviceTexture;
    // Goes through getTexture() and not the member, since that is where a released render target
    // restores itself. A null texture leaves this empty, which unbinds the stage.
    if (auto* d3d = dynamic_cast<ImageDataD3D*>(texture))
        deviceTexture = d3d->getTexture();
    device->setTexture(std::move(deviceTexture));
    Renderer::setTexture(texture);
}

void RendererD3D::clear(uint32_t argb)
{
    if (device)
        device->clear(argb);
}

void RendererD3D::drawSlice(const VertexBufferSlice& slice)
{
    if (isDeviceLost() || !device)
        return;
    if (slice.kind == VertexBufferSlice::Clear) {
        clear(slice.clearColour);
        return;
    }
    setBlendMode(slice.blendMode);
    setAlphaBlending(slice.alphaBlend);
    // A silhouette forces the alpha mask, so the colour comes from the vertices and the picture
    // gives only its alpha. Without a texture it falls back to plain colour.
    setStageMode(slice.blendMode == kBlendSilhouette && slice.texture ? StageAlphaMask : stageModeFor(slice.texture));
    const int first = int(slice.firstVertex);
    const int count = int(slice.vertexCount);
    if (slice.kind == VertexBufferSlice::Triangles) {
        setTexture(slice.texture);
        switch (slice.primitive) {
        case 0:
            // Only whole triangles are drawn: 7 indices give 2 and the last index is ignored.
            if (slice.indexCount >= 3)
                device->drawIndexedPrimitive(Primitive::TriangleList, 0, first, count, int(slice.firstIndex),
                                             int(slice.indexCount / 3));
            break;
        case 1:
            // In a strip or a fan each vertex after the second adds a triangle, so 4 vertices give
            // 2.
            if (count >= 3)
                device->drawPrimitive(Primitive::TriangleStrip, first, count - 2);
            break;
        case 2:
            if (count >= 3)
                device->drawPrimitive(Primitive::TriangleFan, first, count - 2);
            break;
        default: break;
        }
    } else if (slice.kind == VertexBufferSlice::Lines) {
        setTexture(nullptr);
        // A list pairs its vertices while a strip joins each to the one before: 5 vertices give 2
        // separate lines or 4 joined ones.
        if (slice.primitive == 0 && count >= 2)
            device->drawPrimitive(Primitive::LineList, first, count / 2);
        else if (slice.primitive == 1 && count >= 2)
            device->drawPrimitive(Primitive::LineStrip, first, count - 1);
    }
}

ImageData* RendererD3D::createTexture(int w, int h, TexelStart start)
{
    if (!device || w > kMinimumTextureSize || h > kMinimumTextureSize)
        return nullptr;
    int tw = w, th = h;
    roundTextureSize(tw, th);
    const bool cleared = start == TexelStart::Cleared;
    auto texture = device->createTexture(tw, th, cleared ? UsageNone : UsageWriteOnly, Format::ARGB8, Pool::Managed);
    if (!texture)
        return nullptr;
    auto* data = new ImageDataD3D(w, h, std::move(texture), tw, th, true);
    // Covers the rounded size, so texels beyond the picture's edge are transparent as well.
    if (cleared)
        data->clear();
    return data;
}

ImageData* RendererD3D::shareTexture(const std::string& key)
{
    std::lock_guard lock(offeredLock);
    const auto found = offered.find(key);
    if (found == offered.end())
        return nullptr;
    const OfferedTexture& entry = found->second;
    // The map holds weak pointers, so an offer alone keeps no texture alive. lock() either takes a
    // share that the new image data keeps, or shows that the last holder has gone, and then the
    // entry is dropped.
    std::shared_ptr<Texture> texture = entry.texture.lock();
    if (!texture) {
        offered.erase(found);
        return nullptr;
    }
    auto* data = new ImageDataD3D(entry.width, entry.height, std::move(texture), entry.textureWidth,
                                  entry.textureHeight, true);
    // A lock would normally set the pitch, but this object has not been locked, so the value comes
    // from the picture that was offered.
    data->pitch = entry.pitch;
    data->useAlpha = entry.useAlpha;
    data->alphaOnly = entry.alphaOnly;
    return data;
}

void RendererD3D::offerTexture(const std::string& key, const ImageData& data)
{
    const auto* source = data.isKindOf(types::ImageDataD3D) ? static_cast<const ImageDataD3D*>(&data) : nullptr;
    // Render targets change their pixels; only an ordinary managed texture is offered.
    if (!source || !source->texture || !source->managed || data.isKindOf(types::ImageDataBufferD3D))
        return;
    std::lock_guard lock(offeredLock);
    // Entries whose textures have gone are dropped as others come.
    std::erase_if(offered, [](const auto& entry) { return entry.second.texture.expired(); });
    // A later offer under the same key replaces the earlier one; image data already sharing the
    // old texture keep it.
    offered[key] = OfferedTexture{source->texture, data.width,   data.height,  data.textureWidth,
                                  data.textureHeight, data.pitch, data.useAlpha, data.alphaOnly};
}

ImageData* RendererD3D::createRenderTarget(int w, int h, bool withAlpha)
{
    if (!device || w > kMinimumTextureSize || h > kMinimumTextureSize)
        return nullptr;
    int tw = w, th = h;
    roundTextureSize(tw, th);
    const Format format = withAlpha ? Format::ARGB8 : Format::XRGB8;
    auto texture = device->createTexture(tw, th, UsageRenderTarget, format, Pool::Default);
    if (!texture)
        return nullptr;
    // Same size and format as the texture, because the copies in both directions need matching
    // surfaces.
    auto systemCopy = device->createOffscreenPlainSurface(tw, th, format);
    // Must be taken before the texture is moved into the new object on the next line.
    auto surface = texture->surfaceLevel0();
    auto* data = new ImageDataBufferD3D(w, h, std::move(texture), tw, th, std::move(surface), std::move(systemCopy),
                                        format);
    data->useAlpha = withAlpha;
    // Locks and fills the system copy, and the unlock uploads it, so copy and texture start out
    // equal.
    data->clear();
    return data;
}

void RendererD3D::evictManagedTextures()
{
    if (device)
        device->evictManagedResources();
}

bool RendererD3D::handleMessage(Message* message)
{
    if (message && message->kind == MessageType::WorkstationUnlocked && GameWindow::instance &&
        GameWindow::instance->isFullScreen()) {
        // The base method is not called on this path, but the screen change is still counted, by
        // resetDevice() itself.
        resetDevice();
        return false;
    }
    return Renderer::handleMessage(message);
}

} // namespace QZ2
