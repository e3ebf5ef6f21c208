#pragma once
// The renderer on the host graphics device (host/gpu): loads the graphics
// module, creates the device for the game window's logical screen, sets the
// fixed states of the 2D pipeline, caches every state it sends (a state goes to
// the device only when it changes), draws the batched records, presents with
// vertical sync, and resets the device after a loss or a change of presentation.
//
// Owned like Renderer. Main thread only, except createTexture (loader thread:
// it makes a CPU-side managed texture and calls no GL) and the texture sharing
// (under its own lock; the textures' counts are atomic).
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "framework/render/Renderer.h"
#include "host/gpu/GpuDevice.h"

namespace QZ2 {

class VertexDeclarationD3D;

class RendererD3D : public Renderer {
    QZ2_OBJECT(types::RendererD3D)
public:
    // Texture-stage configurations.
    enum StageMode : int { StageAlphaMask = 0, StageModulate = 1, StageDiffuse = 2 };

    RendererD3D();
    ~RendererD3D() override;

    // The device of the global renderer when it is a RendererD3D, else null.
    static kv::gpu::Device* currentDevice();

    int initialize(int width, int height) override;
    int resetDevice() override;
    void updateProjection() override;
    void setProjectionSize(float width, float height) override;
    void applyScreenTransforms() override;
    void beginScene() override;
    bool endScene() override;
    void present() override;
    void restoreDevice() override;
    bool isDeviceLost() override { return deviceLost; }
    bool checkDeviceLost() override;
    void setDeviceLost() override { deviceLost = true; }
    void createScreenTarget() override;
    void setBlendMode(int mode) override;
    void setAlphaBlending(bool on) override;
    void setRenderTarget(iRenderTarget* target) override;
    void setTexture(ImageData* texture) override;
    void clear(uint32_t argb) override;
    void drawSlice(const VertexBufferSlice& slice) override;
    bool keepsPresentedFrame() override;
    using Renderer::createTexture;
    ImageData* createTexture(int width, int height, TexelStart start) override;
    ImageData* createRenderTarget(int width, int height, bool withAlpha) override;
    void evictManagedTextures() override;
    ImageData* shareTexture(const std::string& key) override;
    void offerTexture(const std::string& key, const ImageData& data) override;
    // Adds 520 (workstation unlocked) while full screen.
    bool handleMessage(Message* message) override;

    // The stage mode `drawSlice` picks for a texture.
    static int stageModeFor(const ImageData* texture);
    void setStageMode(int mode);

    std::unique_ptr<kv::gpu::Library> library;
    std::unique_ptr<kv::gpu::Api> direct3d;
    std::shared_ptr<kv::gpu::Device> device;
    kv::gpu::PresentParameters presentParameters;
    kv::gpu::Caps caps;
    kv::gpu::Matrix4 projection;
    kv::gpu::Matrix4 identity = kv::gpu::Matrix4::identity();
    bool deviceLost = false;
    SmartPtr<VertexDeclarationD3D> vertexDeclaration;
    int srcBlend = kv::gpu::BlendSrcAlpha;
    int destBlend = kv::gpu::BlendInvSrcAlpha;
    int alphaBlendOp = kv::gpu::BlendOpMax;
    bool separateAlphaOn = false;
    int stageMode = StageModulate;
    bool alphaBlendOn = true;

private:
    // A texture offered for sharing and what a new image data over it needs.
    struct OfferedTexture {
        std::weak_ptr<kv::gpu::Texture> texture;
        int width = 0;
        int height = 0;
        int textureWidth = 0;
        int textureHeight = 0;
        int pitch = 0;
        bool useAlpha = true;
        bool alphaOnly = false;
    };
    std::mutex offeredLock;
    std::unordered_map<std::string, OfferedTexture> offered; // under offeredLock

    void buildPresentParameters();
    void setRenderStates();
    void createSharedBuffers();
    void releaseDefaultPool();
};

} // namespace QZ2
