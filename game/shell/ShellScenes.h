#pragma once
// How the shell's scenes hand over to one another by name: whether a scene can be
// reached, building it from its "scenes" blueprint on first use, and the queueing
// of resource sections, and the letting go of the day last played. Main thread only.
#include <string>

namespace QZ2 {
class Scene;
}

// Registered with the scene manager, or a "scenes" blueprint of the name exists.
[[nodiscard]] bool sceneOrBlueprintExists(const std::string& name);
// The registered scene of the name; else one built from its blueprint and
// registered under the name. Null without a scene manager, or when the blueprint
// is missing or builds no scene.
QZ2::Scene* ensureScene(const std::string& name);
// Queues the resource section for loading; nothing for an empty name or without
// a resource manager.
void queueSection(const std::string& section);
// Before another day (or the story that opens it) starts: the level scene of the
// pending day is marked obsolete and erased, and its world's section unloaded when
// the current world is another; then no day is pending.
void leavePendingDay();
