/*
 * Narrows the active scene to a level scene by a kind check.
 */
#include "game/shell/DialogCalls.h"

namespace shell {

SceneGame* activeLevelScene()
{
    QZ2::Scene* scene = activeScene();
    return scene && scene->isKindOf(kv::types::SceneGame) ? static_cast<SceneGame*>(scene) : nullptr;
}

} // namespace shell
