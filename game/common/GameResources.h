#pragma once
// Look-ups of the basic properties that the game's common rules and scenes share:
// integer constants and texts, 0 or empty when they or the key are missing, so
// missing data never stops a scene. Main thread only.
#include <string>

// The integer constant of the basic properties; 0 when it or they are missing.
[[nodiscard]] int gameConstant(const std::string& key);
// The text of the basic properties; empty when missing.
[[nodiscard]] std::string gameText(const std::string& key);
// Queues the resource section and waits until everything queued is loaded (what a
// dialog about to open draws); nothing without a resource manager.
void queueSectionAndWait(const std::string& section);
// From this call on, a picture loaded and not drawn for about a second waits packed
// until its first draw, and one drawn before is packed again once not drawn for a while
// (see kv::gpu::Device): in a day about twenty seconds, since it draws some pictures
// only now and then; on the shell's screens, which draw all they show at every frame
// they present, about a second (the camp's pictures after a day). Those made before the
// call wait from it. The menu's show (the camp loads behind it), every day's start and
// a day's leaving call it; nothing without a device.
void packPicturesWhileUndrawn(bool inDay);
