/*
 * Keeps the declared volume, panning and pitch, puts them on a new Sound at each load before the
 * file is read into it, and drops that object on unload.
 */
#include "framework/resources/ResourceSound.h"

#include <cstdio>

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/files/Files.h"
#include "framework/sound/Sound.h"

namespace QZ2 {

namespace {

// Static initialisation registers the creator that ResourceSection finds for a child of type
// "Sound".
const CreatorRegistration registration("Sound", &createFromNode<ResourceSound>);

void readFloat(const PropertyNode* node, const char* key, float& out)
{
    if (node && node->hasProperty(key))
        out = node->getValue(key)->getFloat();
}

} // namespace

ResourceSound::ResourceSound(const PropertyNode* node) : ResourceObject(node)
{
    readFloat(node, "volume", volume);
    readFloat(node, "panning", panning);
    readFloat(node, "pitch", pitch);
}

// Defined here, where Sound is a complete type; the header only declares it.
ResourceSound::~ResourceSound() = default;

void ResourceSound::load()
{
    sound = new Sound();
    sound->volume = volume;
    sound->pan = panning;
    sound->pitch = pitch;
    if (fileExistsOnDisk(fileName)) {
        if (Sound::load(fileName, sound, storageMode) < 0)
            setError(kErrorUnspecified);
    } else {
        setError(kErrorFileNotFound);
    }
    // Set on failure too, so the section moves on to its next resource instead of offering this
    // one again.
    setLoaded();
}

BaseObject* ResourceSound::getData()
{
    return sound.get();
}

void ResourceSound::unload()
{
    resetLoadState();
    sound.reset();
}

void ResourceSound::describe(std::string& out) const
{
    std::string prefix;
    char text[96];
    const std::string object = sound ? std::to_string(sound->getLength()) + " ms" : "NULL";
    // A sound of 1200 ms at volume 0.5 gives "Object: 1200 ms; Volume: 0.5; ".
    std::snprintf(text, sizeof text, "Object: %s; Volume: %.1f; ", object.c_str(), static_cast<double>(volume));
    prefix += text;
    describeWithPrefix(out, prefix);
}

} // namespace QZ2
