#pragma once
// One loaded sound effect: a sample in the mixer and the play factors from its
// resource declaration (volume, pan, pitch) that scale every play.
//
// Sound resources create, load and own it (reference counted); sound nodes and
// modifiers hold references. load() runs on the resource loader thread; play and
// the rest run on the main thread. With sound unavailable every call does nothing
// and answers its neutral value.
#include <string>

#include "framework/core/BaseObject.h"
#include "framework/core/TypeRecords.h"
#include "framework/files/FileMode.h"
#include "host/audio/Mixer.h"

namespace QZ2 {

class Sound : public BaseObject {
    QZ2_OBJECT(types::Sound)
public:
    Sound() = default;
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;
    ~Sound() override;

    // Loads `fileName` into `sound`'s sample: 0 on success (and at once without
    // sound), -1 when no sample could be made. Mode 1 reads the loose file; the
    // other modes read through readFile (archive, scrambled) into memory first.
    static int load(const std::string& fileName, Sound* sound, FileMode mode);

    // Length in milliseconds at the output rate; 0 without sound or sample.
    [[nodiscard]] int getLength() const;

    // Plays the sample once or looped with the given factors times the sound's
    // own; the channel, or -1 without sound, sample or free channel.
    int play(float volume, float pan, float pitch, bool loop);

    // The factors are neutral until the sound resource sets its declared ones.
    kv::audio::SampleId sample = 0; // 0 until loaded
    float volume = 1.0f;
    float pan = 1.0f;
    float pitch = 1.0f;
};

} // namespace QZ2
