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
        releaseIdle(TaskManager::instance->now);
}

void ImageManager::releaseIdle(int64_t now)
{
    const int64_t limit = now - kIdleLimitMs;
    MutexLock lock(mutex);
    for (int i = 0; i < renderTargetList.count; ++i) {
        ImageData* data = renderTargetList.items[i];
        if (!data->released && data->lastUsed < limit)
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
