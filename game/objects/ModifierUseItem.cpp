/*
 * Hands over a figure's items on the first update, then holds its walk chain until the time runs
 * out or onStart asks for an early end.
 */
#include "game/objects/ModifierUseItem.h"

#include "game/objects/KavrinCharacter.h"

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
    // Tested after onStart, so finishNow ends the pause within the same update.
    if (remaining <= 0 || finishNow)
        finish();
}

void ModifierUseItem::onStart()
{
    if (!client || !client->isKindOf(kv::types::KavrinCharacter))
        return;
    auto* figure = static_cast<KavrinCharacter*>(client);
    bool handedOver = false;
    if (!figure->skipsItemUse()) {
        handedOver = figure->interactWith(target);
        figure->showStandLook();
    }
    // Noted before the current target is cleared below; a target of another type leaves servedHole
    // as it was.
    if (target && target->getTypeRecord()->name == "KavrinHole")
        figure->servedHole = target;
    figure->setCurrentTarget(nullptr);
    // Working at once, nothing to hand over, or back at a rest place: no pause.
    if ((handedOver && figure->getActivity() > 0) || figure->skipsItemUse() || figure->isAtRestPlace())
        finishNow = true;
}
