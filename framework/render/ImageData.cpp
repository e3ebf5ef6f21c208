/*
 * Tracks a texture's size, release state and nested pixel access, entering itself with
 * ImageManager on construction and leaving on destruction when a manager exists.
 */
#include "framework/render/ImageData.h"

#include "framework/platform/TaskManager.h"
#include "framework/render/ImageManager.h"

namespace QZ2 {

ImageData::ImageData(int width_, int height_, int textureWidth_, int textureHeight_, bool managed_)
    : managed(managed_), width(width_), height(height_), textureWidth(textureWidth_), textureHeight(textureHeight_),
      uScale(textureWidth_ > 0 ? float(width_) / float(textureWidth_) : 1.0f),
      vScale(textureHeight_ > 0 ? float(height_) / float(textureHeight_) : 1.0f),
      lastUsed(TaskManager::frameTime())
{
    notePixelsChanged();
    if (ImageManager* manager = ImageManager::instance)
        manager->addImageData(this);
}

ImageData::~ImageData()
{
    notePixelsChanged();
    if (ImageManager* manager = ImageManager::instance)
        manager->removeImageData(this);
}

// Clearing the count drops accesses still open, so their later endAccess calls do not reach
// unlock.
void ImageData::releaseTexture()
{
    notePixelsChanged();
    released = true;
    lockCount = 0;
}

void ImageData::restore()
{
    notePixelsChanged();
    released = false;
}

// Only the outermost access locks, and its mode is the one recorded. After a failure the count
// stays below 1, so no endAccess is owed.
bool ImageData::beginAccess(bool readOnly)
{
    if (lockCount < 1) {
        if (!lock(readOnly))
            return false;
        lockCount = 1;
        firstLockReadOnly = readOnly;
        return true;
    }
    ++lockCount;
    return true;
}

void ImageData::endAccess()
{
    if (lockCount > 0 && --lockCount == 0)
        unlock();
}

} // namespace QZ2
