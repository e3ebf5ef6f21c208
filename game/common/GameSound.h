#pragma once
// The game's few sound gestures that several scenes and dialogs share: playing a
// named effect of a resource section, fading the music stream by writing its fade
// fields (the sound manager's task moves the fade each frame), and "music back":
// the music fades up to full and the current stream plays again after a pause or
// a day-end dialog silenced it.
//
// Free functions over the sound and resource managers' instances; every one does
// nothing without sound or without the resource. Main thread only.
#include <string>

namespace QZ2 {
class SoundStream;
}

// Plays the "Sound" resource of the section once (volume 1, centre pan, pitch 1);
// false when the resource is missing or is no sound.
bool playGameSound(const std::string& name, const std::string& section);

// The stream a music fade acts on: the incoming one while a cross-fade runs (when
// there is one), else the current music. Null without sound or music.
[[nodiscard]] QZ2::SoundStream* musicFadeStream();

// When sound is available and a music stream is current: the fade stream starts
// at the current stream's present level and moves to `target` over `durationMs`.
// False when there was nothing to fade.
bool fadeMusicStream(float target, int durationMs);

// Fades the music back to full over 200 ms, then ends a running cross-fade and
// plays the current stream again.
void musicBack();

// The pause's silence: the sound manager's muted flag set or cleared and the
// volumes applied again.
void setAllSoundMuted(bool muted);
