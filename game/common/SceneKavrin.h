#pragma once
#include <string>
// The base of the game's scenes (the level, the menu, the map, the stories...), and
// the active scene: the one the game's dialogs open on.
//
// A data node of type "SceneKavrin" builds a plain game scene. Owned like every
// scene: held by the scene manager's map while registered. Main thread only.
#include "framework/scenes/Scene.h"
#include "game/common/GameTypeRecords.h"

class SceneKavrin : public QZ2::Scene {
    QZ2_OBJECT(kv::types::SceneKavrin)

public:
    explicit SceneKavrin(const QZ2::PropertyNode* node);
    ~SceneKavrin() override = default;

    // Opens the quit question (askQuit) and takes the request over.
    bool handleQuitRequest() override;
};

// The scene manager's current scene; while a transition is current, the scene it
// leads to (a level's show runs while its transition is still current). Null
// without a scene manager or a current scene.
[[nodiscard]] QZ2::Scene* activeScene();

// The quit question on the active scene: "yes" asks the application to quit,
// "no" closes it. Asked while it is open, nothing happens. Waits for the
// "default" resources first (the question's pictures and sounds live there).
void askQuit();

// The window's close: asks the quit question, as the main menu's Quit does, when
// quitting now would lose something (a day under way, a save that failed) and
// answers true; false (close at once) when nothing is lost or the question is
// already open (a second close insists).
bool askQuitOnClose();
