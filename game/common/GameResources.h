#pragma once
// Small look-ups the game's scenes and dialogs share: integer constants and texts
// of the basic properties, images, sounds and music streams of the resource
// manager, and the music fade that scenes start when they take the stage. Each
// answers 0, empty or null (and plays nothing) when the service or the resource
// is missing, so missing data never stops a scene.
//
// Played sounds are also reported to an optional observer (set by tests and
// debugging tools). Main thread only.
#include <string>

namespace QZ2 {
class Image;
class SoundStream;
} // namespace QZ2

// The integer constant of the basic properties; 0 when it or they are missing.
[[nodiscard]] int gameConstant(const std::string& key);
// The text of the basic properties; empty when missing.
[[nodiscard]] std::string gameText(const std::string& key);
// The first image of the image resource; null when missing.
[[nodiscard]] QZ2::Image* gameImage(const std::string& name, const std::string& section);
// The music of the stream resource; null when missing.
[[nodiscard]] QZ2::SoundStream* gameStream(const std::string& name, const std::string& section);
// Plays the sound resource once at the volume (0..1).
void playGameSound(const std::string& name, const std::string& section, float volume = 1.0f);

// Fades the music that plays (the incoming one while a cross-fade runs) from the
// current music's present level to `target` over `durationMs`. Nothing without
// sound or current music.
void fadeGameMusic(float target, int durationMs);

// Called with the name of every sound playGameSound is asked for.
using GameSoundObserver = void (*)(const std::string& name);
void setGameSoundObserver(GameSoundObserver observer);
