#pragma once
// The instructions: four picture pages with a header each, leafed through with
// previous and next and closed with OK. Every show starts at page 1 and fades in
// 200 ms after it.
//
// Built from "DIALOG_HELP" by the main menu or the in-game menu; holds the
// headers vector and its screen sprite. Main thread only.
#include "framework/core/PropertyVector.h"
#include "framework/core/SmartPtr.h"
#include "game/common/DialogKavrin.h"

namespace QZ2 {
class Label;
class Sprite;
} // namespace QZ2

class DialogHelp : public DialogKavrin {
    QZ2_OBJECT(kv::types::DialogHelp)

public:
    static constexpr int kPages = 4;
    static constexpr int kFadeDelayMs = 200;

    explicit DialogHelp(const QZ2::PropertyNode* node);
    ~DialogHelp() override;

    bool show() override;
    void showPage();
    void updateHeader();
    static void previousPage(void* help, void* sender);
    static void nextPage(void* help, void* sender);

    QZ2::SmartPtr<QZ2::PropertyVector> helpHeaders;
    QZ2::Label* headerLabel = nullptr; // a component
    QZ2::SmartPtr<QZ2::Sprite> screenSprite;
    int page = 1;
};
