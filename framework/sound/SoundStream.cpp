#include "framework/sound/SoundStream.h"

#include "framework/sound/SoundManager.h"
#include "host/audio/AudioSystem.h"

namespace QZ2 {

SoundStream::~SoundStream()
{
    if (kv::audio::Mixer* mixer = kv::audio::mixer())
        mixer->closeStream(stream);
    // The manager does not own its music: a stream that goes away must not stay
    // behind in its slots.
    if (SoundManager* manager = SoundManager::instance) {
        if (manager->currentMusic == this)
            manager->currentMusic = nullptr;
        if (manager->incomingMusic == this)
            manager->incomingMusic = nullptr;
    }
}

} // namespace QZ2
