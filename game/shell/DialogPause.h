#pragma once
// The pause of a day: fades in, plays the pause sound, fades the music out and
// then silences all sound; a release anywhere, or its resume button, brings
// sound and music back and closes it, after which the level scene runs again.
//
// Built from data only (a "dialogs" blueprint of type "DialogPause"); cached by
// its scene. Main thread only.
#include "game/common/DialogKavrin.h"

class DialogPause : public DialogKavrin {
    QZ2_OBJECT(kv::types::DialogPause)

public:
    // How long after the fade-in all sound goes silent, ms.
    static constexpr int kMuteDelayMs = 100;

    explicit DialogPause(const QZ2::PropertyNode* node);

    bool show() override;
    // Any release resumes; it is always taken.
    bool onMouseUp(QZ2::MouseMessageData* data) override;
    void resume();
    static void onResume(void* pause, void* sender);

    // Set by resume: a mute still queued then does nothing.
    bool resumed = false;
};
