/*
 * Plays a sound and counts its length down to decide when to finish. start picks the source, the
 * modifier's own sound before the client's, and sets remaining; update and finish both go through
 * it, with the started flag keeping the sound from being played twice.
 */
#include "framework/scene/ModifierSound.h"

#include "framework/resources/ResourceManager.h"
#include "framework/resources/ResourceObject.h"
#include "framework/scene/SoundNode.h"

namespace QZ2 {

ModifierSound::ModifierSound(const std::string& resourceName, const std::string& sectionName, bool noWait)
    : dontWait(noWait)
{
    if (ResourceManager* resources = ResourceManager::instance) {
        if (ResourceObject* resource = resources->getResource(resourceName, sectionName)) {
            // The resource may hold another kind of object, so the kind is checked before the
            // cast; a mismatch leaves the sound null.
            BaseObject* data = resource->getData();
            if (data && data->isKindOf(types::Sound))
                sound = static_cast<Sound*>(data);
        }
    }
}

void ModifierSound::describe(std::string& out) const
{
    Modifier::describe(out);
    std::string text = "NULL";
    if (sound)
        sound->describeShort(text);
    out += "Sound: <" + text + ">";
}

bool ModifierSound::start()
{
    if (sound) {
        sound->play(1.0f, 0.0f, 1.0f, false);
        remaining = sound->getLength();
    } else if (client && client->isKindOf(types::SoundNode)) {
        // The node is played with its own volume, panning and pitch, where a sound held by the
        // modifier gets fixed values.
        auto* node = static_cast<SoundNode*>(client);
        node->play(node->volume, node->panning, node->pitch);
        remaining = node->sound ? node->sound->getLength() : 0;
    } else {
        return false;
    }
    started = true;
    return true;
}

void ModifierSound::update(int elapsedMs)
{
    if (!started && !start()) {
        finish();
        return;
    }
    if (dontWait) {
        finish();
        return;
    }
    remaining -= elapsedMs;
    if (remaining <= 0)
        finish();
}

void ModifierSound::finish()
{
    Modifier::finish();
    // Reached without a start when the modifier is finished before its first update. After a
    // failed start this tries once more and again plays nothing.
    if (!started)
        start();
}

} // namespace QZ2
