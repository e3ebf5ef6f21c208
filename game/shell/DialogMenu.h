#pragma once
// The menu a day opens from its menu button: help, settings, leaving the day for
// the main menu or the map after a question, or back to the day.
//
// Built by the level scene from "DIALOG_MENU" and cached there. Main thread only.
#include "game/common/DialogKavrin.h"

class DialogMenu : public DialogKavrin {
    QZ2_OBJECT(kv::types::DialogMenu)

public:
    explicit DialogMenu(const QZ2::PropertyNode* node);

    // Shows and fades in.
    bool show() override;

    static void onHelp(void* menu, void* sender);
    static void onSettings(void* menu, void* sender);
    static void onMainMenu(void* menu, void* sender);
    static void onMapScreen(void* menu, void* sender);
    static void onResume(void* menu, void* sender);

    // The stop question, leaving for `returnScene` when it is answered yes. The
    // return scene is set now, whatever the answer.
    void askStop(const std::string& returnScene);
};
