#pragma once
// Call-backs from the game dialogs into the level scene: a plain function of the
// call-back signature that runs a SceneGame operation on its object, when that
// object is a level scene (anything else is ignored), and the level scene the
// dialogs act on. Main thread only.
#include "framework/core/BaseObject.h"
#include "game/level/SceneGame.h"

namespace shell {

template <void (SceneGame::*Operation)()>
void onLevelScene(void* object, void*)
{
    auto* target = static_cast<QZ2::BaseObject*>(object);
    if (target && target->isKindOf(kv::types::SceneGame))
        (static_cast<SceneGame*>(target)->*Operation)();
}

// The active scene when it is a level scene, else null.
[[nodiscard]] SceneGame* activeLevelScene();

// The same operation on the active level scene, whatever the object (a dialog
// that closed names itself as the object).
template <void (SceneGame::*Operation)()>
void onActiveLevelScene(void*, void*)
{
    if (SceneGame* scene = activeLevelScene())
        (scene->*Operation)();
}

} // namespace shell
