#pragma once
// Something a drawing pass can draw into: the back buffer (BufferD3D) or a
// render-target texture (ImageDataBufferD3D). The drawing context calls these
// around its records; the renderer binds the target's surface.
//
// Ownership: the renderer owns the back buffer's target; a texture target is
// the image data itself (reference counted). Main thread only.
#include "framework/core/BaseObject.h"
#include "framework/core/TypeRecords.h"

namespace QZ2 {

class Graphics;
class ImageData;

class iRenderTarget : public Interface {
    QZ2_INTERFACE(types::iRenderTarget)
public:
    // Drops the device surface.
    virtual void releaseSurface() = 0;
    // After beginScene, before the records are drawn.
    virtual void beforeDraw() = 0;
    // After a successful endScene.
    virtual void afterDraw() = 0;
    // Re-creates lost device objects.
    virtual void restore() = 0;
    // Restores when the surface is missing; true when there is one.
    virtual bool isReady() = 0;
    // A new drawing context for this target; the caller owns it.
    virtual Graphics* createGraphics() = 0;
    // The image data of a texture target, null for the back buffer.
    virtual ImageData* getImageData() = 0;
    // This part when asked for iRenderTarget's record, else null.
    virtual void* queryInterface(const TypeRecord* record)
    {
        return record == &types::iRenderTarget ? static_cast<iRenderTarget*>(this) : nullptr;
    }
};

} // namespace QZ2
