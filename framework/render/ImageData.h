#pragma once
// A texture as the framework sees it: the picture's size, the texture's (often
// larger) size and the scale between them, the nested lock count, and the marks
// that decoders (modified), the renderer (lastUsed, useAlpha, alphaOnly) and the
// image manager (managed, released) keep. The device-backed implementations are
// in framework/render (ImageDataD3D, ImageDataBufferD3D).
//
// Ownership: reference counted; frames, loaders and the renderer hold it.
// Threads: made, locked and filled on the loader thread or the main thread; the
// texture is only drawn (and render targets released) on the main thread.
#include <atomic>
#include <cstdint>

#include "framework/core/BaseObject.h"
#include "framework/core/TypeRecords.h"

namespace QZ2 {

class ImageData : public BaseObject {
    QZ2_OBJECT(types::ImageData)
public:
    // Registers itself with the image manager, when there is one.
    ImageData(int width, int height, int textureWidth, int textureHeight, bool managed);
    ~ImageData() override;
    ImageData(const ImageData&) = delete;
    ImageData& operator=(const ImageData&) = delete;

    // Counts every change of any texture's pixels or existence (made, freed,
    // locked for writing, drawn into, restored, released), from any thread: while
    // it stands still, a texture drawn again shows the same pixels.
    static inline std::atomic<uint64_t> pixelChanges{0};
    static void notePixelsChanged() { pixelChanges.fetch_add(1, std::memory_order_relaxed); }

    // Gives the texture up (the reference count's release() is another thing).
    virtual void releaseTexture();
    virtual void restore();
    // The locked pixels, valid while locked.
    virtual void* getBits() = 0;
    virtual void clear() {}
    virtual bool lock(bool readOnly) = 0;
    virtual bool unlock() = 0;
    // Packs the pixels of a picture not yet drawn until its first draw or lock (any
    // thread); nothing for a picture that cannot wait so.
    virtual void packUntilDrawn() {}

    // Nested access through `lockCount`: the first access really locks (its mode
    // stays for the nesting), the last end really unlocks. False when the first
    // lock fails; then there is nothing to end.
    bool beginAccess(bool readOnly);
    void endAccess();

    int pitch = 0;
    int bytesPerPixel = 4;
    bool managed = true;
    bool released = false;
    bool modified = false;
    int lockCount = 0;
    bool firstLockReadOnly = false;
    int width = 0;
    int height = 0;
    int textureWidth = 0;
    int textureHeight = 0;
    float uScale = 1.0f;
    float vScale = 1.0f;
    bool useAlpha = true;
    bool alphaOnly = false;
    int64_t lastUsed = 0;
};

} // namespace QZ2
