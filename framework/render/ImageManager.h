#pragma once
// The per-frame task that gives up render-target textures nobody has drawn for
// half a second (they restore themselves from their system copies when next
// used). It lists every image data made while it exists: managed textures and
// render targets apart; managed textures are never released here.
//
// One instance (ImageManager::instance), made by the "imagemanager" command and
// released at shutdown. Image data are made and destroyed on the loader thread
// as well as the main thread, so the lists are guarded by a lock; `update` runs
// on the main thread.
#include <cstdint>

#include "framework/core/QZVector.h"
#include "framework/core/SharedInstance.h"
#include "framework/platform/Mutex.h"
#include "framework/platform/iTask.h"

namespace QZ2 {

class ImageData;

class ImageManager : public iTask, public iSharedInstance<ImageManager> {
    QZ2_OBJECT(types::ImageManager)
public:
    static constexpr int64_t kIdleLimitMs = 500;

    ImageManager() = default;
    ~ImageManager() override;
    ImageManager(const ImageManager&) = delete;
    ImageManager& operator=(const ImageManager&) = delete;

    // The "imagemanager" command: makes the instance (retained by it) when there is none.
    static ImageManager* createInstance();
    // Releases the instance made by createInstance.
    static void destroyInstance();

    void update(int elapsedMs) override;
    // Releases render targets not drawn for more than 500 ms before `now`; the
    // time since their last use is taken modulo the 32-bit clock's wrap.
    void releaseIdle(int64_t now);
    void addImageData(ImageData* imageData);
    void removeImageData(ImageData* imageData);
    [[nodiscard]] int managedCount();
    [[nodiscard]] int renderTargetCount();
    // Calls `visit` for every listed render target, under the lock.
    template <class F>
    void forEachRenderTarget(F visit)
    {
        MutexLock lock(mutex);
        for (int i = 0; i < renderTargetList.count; ++i)
            visit(renderTargetList.items[i]);
    }

    QZVector<ImageData*> managedList;      // no references
    QZVector<ImageData*> renderTargetList; // no references

private:
    MutexWin32 mutex{"ImageManager"};
};

} // namespace QZ2
