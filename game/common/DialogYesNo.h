#pragma once
// The game's question box: a header, a message, a yes and a no button, built
// from the dialog blueprint "DIALOG_YESNO". Each open question is cached in its
// scene under the message's text key, so questions with different keys coexist
// and asking the same question again replaces the open one. Turned into a box
// with one OK button it tells instead of asking.
//
// Ownership: the scene's dialog cache holds it; the labels and buttons it keeps
// are its own components. The yes and no objects are not held. Main thread only.
#include <string>

#include "framework/core/SmartPtr.h"
#include "game/common/DialogKavrin.h"

namespace QZ2 {
class Button;
class Label;
class Scene;
} // namespace QZ2

class DialogYesNo : public DialogKavrin {
    QZ2_OBJECT(kv::types::DialogYesNo)

public:
    explicit DialogYesNo(const QZ2::PropertyNode* node);
    ~DialogYesNo() override;

    // Closes a question open under `messageKey` in the scene, builds a new one
    // cached under that key, and sets it up with the two keys' texts. Not shown:
    // the caller shows it on the same scene. Null without a scene, or when the
    // blueprint builds no yes/no dialog.
    static DialogYesNo* ask(QZ2::Scene* scene, const std::string& messageKey, const std::string& headerKey,
                            void* yesObject, QZ2::iGuiMethod::Function yesFunction, void* noObject,
                            QZ2::iGuiMethod::Function noFunction);

    // Finds the components and hooks the buttons: a missing object means the
    // dialog, a missing function closes the dialog at once (no fade, no sound,
    // no close call-back).
    void setUp(const std::string& message, const std::string& header, void* yesObject,
               QZ2::iGuiMethod::Function yesFunction, void* noObject, QZ2::iGuiMethod::Function noFunction);
    // One centred OK button in place of yes and no; it runs the yes action.
    void makeOkOnly();
    // Puts the text in place of the message (a text made at run time, not a key's).
    void setMessage(const std::string& message);

    // The box sized to its words, from the blueprint's layout: wide enough for the
    // header and for the message's longest word or folder name (so no word is cut),
    // wider still while its height would leave the screen; the message wrapped in
    // it, the buttons below its last line, the frame round them all, everything
    // inside the screen by kScreenMargin. Before the box is shown: shown, it is
    // spread over the screen and keeps its size.
    void fitToWords();
    static constexpr float kScreenMargin = 16.0f;

    QZ2::SmartPtr<QZ2::Label> headerLabel;
    QZ2::SmartPtr<QZ2::Label> messageLabel;
    QZ2::SmartPtr<QZ2::Button> yesButton;
    QZ2::SmartPtr<QZ2::Button> noButton;

private:
    // Where the blueprint puts things; the box never gets smaller than that.
    struct Layout {
        float width = 0, height = 0;
        float headerX = 0, headerArea = 0;
        float messageX = 0, messageY = 0, messageArea = 0, messageHeight = 0;
        float yesX = 0, noX = 0, buttonY = 0;
    };
    Layout blueprint;
    bool okOnly = false;

    QZ2::Button* hookButton(const std::string& name, void* object, QZ2::iGuiMethod::Function function);
};
