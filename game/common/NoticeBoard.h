#pragma once
// The game's warnings (Platform::takeUnshownNotice: every message box raised while
// the game runs, and what the system's box could not show), told in the game's own
// window: a yes/no box turned into an OK box, its header
// the caption and its message the text, on the game scene the player sees, one
// at a time in the order they were raised. Notices raised before the window or
// the game's dialogs exist wait for the first game scene with the "default"
// resources in. A notice stays until its OK is clicked: shown above every other
// dialog, and shown again on the next scene when its scene is left under it.
//
// A frame task of the application's "Notices" slot (one board, held by the task
// manager). Main thread only.
#include <string>

#include "framework/core/Platform.h"
#include "framework/platform/iTask.h"

namespace QZ2 {
class Scene;
}

class NoticeBoard : public QZ2::iTask {
public:
    // The key the box is cached under in its scene.
    static constexpr const char* DIALOG_KEY = "NOTICE";

    void update(int elapsedMs) override;
    // The notice on screen or waiting for a scene to show it on; null when none.
    [[nodiscard]] const QZ2::Platform::Notice* current() const { return holding ? &notice : nullptr; }

private:
    static void onOk(void* board, void*);
    void show(QZ2::Scene& scene);

    QZ2::Platform::Notice notice;
    bool holding = false;
};
