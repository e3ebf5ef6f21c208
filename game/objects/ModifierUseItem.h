#pragma once
// The pause of a boss at the end of a walk during which it hands over its items to
// the target (or finds it has nothing to do there). Blocking; finishes when its time
// has run out or at once when the figure starts working or has nothing to hand over.
//
// Lives in the figure's walk chain in the scene's modifier tree; its client is the
// figure. The target is not held (the figure holds it as its current target).
// Main thread only.
#include "framework/scene/Modifier.h"
#include "game/common/GameTypeRecords.h"

class ClickObject;

class ModifierUseItem : public QZ2::Modifier {
    QZ2_OBJECT(kv::types::ModifierUseItem)

public:
    ModifierUseItem(int timeMs, ClickObject* useTarget);

    void update(int elapsedMs) override;
    // Runs on the first update.
    virtual void onStart();

    int remaining = 0;
    bool started = false;
    bool finishNow = false;
    ClickObject* target = nullptr;
};
