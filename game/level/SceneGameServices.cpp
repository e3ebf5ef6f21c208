// What the dig-site objects ask of the level: holes by number, walks to a stand
// point, Lucy's holes, the thief's targets, the day's time and the crate points;
// and the day-end dialog's totals.
#include "game/common/DataTextFormat.h"
#include "game/common/KavrinPlayer.h"
#include "game/level/KavrinClock.h"
#include "game/level/SceneGame.h"
#include "game/objects/KavrinCharacter.h"

namespace {

// Where a visitor stands at a hole.
enum StandKind : int { StandPlain = 0, StandWorkerSecondPlace = 1, StandBoss = 2, StandLucy = 5 };

} // namespace

// The holes, the items and the workers answer these once their classes are in the
// level.

void SceneGame::sendCharacterTo(KavrinCharacter* character, ClickObject* target)
{
    if (!character || !target)
        return;
    ClickObject* goal = target->getOrderTarget();
    ClickObject* walker = character->getOrderTarget();
    if (!goal || !walker)
        return;
    const int kind = standKind(goal, walker);
    int dx = 0;
    int dy = 0;
    walker->getDirection(dx, dy);
    const QZ2::Point_t<float> end = goal->getStandPoint(kind);
    const QZ2::Point_t<float> start = walker->getPoint();
    QZ2::SmartPtr<KVNode> path = pathFinder.findPath({start.x, start.y}, {end.x, end.y}, dx, dy);
    walker->goTo(path, target);
}

int SceneGame::standKind(ClickObject* target, ClickObject* visitor)
{
    if (!target || !visitor || !target->isKindOf(kv::types::KavrinHole))
        return StandPlain;
    if (visitor->isKindOf(kv::types::Lucy))
        return StandLucy;
    if (visitor->isKindOf(kv::types::KavrinBoss))
        return StandBoss;
    // A worker's place at the hole comes with the hole class.
    return StandPlain;
}

bool SceneGame::isLucysHole(ClickObject* object)
{
    KavrinCharacter* surveyor = lucyCharacter();
    if (!surveyor || !object)
        return false;
    if (object->isKindOf(kv::types::KavrinHole) && surveyor->currentTarget.get() == object)
        return true;
    for (ClickObject* queued : surveyor->taskQueue)
        if (queued == object)
            return true;
    return false;
}

bool SceneGame::isLucysCurrentHole(ClickObject* object) { return object && object == lucysCurrentHole(); }
bool SceneGame::pickItemToSteal(int&, int&, int&) { return false; }
void SceneGame::takeItemsOfKind(int) {}
bool SceneGame::pickArtifactToSteal(int&, int&, int&) { return false; }
bool SceneGame::pickWorkerToHypnotize(int&, int&, KavrinHole*&) { return false; }
void SceneGame::hypnotizeAllWorkers() {}
void SceneGame::hideHypnoSpirals() {}

bool SceneGame::isTimeUp() { return clock && clock->isTimeUp(); }

void SceneGame::getCratePoint(int crate, int& x, int& y)
{
    if (crate < 0 || crate > 1)
        return;
    x = static_cast<int>(cratePoints[crate].x);
    y = static_cast<int>(cratePoints[crate].y);
}

void formatTotalEarnedText(QZ2::UTF8String& out)
{
    const KavrinPlayer* player = KavrinPlayer::current();
    out = QZ2::UTF8String(formatConstant("TEXT_TOTAL_EARNED", player ? player->totalEarned() : 0));
}

void formatTotalArtifactsText(QZ2::UTF8String& out)
{
    const KavrinPlayer* player = KavrinPlayer::current();
    out = QZ2::UTF8String(formatConstant("TEXT_TOTAL_ARTIFACTS_FOUND", player ? player->totalArtifacts() : 0));
}
