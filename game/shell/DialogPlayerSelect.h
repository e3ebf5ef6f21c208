#pragma once
// The player selection ("DIALOG_PLAYERSELECT"): five rows made from the dialog's
// "namebutton" and "namelabel" templates, a border on the current player's row, a
// click on a row switching the current player (saved and deselected first), an
// empty row or the add button opening the new-player dialog, and removal of the
// selected player after a question; the last removal asks for a new player.
// Players past the fifth (from files written elsewhere) are reached with the
// mouse wheel: the rows show five players from `firstShown`, the current one
// always among them when the list opens; notes above and below the rows count
// the players they do not show. "Add" is off at five players, a note says why.
//
// Built from its blueprint by the menu and cached there; holds its rows, buttons
// and border. Main thread only.
#include <array>

#include "framework/core/SmartPtr.h"
#include "framework/gui/Button.h"
#include "framework/gui/Label.h"
#include "game/common/DialogKavrin.h"

class DialogPlayerSelect : public DialogKavrin {
    QZ2_OBJECT(kv::types::DialogPlayerSelect)

public:
    static constexpr int kRows = 5;

    explicit DialogPlayerSelect(const QZ2::PropertyNode* node);
    ~DialogPlayerSelect() override;

    // Shows and fades in.
    bool show() override;

    void refreshList();
    void onNameButton(QZ2::Button* clicked);
    void onAdd();
    void onRemove();
    void onRemoveConfirmed();
    void onOk();
    bool onMouseWheel(QZ2::ScrollMessageData* scroll) override;

    std::array<QZ2::SmartPtr<QZ2::Button>, kRows> nameButtons;
    std::array<QZ2::SmartPtr<QZ2::Label>, kRows> nameLabels;
    int selectedIndex = -100; // the current player's row, when one shows them
    int firstShown = 0;       // the player the first row shows
    QZ2::SmartPtr<QZ2::Sprite> addButton;
    QZ2::SmartPtr<QZ2::Sprite> removeButton;
    QZ2::SmartPtr<QZ2::Sprite> border;
    // Optional notes: how many players lie above and below the rows (the wheel
    // reaches them), and why "Add" is off when the list is full.
    QZ2::SmartPtr<QZ2::Label> moreAbove;
    QZ2::SmartPtr<QZ2::Label> moreBelow;
    QZ2::SmartPtr<QZ2::Label> fullNote;
    float borderOffsetY = -1000.0f;

private:
    void placeBorder(int row);
    void showCurrentPlayer();
};
