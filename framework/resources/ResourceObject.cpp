/*
 * Keeps the state that resources of every kind share: the file path, the storage mode, the loaded
 * flag and the last error. A load ends in setLoaded or setError, and unload puts both back to
 * their starting values so that the resource can be loaded again. Errors are reported from here
 * too, which spares the derived classes from doing it.
 */
#include "framework/resources/ResourceObject.h"

#include <filesystem>

#include "framework/core/DataFaults.h"
#include "framework/core/Platform.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/files/Files.h"
#include "framework/resources/ResourceManager.h"

namespace QZ2 {

ResourceObject::ResourceObject(const std::string& name)
{
    if (!name.empty())
        fileName = makeResourcePath(name);
}

ResourceObject::ResourceObject(const PropertyNode* node)
{
    if (!node)
        return;
    const std::string file = node->getString("file");
    if (!file.empty())
        fileName = makeResourcePath(file);
    // Only the four words select a mode; anything else is the default.
    const std::string_view words[4] = {fileModeNames[1], fileModeNames[2], fileModeNames[3], fileModeNames[4]};
    // The words are names 1 to 4, so a match at place 0 gives mode 1 and one at place 3 gives mode
    // 4; no match gives -1 + 1 = 0.
    storageMode = node->getEnum("archive", words, 4, -1) + 1;
}

void ResourceObject::resetLoadState()
{
    // Woken because a section still queued may now have something to load. There may be no manager
    // at all.
    if (ResourceManager::instance)
        ResourceManager::instance->resumeLoaderThread();
    loaded.store(false, std::memory_order_release);
    errorCode = kErrorNone;
}

// Resets the state only; a class with a payload overrides this to free it.
void ResourceObject::unload()
{
    resetLoadState();
}

bool ResourceObject::isSameResource(const ResourceObject* other) const
{
    // Two resources without a file name are never the same.
    return other && !fileName.empty() && fileName == other->fileName;
}

std::string ResourceObject::getStatusText() const
{
    std::string text = "\"" + fileName + "\"";
    if (isLoaded())
        text += " Loaded.";
    if (errorCode != kErrorNone)
        text += std::string(" Error: ") + getErrorText(errorCode) + " [" + std::to_string(errorCode) + "]";
    return text;
}

void ResourceObject::setLoaded()
{
    // Release order makes all that the load wrote visible to a thread that reads the flag with
    // acquire. getResource reads the flag and then errorCode without the global lock, so an error
    // belongs before this call.
    loaded.store(true, std::memory_order_release);
}

void ResourceObject::setError(int code)
{
    errorCode = code;
    // A picture or sound that does not load would otherwise just be missing on screen
    // (or leave a button without a picture that takes no clicks): the player is told.
    if (code != kErrorNone) {
        // Virtual: an image made from its mask alone is reported under the mask's name.
        const std::string file = sourceFile();
        Platform::debugLog("", "Error: the resource \"" + file + "\" did not load: " + getErrorText(code) + "\n");
        // The game plays on without a sound or its tune; without a picture or a font a
        // screen would lose its words or a button its place.
        const bool missable = isKindOf(types::ResourceSound) || isKindOf(types::ResourceStream) ||
                              DataFaults::isMarkedMissable(file);
        // Only kErrorFileNotFound is reported as missing; any other code, an empty file name
        // included, is reported as damaged.
        DataFaults::report(file.empty() ? std::string("(no file named)") : file,
                           code == kErrorFileNotFound ? "missing" : "damaged",
                           missable ? DataFaults::Need::Missable : DataFaults::Need::Essential);
    }
}

void ResourceObject::describe(std::string& out) const
{
    BaseObject::describe(out);
    out += getStatusText();
}

void ResourceObject::describeWithPrefix(std::string& out, const std::string& prefix) const
{
    // The qualified call bypasses overrides, so a derived describe can use this method without
    // calling itself. `out` is replaced, not appended to.
    std::string base;
    ResourceObject::describe(base);
    out = prefix + base;
}

const char* ResourceObject::getErrorText(int code)
{
    switch (code) {
    case kErrorNone:
        return "None.";
    case kErrorUnspecified:
        return "Unspecified.";
    case kErrorFileNotFound:
        return "File not found.";
    case kErrorEmptyFileName:
        return "Filename is empty.";
    case kErrorInvalidFormat:
        return "Invalid format.";
    case kErrorSubResource:
        return "A sub-resource didn't load.";
    case kErrorTooBig:
        return "The file or the dimensions is too big.";
    default:
        return "Unknown.";
    }
}

bool ResourceObject::fileExistsOnDisk(const std::string& name)
{
    std::error_code error;
    // With the error argument a failed query answers false instead of throwing; a directory
    // answers false too.
    return !name.empty() && std::filesystem::is_regular_file(toHostPath(name), error);
}

BorderOffsets readBorderOffsets(const PropertyNode& node)
{
    // Passed by position: left, right, top, bottom.
    return {node.getValue("offsetleft")->getInt(), node.getValue("offsetright")->getInt(),
            node.getValue("offsettop")->getInt(), node.getValue("offsetbottom")->getInt()};
}

} // namespace QZ2
