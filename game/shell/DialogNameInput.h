#pragma once
// The new-player dialog ("DIALOG_NEWPLAYER"): asks for a name, refuses a blank one,
// tells when the name is taken (compared in file-name-safe form), otherwise makes,
// selects and saves a new player and closes itself and the player selection. On a
// first start (nobody exists) it has no cancel button. The name field keeps the
// focus through every click and Tab; Escape cancels where Cancel is offered.
//
// Built from its blueprint by the scene that shows it and cached there; holds its
// name field. Main thread only.
#include <string>

#include "framework/core/SmartPtr.h"
#include "framework/gui/LabelInput.h"
#include "game/common/DialogKavrin.h"

class DialogNameInput : public DialogKavrin {
    QZ2_OBJECT(kv::types::DialogNameInput)

public:
    explicit DialogNameInput(const QZ2::PropertyNode* node);
    ~DialogNameInput() override = default;

    // Shows, fades in and focuses the name field.
    bool show() override;
    bool onMouseDown(QZ2::MouseMessageData* data) override;
    bool onMouseUp(QZ2::MouseMessageData* data) override;

    void focusInput();
    // The tick, and OK enabled exactly when the trimmed name is not empty.
    void onTextChanged();
    // Escape in the field: Cancel where it is offered, else the typing stays.
    void onEscape();
    // Accepts the trimmed name (from OK or Enter).
    void onOk();
    // The field's text without spaces, tabs, U+2002 and U+00A0 at either end.
    [[nodiscard]] std::string trimmedName() const;

    QZ2::SmartPtr<QZ2::LabelInput> nameInput;
};
