// How the scene manager plugs into the application: the "scenemanager" and
// "activatescene" commands, its frame task right after the input handler, and
// its release at shutdown.
#include "framework/app/Application.h"
#include "framework/app/ApplicationServices.h"
#include "framework/scene/GameTree.h"
#include "framework/scenes/SceneManager.h"

namespace QZ2 {

namespace {

void sceneManager(Application&, const PropertyNode&)
{
    releaseInstance<SceneManager>();
    auto* manager = new SceneManager(GameTree::instance, AnimTree::instance);
    SceneManager::instance = manager;
    manager->addRef();
}

void activateScene(Application&, const PropertyNode& entry)
{
    if (SceneManager* manager = SceneManager::instance)
        manager->activateScene(entry.getString("scene"));
}

iTask* sceneManagerTask() { return SceneManager::instance; }

const ApplicationCommandRegistration kCommands[] = {
    {"scenemanager", &sceneManager},
    {"activatescene", &activateScene},
};
const ApplicationTaskRegistration kTask(TaskSlot::SceneManager, &sceneManagerTask);
const ApplicationShutdownRegistration kRelease(ShutdownSlot::SceneManager, &releaseInstance<SceneManager>);

} // namespace

} // namespace QZ2
