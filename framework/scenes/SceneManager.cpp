#include "framework/scenes/SceneManager.h"

#include "framework/files/DataManager.h"
#include "framework/scene/InputHandler.h"
#include "framework/scenes/SceneTransition.h"

namespace QZ2 {

namespace {

// Where the dialogs' close call-back reaches the active scene.
void closeInCurrentScene(const std::string& dialogName)
{
    if (SceneManager* manager = SceneManager::instance) {
        if (Scene* scene = manager->currentScene)
            scene->closeDialog(dialogName);
    }
}

const bool closeHandlerInstalled = (setCloseDialogHandler(&closeInCurrentScene), true);

} // namespace

SceneManager::SceneManager(GameNode* gameRoot, Modifier* animRoot)
    : scenesNode(new GameNode("ScenesNode")), container(new ModifierContainer(false, "Scene Manager"))
{
    (void)closeHandlerInstalled;
    if (gameRoot)
        GameNode::addChild(scenesNode, gameRoot);
    if (animRoot)
        Modifier::addChild(container, animRoot);
    else
        container->inTree = true; // a root of its own: destroying it releases the scenes' containers
    GameNode::setScriptGlobal("scenes", scenesNode);
}

SceneManager::~SceneManager()
{
    scenesNode->setObsolete(true);
    container->setRemoved(true);
    previousScene = nullptr;
    currentScene = nullptr;
    nextScene = nullptr;
    transition = nullptr;
    scenesNode = nullptr;
    container = nullptr;
    scenes.clear();
}

void SceneManager::addScene(const std::string& name, Scene* scene)
{
    if (!scene)
        return;
    scene->name = name;
    scenes[name] = scene;
    GameNode::addChild(scene, scenesNode);
    Modifier::addChild(scene->container, container);
}

Scene* SceneManager::getScene(const std::string& name) const
{
    const auto found = scenes.find(name);
    return found == scenes.end() ? nullptr : found->second.get();
}

void SceneManager::activateScene(const std::string& name) { nextScene = getScene(name); }

void SceneManager::eraseScene(const std::string& name) { scenes.erase(name); }

void SceneManager::retire(Scene* scene)
{
    scene->setObsolete(true);
    scene->container->setRemoved(true);
}

Scene* SceneManager::activeScene() const
{
    Scene* scene = currentScene.get();
    if (scene && scene->isKindOf(types::SceneTransition))
        return static_cast<SceneTransition*>(scene)->incoming;
    return scene;
}

void SceneManager::setTransition(const std::string& blueprintName)
{
    SmartPtr<BaseObject> made(DataManager::instance ? DataManager::instance->createFromBlueprint(blueprintName)
                                                    : nullptr);
    // A transition replaced before it ran would otherwise stay hidden in the tree.
    if (transition && transition != currentScene)
        retire(transition);
    transition = nullptr;
    if (!made || !made->isKindOf(types::SceneTransition))
        return; // anything else cannot run a switch: the next one is direct
    auto* scene = static_cast<SceneTransition*>(made.get());
    transition = scene;
    GameNode::addChild(scene, scenesNode);
    Modifier::addChild(scene->container, container);
}

void SceneManager::eraseDiscardedScenes()
{
    for (auto it = scenes.begin(); it != scenes.end();) {
        Scene* scene = it->second;
        // The purge clears the obsolete mark as it unlinks a scene, so a scene
        // that has left the scenes node counts as discarded too.
        const bool discarded = scene->obsolete || scene->parent != scenesNode.get();
        if (discarded && scene->sceneState != Scene::Active)
            it = scenes.erase(it);
        else
            ++it;
    }
}

void SceneManager::update(int)
{
    eraseDiscardedScenes();
    // Asking for the scene on screen changes nothing.
    if (nextScene && nextScene == currentScene)
        nextScene = nullptr;
    if (!currentScene) {
        if (nextScene)
            switchScene();
        return;
    }
    if (currentScene->sceneState == Scene::Active && nextScene) {
        switchScene();
        finishPreviousScene();
    }
}

void SceneManager::endTransition(SceneTransition* running, Scene* staying)
{
    // What it brought on screen goes with it, unless it stays.
    for (Scene* scene : {running->outgoing.get(), running->incoming.get()})
        if (scene && scene != staying && (scene->visible || scene->sceneState == Scene::Active))
            scene->hide();
    retire(running);
}

void SceneManager::switchScene()
{
    const bool ending = transition && transition == currentScene;
    // A transition still on screen that is no longer the one for this switch (it
    // was replaced, or cleared, while it ran) goes now, or its end would later ask
    // for the scene it was bringing in.
    SceneTransition* cutShort = nullptr;
    if (!ending && currentScene && currentScene->isKindOf(types::SceneTransition))
        cutShort = static_cast<SceneTransition*>(currentScene.get());
    // The very first scene has nothing to fade from: it comes in directly.
    const bool direct = !transition || ending || !currentScene;
    SmartPtr<Scene> incoming;
    if (direct) {
        incoming = nextScene;
        if (ending) {
            auto* done = static_cast<SceneTransition*>(transition.get());
            // What the player did while the scene faded in is for that scene only.
            if (incoming == done->incoming)
                done->handOverInput();
            // Ended early (another scene was asked for), the scenes it swapped may still be up.
            endTransition(done, incoming);
            transition = nullptr;
        } else if (cutShort) {
            endTransition(cutShort, incoming);
        }
    } else {
        Scene* from = currentScene;
        if (cutShort) {
            // The next transition starts from what the cut one showed.
            Scene* shown = cutShort->incoming && cutShort->incoming->visible ? cutShort->incoming.get()
                                                                             : cutShort->outgoing.get();
            from = shown ? shown : from;
            endTransition(cutShort, from);
        }
        static_cast<SceneTransition*>(transition.get())->setScenes(from, nextScene);
        incoming = transition;
        // Above every scene, those registered after it was set too.
        if (transition->parent == scenesNode.get() && transition->nextSibling)
            GameNode::addChild(transition, scenesNode);
    }
    previousScene = currentScene;
    currentScene = incoming;
    nextScene = nullptr;
    GameNode::setScriptGlobal("scene", currentScene);
    // A scene that a transition brings in was shown by it already; one it never
    // reached has not been built yet.
    if (!ending || currentScene->sceneState == Scene::NotBuilt)
        currentScene->show();
    currentScene->resume();
    currentScene->sceneState = Scene::Active;
}

void SceneManager::finishPreviousScene()
{
    if (previousScene && previousScene->sceneState == Scene::Active) {
        InputHandler::resetSubtreeListeners(previousScene);
        // During a transition the old scene stays on screen; the transition hides it.
        if (currentScene != transition)
            previousScene->hide();
    }
    previousScene = nullptr;
}

} // namespace QZ2
