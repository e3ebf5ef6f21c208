#pragma once
// The upgrade choice of an upgrade day: up to three upgrades on offer in the
// current world, each with its title and picture; the one under the pointer is
// described, and a click on one achieves it for the current world and day,
// closes the dialog and lets the level scene go on. Slots without an offer are
// hidden; with no offer at all the dialog closes at once and the day goes on.
//
// Built by the level scene from "DIALOG_UPGRADE"; holds the offered upgrades.
// Main thread only.
#include "framework/platform/MouseCursorCounter.h"
#include "game/common/DialogKavrin.h"
#include "game/common/KVUpgradeHandler.h"

class DialogUpgrade : public DialogKavrin {
    QZ2_OBJECT(kv::types::DialogUpgrade)

public:
    static constexpr int kSlots = 3;

    explicit DialogUpgrade(const QZ2::PropertyNode* node);
    ~DialogUpgrade() override;

    bool show() override;
    bool onMouseMove(QZ2::MouseMessageData* data) override;
    bool onMouseUp(QZ2::MouseMessageData* data) override;
    // Brings the sound back, closes into the level scene's continuation and,
    // for an upgrade, achieves it for the current world and day.
    void choose(QZ2::BaseObject* upgrade);

    // The slot (0..2) whose shown picture holds the point, or -1.
    [[nodiscard]] int slotAt(float x, float y);

    UpgradeList offeredUpgrades;
    QZ2::MouseCursorCounter cursor{QZ2::MouseCursorCounter::Arrow, false};
};
