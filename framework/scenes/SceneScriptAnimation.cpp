// Script animation chains run in the active scene: they pause with it, and go
// when it goes. Without a scene manager or a current scene they fall back to the
// animation tree.
#include "framework/scene/ScriptAnimation.h"
#include "framework/scenes/SceneManager.h"

namespace QZ2 {

namespace {

Modifier* activeSceneContainer()
{
    const SceneManager* manager = SceneManager::instance;
    const Scene* scene = manager ? manager->currentScene.get() : nullptr;
    return scene ? scene->getContainer() : nullptr;
}

const ScriptAnimationRoot kInstalled = (setScriptAnimationRoot(&activeSceneContainer), nullptr);

} // namespace

} // namespace QZ2
