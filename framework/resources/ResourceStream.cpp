/*
 * Prepares a SoundStream from a declaration: load checks that the music file exists and hands over
 * its name and levels, and the only content it asks for is the sync points.
 */
#include "framework/resources/ResourceStream.h"

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/sound/SoundManager.h"
#include "framework/sound/SoundStream.h"

namespace QZ2 {

namespace {

const CreatorRegistration registration("Stream", &createFromNode<ResourceStream>);

} // namespace

ResourceStream::ResourceStream(const PropertyNode* node) : ResourceObject(node)
{
    // A missing key keeps the member's default: no sync points file, volume 1, panning 0.
    if (node && node->hasProperty("syncpointsfile"))
        syncPointsFile = node->getString("syncpointsfile");
    if (node && node->hasProperty("volume"))
        volume = node->getValue("volume")->getFloat();
    if (node && node->hasProperty("panning"))
        panning = node->getValue("panning")->getFloat();
}

ResourceStream::~ResourceStream() = default;

void ResourceStream::load()
{
    // Made before the file check, so getData gives an object even when the file is missing; that
    // one gets neither name nor levels.
    stream = new SoundStream();
    if (fileExistsOnDisk(fileName)) {
        stream->fileName = fileName;
        stream->volume = volume;
        stream->pan = panning;
        // A sync points file that is named but absent is passed over without an error; one that
        // exists but fails to load sets the sub-resource error, and the stream is kept.
        if (!syncPointsFile.empty() && fileExistsOnDisk(syncPointsFile)) {
            stream->syncPointsFile = syncPointsFile;
            if (!SoundManager::loadSyncPoints(stream))
                setError(kErrorSubResource);
        }
    } else {
        setError(kErrorFileNotFound);
    }
    setLoaded();
}

BaseObject* ResourceStream::getData()
{
    return stream.get();
}

void ResourceStream::unload()
{
    resetLoadState();
    stream.reset();
}

void ResourceStream::describe(std::string& out) const
{
    std::string prefix;
    prefix += std::string("Object: ") + (stream ? "not 0" : "NULL") + "; SyncPoints: \"" + syncPointsFile + "\"";
    describeWithPrefix(out, prefix);
}

} // namespace QZ2
