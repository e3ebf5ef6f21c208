#pragma once
// One piece of music, streamed from its file while it plays, with its fade state
// and the sync points declared for it.
//
// Stream resources create and own it (reference counted); the sound manager only
// points at the streams it plays and opens, plays and closes them. The game writes
// the three fade fields directly. Main thread only.
#include <string>

#include "framework/core/BaseObject.h"
#include "framework/core/QZVector.h"
#include "framework/core/TypeRecords.h"
#include "host/audio/Mixer.h"

namespace QZ2 {

class SoundStream : public BaseObject {
    QZ2_OBJECT(types::SoundStream)
public:
    SoundStream() = default;
    SoundStream(const SoundStream&) = delete;
    SoundStream& operator=(const SoundStream&) = delete;
    // Closes the stream and leaves the sound manager's music slots.
    ~SoundStream() override;

    kv::audio::StreamId stream = 0; // 0 until opened
    int channel = 0;                // -1 after a stop
    float volume = 1.0f;            // from the resource declaration
    float pan = 0.0f;               // declared; playing does not apply it
    float fadeVolume = 1.0f;        // the present fade level 0..1
    float fadeTarget = 1.0f;
    float fadeSpeed = 0.0f;         // level change per millisecond
    std::string fileName;
    std::string syncPointsFile;     // property file with the sync points; may be empty
    QZVector<unsigned int> syncPoints; // positions in frames
};

} // namespace QZ2
