#pragma once
// Holds the scenes by name, hangs them under one display node ("ScenesNode") and
// their modifier containers under one container ("Scene Manager"), and switches
// from one scene to the next at a frame boundary, directly or through a
// transition scene.
//
// A task of the frame, run right after the input handler: a switch asked for
// during a frame (activateScene, or a transition's end) happens at the start of
// the next one. The game reads currentScene and nextScene directly.
//
// Ownership: holds one reference on every registered scene, on the previous,
// current and next scene, on the pending transition, on the scenes node and on
// the container. One global instance, made by the "scenemanager" command and
// released at shutdown. Main thread only.
#include <map>
#include <string>

#include "framework/core/SmartPtr.h"
#include "framework/platform/iTask.h"
#include "framework/scene/GameNode.h"
#include "framework/scene/Modifier.h"
#include "framework/scenes/Scene.h"

namespace QZ2 {

class SceneTransition;

class SceneManager : public iTask, public iInstance<SceneManager> {
    QZ2_OBJECT(types::SceneManager)
public:
    // Links the scenes node under `gameRoot` and the container under `animRoot`
    // when they are given.
    SceneManager(GameNode* gameRoot, Modifier* animRoot);
    ~SceneManager() override;
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // Drops discarded scenes, then makes a requested switch.
    void update(int elapsedMs) override;

    // Registers the scene under the name (replacing the map entry of an earlier
    // one, which stays in the display tree) and links it and its container last.
    void addScene(const std::string& name, Scene* scene);
    [[nodiscard]] Scene* getScene(const std::string& name) const;
    // The registered scene of the name becomes the next scene; an unknown name
    // clears the request.
    void activateScene(const std::string& name);
    // Drops the map's reference; a scene also marked obsolete is thereby discarded.
    void eraseScene(const std::string& name);
    // The next switch goes through the transition built from the "scenes"
    // blueprint of that name; a blueprint that builds no transition leaves the
    // switch direct.
    void setTransition(const std::string& blueprintName);
    // The current scene; while a transition is current, the scene it leads to (a
    // level's show runs while its transition is still current). Null without one.
    [[nodiscard]] Scene* activeScene() const;

    std::map<std::string, SmartPtr<Scene>> scenes;
    SmartPtr<Scene> previousScene;
    SmartPtr<Scene> currentScene; // a transition while one runs
    SmartPtr<Scene> nextScene;
    SmartPtr<GameNode> scenesNode;
    SmartPtr<ModifierContainer> container;
    SmartPtr<Scene> transition; // a SceneTransition, for the next switch

private:
    void eraseDiscardedScenes();
    void switchScene();
    void finishPreviousScene();
    // Takes a transition out: obsolete and its modifiers removed.
    static void retire(Scene* scene);
    // Takes a transition out, hiding the scenes it still has on screen (when it
    // did not reach its end) except `staying`.
    static void endTransition(SceneTransition* running, Scene* staying);
};

} // namespace QZ2
