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

    QZ2::SmartPtr<QZ2::Label> headerLabel;
    QZ2::SmartPtr<QZ2::Label> messageLabel;
    QZ2::SmartPtr<QZ2::Button> yesButton;
    QZ2::SmartPtr<QZ2::Button> noButton;

private:
    QZ2::Button* hookButton(const std::string& name, void* object, QZ2::iGuiMethod::Function function);
};
