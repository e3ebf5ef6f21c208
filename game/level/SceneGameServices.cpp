// What the dig-site objects ask of the level: holes by number, walks to a stand
// point, Lucy's holes, the thief's targets, the day's time and the crate points;
// and the day-end dialog's totals.
#include "game/common/DataTextFormat.h"
#include "game/common/KavrinPlayer.h"
#include "game/level/KavrinClock.h"
#include "game/level/SceneGame.h"
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/objects/Gneaugood.h"
#include "game/objects/Hannah.h"
#include "game/objects/KavrinCharacter.h"
#include "game/objects/KavrinGenerator.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinItem.h"
#include "game/objects/KavrinWorker.h"
#include "game/objects/Lucy.h"
#include "game/objects/SiteSupport.h"

namespace {

// Where a visitor stands at a hole.
enum StandKind : int { StandPlain = 0, StandWorkerSecondPlace = 1, StandBoss = 2, StandLucy = 5, StandHannahBeside = 6 };
// How far the thief may stand off his deed's point: along a table he raids, and
// beside a hole (a hole's upper row meets the cook and Hannah's food station).
constexpr float kTableReach = 140.0f;
constexpr float kHoleReach = 160.0f;

} // namespace

namespace {

// An item on a table: the thief's pick and his theft go through these.
template <class Visit>
void forEachShownItem(SceneGame& level, Visit visit)
{
    for (const char* tableName : {"TABLE_HANNAH", "TABLE_COOKIE"}) {
        QZ2::Sprite* table = level.findComponent(tableName);
        for (QZ2::GameNode* child = table ? table->firstChild : nullptr; child; child = child->nextSibling) {
            if (!child->isKindOf(kv::types::KavrinItem))
                continue;
            auto* item = static_cast<KavrinItem*>(child);
            if (item->visible && item->isShown())
                visit(*table, *item);
        }
    }
}

struct Target {
    float x;
    float y;
    int detail;
    KavrinHole* hole;
};

// The feet of every figure of the camp but the thief, where it stands or where its
// walk ends (the waiting line aside, which he never comes near), and where Lucy and
// Hannah come back to: their homes and Hannah's table stations.
std::vector<QZ2::Point_t<float>> takenSpots(SceneGame& level)
{
    std::vector<QZ2::Point_t<float>> spots;
    const auto add = [&spots](KavrinCharacter* figure) {
        if (!figure || !figure->visible || !figure->parent)
            return;
        QZ2::Point_t<float> feet = site::figureFeetOf(*figure);
        if (figure->state == KavrinCharacter::StateWalking) {
            const QZ2::Point_t<float> now = figure->parent->localToGlobal(figure->getX(), figure->getY());
            const QZ2::Point_t<float> end = figure->parent->localToGlobal(figure->walkEnd.x, figure->walkEnd.y);
            feet = {feet.x + end.x - now.x, feet.y + end.y - now.y};
        }
        spots.push_back(feet);
    };
    for (KavrinWorker* worker : level.workers)
        if (worker && worker->hole)
            add(worker);
    add(level.lucy);
    add(level.hannah);
    for (KavrinGenerator* maker : {level.cook, level.toolmaker})
        if (maker && maker->visible)
            spots.push_back(site::feetOf(*maker));
    for (KavrinBoss* boss : {static_cast<KavrinBoss*>(level.lucy), static_cast<KavrinBoss*>(level.hannah)}) {
        if (!boss)
            continue;
        const float half = boss->getWidth() * 0.5f;
        const QZ2::Point_t<float> home = boss->getHomePoint();
        spots.push_back({home.x + half, home.y});
    }
    if (Hannah* hannah = level.hannah)
        for (int station : {KavrinBoss::StationFoodTable, KavrinBoss::StationToolTable}) {
            float x = -1000.0f;
            float y = -1000.0f;
            hannah->getStationPoint(station, x, y);
            spots.push_back({x + hannah->getWidth() * 0.5f, y});
        }
    return spots;
}

// Moves the thief's point (his foot's left end at `x`, `y`) sideways, by at most
// `reach`, to the nearest place where his feet keep a figure's width from every
// taken spot, so that he never stands on anybody nor right in front of him, and
// where neither is drawn over the other's body (the middle half of a figure's width,
// head to feet, but for 8 px of the pictures' clear margins); false when there is
// none. `alsoClearOf` are further spots (feet) to keep off.
bool clearOfFigures(SceneGame& level, float& x, float y, float reach,
                    const std::vector<QZ2::Point_t<float>>& alsoClearOf = {})
{
    const Gneaugood* thief = level.gneaugood;
    const float width = thief && thief->getWidth() > 0 ? thief->getWidth() : 64.0f;
    const float height = thief && thief->getHeight() > 0 ? thief->getHeight() : 96.0f;
    std::vector<QZ2::Point_t<float>> spots = takenSpots(level);
    spots.insert(spots.end(), alsoClearOf.begin(), alsoClearOf.end());
    const auto clear = [&](float at) {
        if (at < 0 || at + width > site::kScreenWidth)
            return false;
        for (const QZ2::Point_t<float>& spot : spots) {
            const float dx = at + width * 0.5f - spot.x, dy = y - spot.y;
            if (std::hypot(dx, dy) < width || (std::abs(dx) < width * 0.5f && std::abs(dy) < height - 8.0f))
                return false;
        }
        return true;
    };
    for (float step = 0; step <= reach; step += 4.0f) {
        for (const float at : {x - step, x + step})
            if (clear(at)) {
                x = at;
                return true;
            }
    }
    return false;
}

// One uniform draw among the candidates; nothing drawn without one.
const Target* drawTarget(const std::vector<Target>& candidates)
{
    if (candidates.empty())
        return nullptr;
    return &candidates[size_t(site::randomInt(0, int(candidates.size())))];
}

} // namespace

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
    // Hannah at a hole nobody works at (Lucy's find, her tool) stands behind the
    // pit's right part: in its middle her feet would be on the find.
    auto* hole = dynamic_cast<KavrinHole*>(target);
    if (visitor->isKindOf(kv::types::KavrinBoss))
        return hole && hole->workerCount() == 0 ? StandHannahBeside : StandBoss;
    if (visitor->isKindOf(kv::types::KavrinWorker))
        return hole && hole->freeWorkerPlace() != 0 ? StandWorkerSecondPlace : StandPlain;
    return StandPlain;
}

bool SceneGame::isLucysHole(ClickObject* object)
{
    if (!lucy || !object)
        return false;
    if (object->isKindOf(kv::types::KavrinHole) && lucy->currentTarget.get() == object)
        return true;
    return lucy->hasHoleQueued(object);
}

bool SceneGame::isLucysCurrentHole(ClickObject* object) { return object && object == lucysCurrentHole(); }

bool SceneGame::pickItemToSteal(int& x, int& y, int& kind)
{
    const float offsetX = float(site::constant("GNEAUGOOD_STEAL_ITEM_OFFSET_X"));
    const float offsetY = float(site::constant("GNEAUGOOD_STEAL_ITEM_OFFSET_Y"));
    std::vector<Target> candidates;
    // Only second copies can go: a table always keeps its first.
    forEachShownItem(*this, [&](QZ2::Sprite& table, KavrinItem& item) {
        if (item.name.find('2') == std::string::npos)
            return;
        // He takes every item of the kind: anywhere along the table will do. He stands
        // on the ground at its front, never higher than its legs' ends: the items'
        // height plus the offset put his feet among the legs, on the table's top. No
        // lower either, or Hannah behind a hole of the upper row has her hat on his feet.
        float x = table.getX() + item.getX() + offsetX;
        const float y = std::max(table.getY() + item.getY() + offsetY, table.getY() + table.getHeight());
        if (clearOfFigures(*this, x, y, kTableReach))
            candidates.push_back({x, y, int(KavrinItem::kindFromName(item.name)), nullptr});
    });
    const Target* picked = drawTarget(candidates);
    if (!picked)
        return false;
    x = int(picked->x);
    y = int(picked->y);
    kind = picked->detail;
    return true;
}

void SceneGame::takeItemsOfKind(int kind)
{
    std::string prefix;
    KavrinItem::nameFromKind(kind, prefix);
    std::vector<KavrinItem*> taken;
    forEachShownItem(*this, [&](QZ2::GameNode&, KavrinItem& item) {
        if (item.name.rfind(prefix, 0) == 0)
            taken.push_back(&item);
    });
    // Hidden after the walk: a hidden item goes back to its maker's queue.
    for (KavrinItem* item : taken)
        item->setShown(false);
}

bool SceneGame::pickArtifactToSteal(int& x, int& y, int& holeNumber)
{
    std::vector<Target> candidates;
    for (int n = 1; n <= 8; ++n) {
        KavrinHole* hole = getHole(n, false);
        if (!hole || hole->digSequence.empty() || hole->sequenceLength <= 0)
            continue;
        if (hole->holeState != KavrinHole::Active && hole->holeState != KavrinHole::Worked)
            continue;
        const char layer = hole->currentLayer();
        if ((layer != 'B' && layer != 'S' && layer != 'G') || isLucysCurrentHole(hole) || !hole->artifactSprite)
            continue;
        // Off the place Lucy comes to for the find too: she may be sent while he is at it.
        QZ2::Point_t<float> stand = hole->getStandPoint(4);
        const QZ2::Point_t<float> lucysPlace = hole->getStandPoint(5);
        const float half = lucy ? lucy->getWidth() * 0.5f : 32.0f;
        if (clearOfFigures(*this, stand.x, stand.y, kHoleReach, {{lucysPlace.x + half, lucysPlace.y}}))
            candidates.push_back({stand.x, stand.y, n, hole});
    }
    const Target* picked = drawTarget(candidates);
    if (!picked)
        return false;
    x = int(picked->x);
    y = int(picked->y);
    holeNumber = picked->detail;
    return true;
}

bool SceneGame::pickWorkerToHypnotize(int& x, int& y, KavrinHole*& hole)
{
    const float offsetX = float(site::constant("GNEAUGOOD_HYPNOSIS_OFFSET_X"));
    const float offsetY = float(site::constant("GNEAUGOOD_HYPNOSIS_OFFSET_Y"));
    std::vector<Target> candidates;
    // A hole with two working workers counts twice.
    for (KavrinWorker* worker : workers) {
        if (!worker || !worker->isWorking() || !worker->hole)
            continue;
        const QZ2::Point_t<float> stand = worker->hole->getStandPoint(3);
        float x = stand.x + offsetX;
        if (clearOfFigures(*this, x, stand.y + offsetY, kHoleReach))
            candidates.push_back({x, stand.y + offsetY, 0, worker->hole.get()});
    }
    const Target* picked = drawTarget(candidates);
    if (!picked)
        return false;
    x = int(picked->x);
    y = int(picked->y);
    hole = picked->hole;
    return true;
}

bool SceneGame::keepThiefClear(int& x, int y)
{
    float at = float(x);
    if (!clearOfFigures(*this, at, float(y), kHoleReach))
        return false;
    x = int(at);
    return true;
}

void SceneGame::hypnotizeAllWorkers()
{
    for (KavrinWorker* worker : workers)
        if (worker && worker->isWorking())
            worker->hypnotize();
}

void SceneGame::hideHypnoSpirals()
{
    for (KavrinWorker* worker : workers)
        if (worker)
            worker->showHypnoSpiral(false);
}

KavrinCharacter* SceneGame::lucyCharacter() { return lucy; }
KavrinCharacter* SceneGame::hannahCharacter() { return hannah; }
KavrinCharacter* SceneGame::gneaugoodCharacter() { return gneaugood; }
KavrinCharacter* SceneGame::heldCharacter() { return heldWorker; }
ClickObject* SceneGame::lucysCurrentHole() { return lucy ? lucy->currentHole.get() : nullptr; }

bool SceneGame::isTimeUp() { return clock && clock->isTimeUp(); }

void SceneGame::getCratePoint(int crate, int& x, int& y)
{
    if (crate < 0 || crate > 1)
        return;
    x = static_cast<int>(cratePoints[crate].x);
    y = static_cast<int>(cratePoints[crate].y);
}

QZ2::Sprite* SceneGame::crateLid(int crate) { return crate == 0 || crate == 1 ? crateLids[crate].get() : nullptr; }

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
