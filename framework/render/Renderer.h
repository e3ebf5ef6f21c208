#pragma once
// The renderer: the one object that talks to the graphics device. It holds what
// the drawing context and the device resources need (logical screen size, the
// shared vertex and index buffers, the current render target and texture, the
// texture-size rules) and declares the device operations; RendererD3D implements
// them on the host graphics device.
//
// One global instance (Renderer::instance), made and retained by the "renderer"
// command and released last at shutdown (after releaseResources). It listens on
// the game window's bus and resets the device when the presentation changes.
// Main thread only, except createTexture, which the loader thread calls.
#include <cstdint>
#include <string>

#include "framework/core/BaseObject.h"
#include "framework/core/SmartPtr.h"
#include "framework/core/TypeRecords.h"
#include "framework/platform/iMessageListener.h"
#include "framework/render/ShownFrame.h"
#include "framework/render/VertexBuffer.h"
#include "framework/render/VertexBufferSlice.h"

namespace QZ2 {

class BufferD3D;
class Graphics;
class Image;
class ImageData;
class iRenderTarget;
class PropertyNode;

class Renderer : public BaseObject, public iMessageListener, public iInstance<Renderer> {
    QZ2_OBJECT(types::Renderer)
public:
    enum ErrorCode : int {
        ErrorNone = 0,
        ErrorLibraryMissing = 1,
        ErrorNoCreateFunction = 2,
        ErrorStillLost = 3,
        ErrorNoInterface = 4,
        ErrorCaps = 5,
        ErrorTextureSize = 6,
        ErrorAdapter = 7,
        ErrorDevice = 8,
    };
    static constexpr int kMinimumTextureSize = 1024;
    // 16-bit indices reach at most this many vertices.
    static constexpr int kMaxVertexCount = 65536;

    // Joins the game window's bus (when there is a window).
    Renderer();
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    virtual int initialize(int width, int height) = 0;
    // 0 done, 3 the device is still lost.
    virtual int resetDevice() = 0;
    virtual void updateProjection() = 0;
    virtual void setProjectionSize(float width, float height) = 0;
    virtual void applyScreenTransforms() = 0;
    virtual void beginScene() = 0;
    // False when the device was found lost (a reset has then been tried).
    virtual bool endScene() = 0;
    virtual void present() = 0;
    virtual void restoreDevice() = 0;
    virtual bool isDeviceLost() = 0;
    virtual bool checkDeviceLost() = 0;
    virtual void setDeviceLost() = 0;
    virtual void createScreenTarget() = 0;
    // 0 blend, 1 additive, 2 multiply, 3 copy, 4 copy_color, 5 buffer, 6 silhouette
    // (kBlendSilhouette: blended as 0, in the drawing colour alone, the picture giving
    // only its alpha; a figure's outline for a rim round it).
    static constexpr int kBlendSilhouette = 6;
    virtual void setBlendMode(int mode) = 0;
    virtual void setAlphaBlending(bool on) = 0;
    virtual void setRenderTarget(iRenderTarget* target);
    virtual void setTexture(ImageData* texture);
    virtual void clear(uint32_t argb) = 0;
    virtual void drawSlice(const VertexBufferSlice& slice) = 0;
    // What a new texture's texels hold: `Cleared`, transparent white; `WrittenWhole`,
    // nothing yet, for a caller that writes every texel of it (its rounded size too)
    // before anything draws or reads it.
    enum class TexelStart { Cleared, WrittenWhole };
    // Null when a side exceeds 1024, without a device, or when the device refuses.
    virtual ImageData* createTexture(int width, int height, TexelStart start) = 0;
    ImageData* createTexture(int width, int height) { return createTexture(width, height, TexelStart::Cleared); }
    virtual ImageData* createRenderTarget(int width, int height, bool withAlpha) = 0;
    // After the drawing context wrote a textured polygon; nothing here.
    virtual void onSliceWritten(VertexBufferSlice* slice, iRenderTarget* target);
    virtual void evictManagedTextures() {}
    // Pictures made from the same files draw from one device texture: `key` names
    // the files and how they were read. Image data over the texture offered under
    // `key` while something still holds that texture, else null (the caller owns
    // the result and decodes the files itself). Any thread.
    virtual ImageData* shareTexture(const std::string& /*key*/) { return nullptr; }
    // Offers `data`'s texture under `key`: a picture just made from those files,
    // whose pixels stay theirs. Any thread, before `data` is drawn.
    virtual void offerTexture(const std::string& /*key*/, const ImageData& /*data*/) {}
    // Whether the picture last presented stays on screen until the next present.
    virtual bool keepsPresentedFrame() { return false; }

    // 514 resets; 517 resets while the window is full screen.
    bool handleMessage(Message* message) override;

    // New images (the caller owns them); without a texture they have no frame.
    Image* createImage(int width, int height);
    Image* createRenderTargetImage(int width, int height, bool withAlpha);
    static std::string getErrorText(int code);
    void releaseResources();
    void roundTextureSize(int& width, int& height) const;
    // The "vertices" setting, clamped to what 16-bit indices can reach.
    void setVertexCount(int count);
    // Drop the cached texture or target when it is released or destroyed, so the
    // next use sends it to the device again.
    void forget(ImageData* data);
    void forgetTarget(iRenderTarget* target);

    bool initialised = false;
    bool separateAlphaSupported = true;
    bool powerOfTwoTextures = false;
    bool squareTextures = false;
    BufferD3D* screenTarget = nullptr; // owned
    SmartPtr<VertexBuffer> vertexBuffer;
    SmartPtr<IndexBuffer> indexBuffer;
    int width = 0;
    int height = 0;
    int vertexCount = 40000;
    iRenderTarget* currentTarget = nullptr; // not owned
    ImageData* currentTexture = nullptr;    // not owned
    SmartPtr<Graphics> screenGraphics;
    // The screen's last presented frame, and a count of the renderer's changes
    // that make the screen draw differently from the same records.
    ShownFrame shownFrame;
    uint64_t screenChanges = 0;
};

// The "renderer" command: makes the renderer from the entry's "width", "height"
// and "vertices", initialises it and switches the window to `fullScreen`. On a
// failure it shows "Graphics initialization failed" and returns false (the
// caller clears the running flag). A screen size it cannot take is refused
// before anything is made, with a message naming `source` (the manifest).
bool runRendererCommand(const PropertyNode& entry, bool fullScreen, const std::string& source = "the manifest");
// Releases the global renderer (shutdown).
void destroyRenderer();

} // namespace QZ2
