/*
 * Keeps two lists of raw image-data pointers and, on each update, releases render-target textures
 * that have gone unused too long. One mutex covers the lists while they are walked, changed or
 * counted. The instance starts with one reference, which destroyInstance() gives back.
 */
#include "framework/render/ImageManager.h"

#include "framework/platform/TaskManager.h"
#include "framework/render/ImageData.h"

namespace QZ2 {

ImageManager::~ImageManager()
{
    if (instance == this)
        instance = nullptr;
}

ImageManager* ImageManager::createInstance()
{
    if (!instance) {
        instance = new ImageManager();
        instance->addRef();
    }
    return instance;
}

void ImageManager::destroyInstance()
{
    if (ImageManager* manager = instance) {
        instance = nullptr;
        manager->release();
    }
}

void ImageManager::update(int)
{
    if (TaskManager::instance)
        releaseIdle(TaskManager::frameTime());
}

void ImageManager::releaseIdle(int64_t now)
{
    MutexLock lock(mutex);
    for (int i = 0; i < renderTargetList.count; ++i) {
        ImageData* data = renderTargetList.items[i];
        // Elapsed time, not the stamps themselves: it is right across the clock's wrap.
        const uint32_t idle = static_cast<uint32_t>(now - data->lastUsed);
        // With a stamp of 4294967200 and `now` at 50, the 32-bit difference is 146 ms, so the
        // texture stays. Exactly 500 ms stays too.
        if (!data->released && idle > kIdleLimitMs)
            data->releaseTexture();
    }
}

void ImageManager::addImageData(ImageData* imageData)
{
    MutexLock lock(mutex);
    (imageData->managed ? managedList : renderTargetList).pushBack(imageData);
}

void ImageManager::removeImageData(ImageData* imageData)
{
    MutexLock lock(mutex);
    // Does not depend on `managed`, so the entry is found even if that flag changed after it was
    // added.
    if (!managedList.removeValue(imageData))
        renderTargetList.removeValue(imageData);
}

int ImageManager::managedCount()
{
    MutexLock lock(mutex);
    return managedList.count;
}

int ImageManager::renderTargetCount()
{
    MutexLock lock(mutex);
    return renderTargetList.count;
}

} // namespace QZ2
