#include "game/objects/KVClickHandler.h"

#include "game/objects/ClickObject.h"
#include "game/objects/KavrinCharacter.h"

KVClickHandler::~KVClickHandler()
{
    for (const auto& marker : checkmarks)
        marker->setObsolete(true);
}

bool KVClickHandler::handleClick(ClickObject*) { return false; }
void KVClickHandler::selectCharacter(ClickObject*) {}
int KVClickHandler::giveOrder(ClickObject*) { return Refused; }
void KVClickHandler::refreshCheckmarks() {}
void KVClickHandler::addHoleCheckmark(ClickObject*, bool) {}
bool KVClickHandler::processTaskQueue(KavrinCharacter*) { return false; }
