#pragma once
// A graphics device that draws nothing and writes every call into a log, for
// unit tests of what the renderer sends and when. Its textures keep CPU pixels,
// so uploads and read-backs copy between them. `RecordingLibrary` stands in for
// the graphics module with every start-up step able to fail.
//
// Log lines look like "setRenderState SrcBlend 5", "drawIndexedPrimitive 4 0 0 8 0 4".
// Calls come from the main thread, except texture creation, which the resource
// loader's thread may do: writes to the log and `clearLog` are serialised.
#include <mutex>
#include <string>
#include <vector>

#include "host/gpu/GpuDevice.h"

namespace kv::gpu {

class RecordingDevice : public Device {
public:
    RecordingDevice(const Caps& caps, const PresentParameters& parameters);

    // Read it while no other thread draws or loads.
    std::vector<std::string> log;
    void clearLog();
    // Lines of the log that start with `prefix`.
    [[nodiscard]] int count(const std::string& prefix) const;
    // Makes the next createTexture of a render target fail with `result`.
    Result failNextRenderTarget = Result::Ok;
    // Makes setRenderTarget refuse texture surfaces with `result` while set.
    Result refuseTextureTargets = Result::Ok;

    std::shared_ptr<Texture> createTexture(int width, int height, uint32_t usage, Format format, Pool pool,
                                           Result* result = nullptr) override;
    std::shared_ptr<VertexBuffer> createVertexBuffer(int sizeInBytes, uint32_t usage) override;
    std::shared_ptr<IndexBuffer> createIndexBuffer(int sizeInBytes, uint32_t usage) override;
    Result updateSurface(Surface& source, Surface& target) override;
    Result getRenderTargetData(Surface& source, Surface& target) override;
    void setRenderState(RenderState state, uint32_t value) override;
    void setSamplerState(SamplerState state, uint32_t value) override;
    void setTextureStageState(StageState state, uint32_t value) override;
    void setTransform(TransformKind kind, const Matrix4& matrix) override;
    void setTexture(std::shared_ptr<Texture> texture) override;
    Result setRenderTarget(std::shared_ptr<Surface> surface) override;
    void setVertexDeclaration(std::shared_ptr<VertexDeclaration> declaration) override;
    void setStreamSource(std::shared_ptr<VertexBuffer> buffer, int stride) override;
    void setIndices(std::shared_ptr<IndexBuffer> buffer) override;
    void allowShortcuts(bool allowed) override;
    Result beginScene() override;
    Result endScene() override;
    Result clear(uint32_t argb) override;
    Result drawPrimitive(Primitive type, int startVertex, int primitiveCount) override;
    Result drawIndexedPrimitive(Primitive type, int baseVertex, int minIndex, int vertexCount, int startIndex,
                                int primitiveCount) override;
    Result present() override;
    Result testCooperativeLevel() override;
    Result reset(const PresentParameters& parameters) override;
    void evictManagedResources() override;

private:
    void record(std::string line);
    std::mutex logLock;
};

struct RecordingOptions {
    bool loads = true;          // the module loads
    bool hasCreateFunction = true;
    bool createsApi = true;
    bool capsReadable = true;
    bool adapterReadable = true;
    bool createsDevice = true;
    Caps caps{1024 * 4, 1024 * 4, false, false, true, true};
    std::vector<DisplayMode> modes{{800, 600, 32, Format::XRGB8}};
    bool rendersToTexture = true;
};

// Installs a loader whose module gives recording devices under `options`; each
// device made is also stored in `*created` when given. Undo with setLibraryLoader({}).
void installRecordingLibrary(const RecordingOptions& options, std::shared_ptr<RecordingDevice>* created = nullptr);

} // namespace kv::gpu
