// The level's answers about its holes, crew and tutorial to the click handler and
// the walking figures (they see only LevelSite); the cast's are with the services.
#include "game/level/SceneGame.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinWorker.h"

namespace {

KavrinHole* asHole(ClickObject* object)
{
    return object && object->isKindOf(kv::types::KavrinHole) ? static_cast<KavrinHole*>(object) : nullptr;
}

KavrinWorker* asWorker(ClickObject* object)
{
    return object && object->isKindOf(kv::types::KavrinWorker) ? static_cast<KavrinWorker*>(object) : nullptr;
}

} // namespace

int SceneGame::holeState(ClickObject* object)
{
    KavrinHole* hole = asHole(object);
    return hole ? hole->holeState : KavrinHole::Inactive;
}

ClickObject* SceneGame::workerHole(ClickObject* object)
{
    KavrinWorker* worker = asWorker(object);
    return worker ? worker->hole.get() : nullptr;
}

bool SceneGame::holeAcceptsWorker(ClickObject* hole, ClickObject* worker)
{
    KavrinHole* target = asHole(hole);
    KavrinWorker* candidate = asWorker(worker);
    return target && candidate && target->acceptsWorker(candidate);
}

bool SceneGame::placeHeldWorkerAt(ClickObject* object)
{
    KavrinHole* hole = asHole(object);
    return hole && placeHeldWorkerAtHole(hole);
}

