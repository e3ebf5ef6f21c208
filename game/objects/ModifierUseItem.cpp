#include "game/objects/ModifierUseItem.h"

#include "game/objects/ClickObject.h"

ModifierUseItem::ModifierUseItem(int timeMs, ClickObject* useTarget) : remaining(timeMs), target(useTarget)
{
    options = Blocking;
}

void ModifierUseItem::update(int elapsedMs)
{
    remaining -= elapsedMs;
    if (!started) {
        started = true;
        onStart();
    }
    if (remaining <= 0 || finishNow)
        finish();
}

void ModifierUseItem::onStart() {}
