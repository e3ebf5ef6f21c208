#pragma once
// One declared resource of a section: its file and how the file is stored, its
// load state and error code, and its payload (images, a sound, a music stream,
// a font or a mask).
//
// Sections hold resources by reference count. A resource is built unloaded;
// `load` always ends with the loaded flag set, also after a failure, whose
// reason is the error code. Loads and unloads run on the loader thread or on the
// main thread, always under the resource manager's global lock, so one resource
// is never loaded twice at once; the loaded flag may be read without a lock.
#include <atomic>
#include <string>

#include "framework/core/BaseObject.h"
#include "framework/core/TypeRecords.h"
#include "framework/files/FileMode.h"

namespace QZ2 {

class PropertyNode;

class ResourceObject : public BaseObject {
    QZ2_OBJECT(types::ResourceObject)
public:
    // Error codes.
    static constexpr int kErrorNone = -1;
    static constexpr int kErrorUnspecified = 0;
    static constexpr int kErrorFileNotFound = 1;
    static constexpr int kErrorEmptyFileName = 2;
    static constexpr int kErrorInvalidFormat = 3;
    static constexpr int kErrorSubResource = 4;
    static constexpr int kErrorTooBig = 5;

    ResourceObject() = default;
    // A resource over `fileName`, normalised as declared files are.
    explicit ResourceObject(const std::string& fileName);
    // The base keys "file" and "archive" of a declaration; null leaves the defaults.
    explicit ResourceObject(const PropertyNode* node);

    virtual void load() = 0;
    // The payload: the resource itself for images and masks, else the object it loaded.
    virtual BaseObject* getData() = 0;
    // Back to unloaded (error -1); wakes the loader so a queued section refills.
    virtual void unload();
    // Whether something besides its section holds what the resource made (a sprite its
    // image, a painter a frame): unloading it then frees nothing, and a later load would
    // make a second copy. Kinds that do not tell answer true.
    [[nodiscard]] virtual bool isHeldOutside() const { return true; }
    // Packs the pictures it made until they are first drawn (a section that nothing
    // shows yet); kinds without pictures do nothing.
    virtual void packPicturesUntilDrawn() {}
    // True when the file name is not empty and equals the other's.
    virtual bool isSameResource(const ResourceObject* other) const;
    // "\"file\"", then " Loaded." when loaded, then " Error: <text> [<code>]" when in error.
    [[nodiscard]] virtual std::string getStatusText() const;
    virtual void setLoaded();
    virtual void setError(int code);
    // The file a fault is told by: the declared file, or what stands in for it.
    [[nodiscard]] virtual std::string sourceFile() const { return fileName; }

    void describe(std::string& out) const override;

    [[nodiscard]] static const char* getErrorText(int code);
    [[nodiscard]] bool isLoaded() const { return loaded.load(std::memory_order_acquire); }

    std::string fileName;
    std::atomic<bool> loaded{false}; // set last by a load, after everything it made
    int errorCode = kErrorNone;
    int weight = 1;
    FileMode storageMode = FILEMODE_DEFAULT;
    // Let go on purpose (ResourceManager::setAsideUnheldResources): its section counts
    // as loaded without it, so queueing the section again does not load it; asking for
    // it loads it and makes it part of the section again. Changed under both locks.
    std::atomic<bool> setAside{false};

protected:
    // `out` = `prefix` followed by this resource's base text.
    void describeWithPrefix(std::string& out, const std::string& prefix) const;
    // Unload steps every kind shares: wake the loader, clear the flag, clear the error.
    void resetLoadState();
    // Whether `fileName` exists on disk under its plain name.
    [[nodiscard]] static bool fileExistsOnDisk(const std::string& fileName);
};

// Border widths of a picture that dialog painters stretch: the integers of
// "offsetleft", "offsetright", "offsettop" and "offsetbottom", 0 for each one missing.
struct BorderOffsets {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};
BorderOffsets readBorderOffsets(const PropertyNode& node);

} // namespace QZ2
