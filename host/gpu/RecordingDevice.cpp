/*
 * Keeps a text log of the calls made on a graphics device, while the Device base class does the
 * checking and state keeping, and answers device discovery from preset options. Calls whose
 * outcome belongs in the log run the base first, so that their line can end in the result; the
 * others are logged before they are forwarded. Surface copies move texels between CPU arrays, so
 * their effect can be read back without a GPU. installRecordingLibrary has to run before a library
 * is loaded: its loader leads to the library, the API and then the device, and each of these steps
 * can be made to fail through g_options.
 */
#include "host/gpu/RecordingDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kv::gpu {

namespace {

// Puts a space before every value, the first one too, so the result can be appended straight to a
// call's name: {64, 32} gives " 64 32". Enums have to be cast by the caller.
std::string join(std::initializer_list<long long> values)
{
    std::string text;
    for (long long v : values) {
        text += ' ';
        text += std::to_string(v);
    }
    return text;
}

// Ok gives an empty string, so a line without an arrow is either a success or a call whose result
// is not logged.
const char* resultText(Result r)
{
    switch (r) {
    case Result::Ok: return "";
    case Result::DeviceLost: return " -> lost";
    case Result::DeviceNotReset: return " -> not reset";
    case Result::OutOfVideoMemory: return " -> out of video memory";
    case Result::InvalidCall: return " -> invalid";
    default: return " -> failed";
    }
}

} // namespace

RecordingDevice::RecordingDevice(const Caps& caps, const PresentParameters& parameters) : Device(caps, parameters) {}

// The lock covers the append, so lines recorded from several threads each stay whole and land in
// the order the lock was taken.
void RecordingDevice::record(std::string line)
{
    const std::lock_guard hold(logLock);
    log.push_back(std::move(line));
}

void RecordingDevice::clearLog()
{
    const std::lock_guard hold(logLock);
    log.clear();
}

// Matches by prefix, not by call name: "setTexture" also counts the "setTextureStageState ..."
// lines, while "setTexture " with its trailing space does not. An empty prefix counts the whole
// log.
int RecordingDevice::count(const std::string& prefix) const
{
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& line) {
        return line.compare(0, prefix.size(), prefix) == 0;
    }));
}

std::shared_ptr<Texture> RecordingDevice::createTexture(int width, int height, uint32_t usage, Format format, Pool pool,
                                                        Result* result)
{
    // Logged ahead of the outcome, so a failed creation leaves the same line as a successful one.
    // A 64 by 32 ARGB8 render target in the default pool reads "createTexture 64 32 1 0 1".
    record("createTexture" + join({width, height, usage, static_cast<long long>(format), static_cast<long long>(pool)}));
    // A preset failure hits one render target request and is then cleared, so the next attempt
    // goes through to Device. Textures without the render target usage neither fail here nor use
    // it up.
    if ((usage & UsageRenderTarget) && failNextRenderTarget != Result::Ok) {
        if (result)
            *result = failNextRenderTarget;
        failNextRenderTarget = Result::Ok;
        return nullptr;
    }
    auto texture = Device::createTexture(width, height, usage, format, pool, result);
    // Render targets keep CPU pixels here so that copies can be checked.
    if (texture && texture->pool() == Pool::Default)
        texture->pixels().assign(size_t(width) * size_t(height), 0u);
    return texture;
}

std::shared_ptr<VertexBuffer> RecordingDevice::createVertexBuffer(int sizeInBytes, uint32_t usage)
{
    record("createVertexBuffer" + join({sizeInBytes, usage}));
    return Device::createVertexBuffer(sizeInBytes, usage);
}

std::shared_ptr<IndexBuffer> RecordingDevice::createIndexBuffer(int sizeInBytes, uint32_t usage)
{
    record("createIndexBuffer" + join({sizeInBytes, usage}));
    return Device::createIndexBuffer(sizeInBytes, usage);
}

Result RecordingDevice::updateSurface(Surface& source, Surface& target)
{
    Result r = Device::updateSurface(source, target);
    // A copy the base accepted still counts as lost while the device is lost, and the target's
    // texels then stay as they were.
    if (r == Result::Ok && isLost())
        r = Result::DeviceLost;
    // Needs a target that belongs to a texture, as texture() is null for other surfaces. The
    // assign also gives the target the source's texel count.
    if (r == Result::Ok)
        target.texture()->pixels().assign(source.pixels().begin(), source.pixels().end());
    record(std::string("updateSurface") + resultText(r));
    return r;
}

Result RecordingDevice::getRenderTargetData(Surface& source, Surface& target)
{
    const Result r = Device::getRenderTargetData(source, target);
    // Texels are copied for texture surfaces alone; a back buffer has no texture to read from, so
    // the target's pixels are not touched here.
    if (r == Result::Ok && source.kind() == Surface::Kind::TextureLevel)
        target.pixels().assign(source.texture()->pixels().begin(), source.texture()->pixels().end());
    record(std::string("getRenderTargetData") + resultText(r));
    return r;
}

void RecordingDevice::setRenderState(RenderState state, uint32_t value)
{
    record(std::string("setRenderState ") + renderStateName(state) + join({value}));
    Device::setRenderState(state, value);
}

void RecordingDevice::setSamplerState(SamplerState state, uint32_t value)
{
    record(std::string("setSamplerState ") + samplerStateName(state) + join({value}));
    Device::setSamplerState(state, value);
}

void RecordingDevice::setTextureStageState(StageState state, uint32_t value)
{
    record(std::string("setTextureStageState ") + stageStateName(state) + join({value}));
    Device::setTextureStageState(state, value);
}

void RecordingDevice::setTransform(TransformKind kind, const Matrix4& matrix)
{
    record("setTransform" + join({static_cast<long long>(kind)}));
    Device::setTransform(kind, matrix);
}

void RecordingDevice::setTexture(std::shared_ptr<Texture> texture)
{
    // The line is built before the pointer is moved into the base call, which would leave it
    // empty.
    record(texture ? "setTexture " + std::to_string(texture->width()) + "x" + std::to_string(texture->height())
                          : std::string("setTexture none"));
    Device::setTexture(std::move(texture));
}

Result RecordingDevice::setRenderTarget(std::shared_ptr<Surface> surface)
{
    std::string line = "setRenderTarget";
    if (surface)
        line += surface->kind() == Surface::Kind::BackBuffer ? " back" : " texture";
    // Unlike failNextRenderTarget this refusal is not cleared after use: texture targets keep
    // failing until the field is set back to Ok. A refused call does not reach Device, so the
    // target set before stays. The back buffer and a null surface are exempt.
    const bool refused = surface && surface->kind() != Surface::Kind::BackBuffer && refuseTextureTargets != Result::Ok;
    const Result r = refused ? refuseTextureTargets : Device::setRenderTarget(std::move(surface));
    record(line + resultText(r));
    return r;
}

void RecordingDevice::setVertexDeclaration(std::shared_ptr<VertexDeclaration> declaration)
{
    record(declaration ? "setVertexDeclaration" : "setVertexDeclaration none");
    Device::setVertexDeclaration(std::move(declaration));
}

void RecordingDevice::setStreamSource(std::shared_ptr<VertexBuffer> buffer, int stride)
{
    record("setStreamSource" + join({stride}));
    Device::setStreamSource(std::move(buffer), stride);
}

void RecordingDevice::setIndices(std::shared_ptr<IndexBuffer> buffer)
{
    record("setIndices");
    Device::setIndices(std::move(buffer));
}

// Logged and not forwarded, so the value changes nothing in how this device behaves.
void RecordingDevice::allowShortcuts(bool allowed)
{
    record(std::string("allowShortcuts ") + (allowed ? "1" : "0"));
}

Result RecordingDevice::beginScene()
{
    record("beginScene");
    return Device::beginScene();
}

Result RecordingDevice::endScene()
{
    record("endScene");
    return Device::endScene();
}

Result RecordingDevice::clear(uint32_t argb)
{
    char text[32];
    // Eight padded hex digits keep the lines equal in length: 0 gives "clear 00000000", 15 bytes
    // with the terminator, well within the buffer.
    std::snprintf(text, sizeof text, "clear %08X", argb);
    record(text);
    return Device::clear(argb);
}

Result RecordingDevice::drawPrimitive(Primitive type, int startVertex, int primitiveCount)
{
    const Result r = Device::drawPrimitive(type, startVertex, primitiveCount);
    // The primitive type appears as its number: two triangles of a list from vertex 0 give
    // "drawPrimitive 4 0 2", with the result after it on failure.
    record("drawPrimitive" + join({static_cast<long long>(type), startVertex, primitiveCount}) + resultText(r));
    return r;
}

Result RecordingDevice::drawIndexedPrimitive(Primitive type, int baseVertex, int minIndex, int vertexCount,
                                             int startIndex, int primitiveCount)
{
    const Result r = Device::drawIndexedPrimitive(type, baseVertex, minIndex, vertexCount, startIndex, primitiveCount);
    record("drawIndexedPrimitive" +
                  join({static_cast<long long>(type), baseVertex, minIndex, vertexCount, startIndex, primitiveCount}) +
                  resultText(r));
    return r;
}

Result RecordingDevice::present()
{
    const Result r = Device::present();
    record(std::string("present") + resultText(r));
    return r;
}

Result RecordingDevice::testCooperativeLevel()
{
    const Result r = Device::testCooperativeLevel();
    record(std::string("testCooperativeLevel") + resultText(r));
    return r;
}

Result RecordingDevice::reset(const PresentParameters& parameters)
{
    const Result r = Device::reset(parameters);
    // The mode comes from the requested parameters, so a refused reset still shows what was asked
    // for, as in "reset windowed -> not reset".
    record(std::string("reset") + (parameters.windowed ? " windowed" : " fullscreen") + resultText(r));
    return r;
}

void RecordingDevice::evictManagedResources()
{
    record("evictManagedResources");
}

// ---- the recording module ----

namespace {

// Read at the time of each call, not captured, so a later install also changes the answers of
// libraries and APIs already handed out.
RecordingOptions g_options;
// Points at the installer's own variable, which must outlive any device creation until another
// install replaces the pointer.
std::shared_ptr<RecordingDevice>* g_created = nullptr;

class RecordingApi : public Api {
public:
    bool getCaps(Caps& out) override
    {
        if (!g_options.capsReadable)
            return false;
        out = g_options.caps;
        return true;
    }
    bool getAdapterInfo(AdapterInfo& out) override
    {
        // Filled in even when the answer is false, unlike getCaps, which leaves its output alone
        // on failure.
        out = {"recording", "recording device"};
        return g_options.adapterReadable;
    }
    bool getDisplayMode(DisplayMode& out) override
    {
        // The first listed mode is the current one; with an empty list it is 0 by 0 at 32 bits,
        // and the call still succeeds.
        out = g_options.modes.empty() ? DisplayMode{} : g_options.modes.front();
        return true;
    }
    std::vector<DisplayMode> displayModes(int limit) override
    {
        std::vector<DisplayMode> modes = g_options.modes;
        // Keeps the first entries of the list. The limit must not be negative, since the cast
        // would turn it into a huge size.
        if (int(modes.size()) > limit)
            modes.resize(size_t(limit));
        return modes;
    }
    bool canRenderToTexture(Format, Format) override { return g_options.rendersToTexture; }
    std::shared_ptr<Device> createDevice(const PresentParameters& parameters, uint32_t) override
    {
        if (!g_options.createsDevice)
            return nullptr;
        auto device = std::make_shared<RecordingDevice>(g_options.caps, parameters);
        // The caller's pointer shares ownership, so the device and its log outlive the code that
        // asked for it. A further creation overwrites the pointer, and a failed one leaves it as
        // it was.
        if (g_created)
            *g_created = device;
        return device;
    }
};

std::unique_ptr<Api> createRecordingApi(int)
{
    if (!g_options.createsApi)
        return nullptr;
    return std::make_unique<RecordingApi>();
}

class RecordingLibrary : public Library {
public:
    CreateApiFunction findCreateFunction() override
    {
        return g_options.hasCreateFunction ? &createRecordingApi : nullptr;
    }
};

} // namespace

// The options are copied, so later edits to the caller's object have no effect until it is
// installed again. A null `created` means no device is handed back.
void installRecordingLibrary(const RecordingOptions& options, std::shared_ptr<RecordingDevice>* created)
{
    g_options = options;
    g_created = created;
    setLibraryLoader([]() -> std::unique_ptr<Library> {
        if (!g_options.loads)
            return nullptr;
        return std::make_unique<RecordingLibrary>();
    });
}

} // namespace kv::gpu
