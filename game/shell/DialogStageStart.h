#pragma once
// The dialog a day opens with: the country and day, the day's goal and expert
// targets and its description. "BUTTON_PLAY", or a release anywhere while it is
// up, starts the day; on the very first day before the tutorial question has
// been asked, it closes into that question instead.
//
// Built by the level scene from "DIALOG_STAGESTART" and cached there; it acts on
// the active level scene. Main thread only.
#include <string>

#include "framework/core/UTF8String.h"
#include "game/common/DialogKavrin.h"

class SceneGame;

class DialogStageStart : public DialogKavrin {
    QZ2_OBJECT(kv::types::DialogStageStart)

public:
    // The blocking pause queued after the show: a close right after it waits.
    static constexpr int kSettleMs = 100;

    explicit DialogStageStart(const QZ2::PropertyNode* node);

    bool show() override;
    bool onMouseUp(QZ2::MouseMessageData* data) override;
    void onPlay();
    static void onPlayClicked(void* dialog, void* sender);
};

// Shared by the day dialogs.
namespace daydialog {
// "%s %s %d": the country text of the world, the day word and the day.
std::string headerText(int world, int day);
// Sets the text of the dialog's label of that name, when it has one.
void setLabel(QZ2::Dialog& dialog, const char* name, const std::string& text);
// A text the level formats: of the scene (empty without one), or of the player.
std::string levelText(void (SceneGame::*format)(QZ2::UTF8String&), SceneGame* scene);
std::string levelText(void (*format)(QZ2::UTF8String&));
// The blocking 100 ms pause and an empty function on the dialog's own queue.
void queueSettle(QZ2::Dialog& dialog);
// Music back, the resume sound, all sound back on, the scene's shade hidden.
void resumeDay(QZ2::Dialog& dialog, SceneGame* scene);
} // namespace daydialog
