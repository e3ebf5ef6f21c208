#pragma once
// Small services the shell scenes share: music streams looked up by name and
// section, scenes discarded by name, dialogs shown on a scene, integer constants
// (sound effects go through playGameSound, game/common/GameSound.h). Each does
// nothing (or answers null, 0) when the service it needs is missing. Main thread only.
#include <string>

namespace QZ2 {
class Dialog;
class Modifier;
class Sprite;
class Scene;
class SoundStream;
} // namespace QZ2

namespace shell {

// The music stream of the resource, or null.
[[nodiscard]] QZ2::SoundStream* findStream(const std::string& name, const std::string& section);
// Marks the registered scene of that name obsolete and erases it; nothing without one.
void discardScene(const std::string& name);
// Gets the dialog blueprint `name` from the scene (no cache name) and shows it
// there; answers the dialog, or null.
QZ2::Dialog* showDialog(QZ2::Scene* scene, const std::string& name);
// A frame animation of `passes` passes on the sprite; for a sprite without frames
// (its picture missing) or a frame time below 1, a wait of 0 ms in its place, so a
// chain hung under it still goes on.
QZ2::Modifier* frameAnimation(int passes, int frameTime, int direction, QZ2::Sprite* sprite);
// The integer constant of the basic properties, 0 without them.
[[nodiscard]] int constant(const std::string& name);
// The integer constant when the data give it at least `least`; otherwise (missing
// reads 0) `fallback`, with a warning naming the key and the data manager's files
// when `warn` is set.
[[nodiscard]] int constantAtLeast(const std::string& name, int least, int fallback, bool warn);

} // namespace shell
