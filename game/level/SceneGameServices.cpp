// What the dig-site objects ask of the level: holes by number, walks to a stand
// point, Lucy's holes, the thief's targets, the day's time and the crate points;
// and the day-end dialog's totals.
#include "game/common/DataTextFormat.h"
#include "game/common/KavrinPlayer.h"
#include "game/level/KavrinClock.h"
#include "game/level/SceneGame.h"

// The holes, the characters, the items and the workers answer these once their
// classes are in the level.
KavrinHole* SceneGame::getHole(int, bool) { return nullptr; }
void SceneGame::sendCharacterTo(KavrinCharacter*, ClickObject*) {}
int SceneGame::standKind(ClickObject*, ClickObject*) { return 0; }
bool SceneGame::isLucysHole(ClickObject*) { return false; }
bool SceneGame::isLucysCurrentHole(ClickObject*) { return false; }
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
