// The crew in the camp: the wait slots, the walks between the holes and the
// waiting area, the worker held on the mouse and dropped on a hole, and the news
// of new work at the holes.
#include <algorithm>
#include <string>

#include "framework/scene/Sprite.h"
#include "game/level/KavrinClock.h"
#include "game/level/SceneGame.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinMeter.h"
#include "game/objects/KavrinWorker.h"
#include "game/objects/SiteAssets.h"
#include "game/objects/SiteSupport.h"

namespace {

constexpr int kHoleCount = 8;
// The middle of a figure's ground shadow from its left edge (the shadows' drawings).
constexpr float kShadowMiddleX = 34.0f;

// Links `node` right after the component `siblingName` unless it stands there already.
void linkAfter(QZ2::Scene& scene, QZ2::GameNode* node, const char* siblingName)
{
    QZ2::Sprite* sibling = scene.findComponent(siblingName);
    if (!node || !sibling || !sibling->parent)
        return;
    if (sibling->nextSibling != node)
        QZ2::GameNode::insertAfter(node, sibling);
    node->setObsolete(false);
}

} // namespace

void SceneGame::resetWaitSlots(int diggers, int pickers)
{
    waitSlots.assign(static_cast<size_t>(std::max(diggers, 0)), 'O');
    waitSlots.append(static_cast<size_t>(std::max(pickers, 0)), 'P');
}

int SceneGame::reserveWaitSlot(KavrinWorker* worker)
{
    if (!worker)
        return -1;
    if (waitSlots.empty())
        resetWaitSlots(numDiggersMale + numDiggersFemale, numPickers);
    const size_t slot = waitSlots.find(worker->getKindLetter());
    if (slot == std::string::npos)
        return -1;
    waitSlots[slot] = 'X';
    worker->waitSlot = static_cast<int>(slot);
    return worker->waitSlot;
}

void SceneGame::freeWaitSlot(int slot, char kindLetter)
{
    if (slot >= 0 && static_cast<size_t>(slot) < waitSlots.size())
        waitSlots[static_cast<size_t>(slot)] = kindLetter;
}

void SceneGame::waitSlotPosition(int slot, int& x, int& y)
{
    const int diggers = numDiggersMale + numDiggersFemale;
    const int pickers = numPickers;
    const int dd = siteInt("DIGGER_WAITAREA_DELTA_X");
    const int dp = siteInt("PICKER_WAITAREA_DELTA_X");
    const int gap = siteInt("BETWEEN_PICKER_DIGGER_WAITAREA_DELTA_X");
    int left = 0;
    int top = 0;
    int width = 0;
    getWaitArea(left, top, width);
    // The row is centred in the area; slot 0 stands at its right end.
    const int row = pickers > 0 ? diggers * dd + gap + (pickers - 1) * dp : diggers * dd;
    const int offset = slot < diggers ? dd * slot : gap + (slot - diggers) * dp + dd * (diggers - 1);
    x = left + (width - row) / 2 + row - offset;
    y = top;
}

std::vector<KVPathFinder::Area> SceneGame::meterAreas()
{
    std::vector<KVPathFinder::Area> areas;
    for (int n = 1; n <= kHoleCount; ++n) {
        KavrinHole* hole = getHole(n, false);
        KavrinMeter* meter = hole ? hole->meter.get() : nullptr;
        if (!meter || !meter->visible || !meter->parent)
            continue;
        const QZ2::Point_t<float> a = meter->localToGlobal(0, 0);
        const QZ2::Point_t<float> b = meter->localToGlobal(meter->getWidth(), meter->getHeight());
        areas.push_back({std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
    }
    return areas;
}

void SceneGame::walkToWaitSlot(KavrinWorker& worker, int x, int y, int dx, int dy)
{
    const QZ2::Point_t<float> start = worker.groundPoint;
    worker.goTo(routeToWaitRow(pathFinder, {start.x, start.y}, {float(x), float(y)}, dx, dy, worker.getHeight(),
                               meterAreas()),
                nullptr);
}

void SceneGame::walkWorkerToWaitArea(KavrinWorker* worker)
{
    if (!worker)
        return;
    const bool fromHoldArea = worker->isInHoldArea();
    if (!fromHoldArea && !worker->hole)
        return;
    // Leaving his hole: his place's block goes off before the route is made, which
    // would otherwise start inside it and wander to the router's leg limit.
    if (KavrinHole* at = worker->hole.get()) {
        if (const int place = at->placeOf(worker); place >= 0)
            at->enableStandBlock(place, false);
    }
    // A spell's spiral stands over the hole: the worker walking off (called home at
    // the whistle, sent away) takes it along, or it would turn on over nobody.
    if (worker->spiral && worker->spiral->visible)
        worker->showHypnoSpiral(false);
    int x = 0;
    int y = 0;
    waitSlotPosition(reserveWaitSlot(worker), x, y);
    y = worker->getWaitLineY();
    walkToWaitSlot(*worker, x, y + static_cast<int>(worker->getHeight()), 1, 0);
    if (!fromHoldArea) {
        announceWork();
        return;
    }
    // Walking in from the holding area the worker stays behind the camp's front.
    linkAfter(*this, worker, "BG_BACK");
}

void SceneGame::sendWorkerOffHole(KavrinWorker* worker)
{
    if (!worker)
        return;
    worker->activity = KavrinWorker::ActivityLeavingHole;
    worker->endIdleModifier();
    int x = 0;
    int y = 0;
    waitSlotPosition(reserveWaitSlot(worker), x, y);
    walkToWaitSlot(*worker, x, y + static_cast<int>(worker->getHeight()), 0, -1);
}

void SceneGame::recallWorkers(int newState)
{
    if (newState != -1)
        setState(newState);
    for (int i = 0; i < workers.size(); ++i) {
        // Held: a walk may take the worker off its hole and so drop the hole's reference.
        QZ2::SmartPtr<KavrinWorker> worker(workers[i]);
        worker->placeRelative(0.0f, 0.0f);
        worker->setLook(KavrinCharacter::LookRest);
        walkWorkerToWaitArea(worker.get());
        if (KavrinHole* at = worker->hole.get())
            at->removeWorker(worker.get());
    }
    // No arrival ends an empty crew's walk-in.
    if (newState == StateCrewWalksIn && workers.size() == 0)
        openStageStartDialog();
}

void SceneGame::countStartArrival()
{
    ++workersArrived;
    if (workersArrived == workers.size())
        openStageStartDialog();
}

void SceneGame::setHeldWorker(KavrinWorker* worker)
{
    if (KavrinWorker* previous = heldWorker) {
        const QZ2::SmartPtr<KavrinWorker> keep(previous);
        heldWorker = nullptr;
        previous->release();
        previous->returnToWaitArea();
        if (previous->shadow)
            previous->shadow->setVisible(true);
        previous->updateShovel();
    }
    if (!worker) {
        placeHeldMark();
        return;
    }
    worker->addRef();
    heldWorker = worker;
    // Above every object of the camp and the menu button.
    linkAfter(*this, worker, "Menu_Button");
    if (worker->shadow)
        worker->shadow->setVisible(false);
    worker->updateShovel();
    placeHeldMark();
}

void SceneGame::placeHeldMark()
{
    KavrinWorker* worker = heldWorker;
    if (!worker || !worker->parent) {
        // Out of the tree, so that it never counts among the figures' draw order.
        if (heldMark && heldMark->parent) {
            QZ2::GameNode::removeFromParent(heldMark.get());
            heldMark->release(); // the tree's reference
        }
        return;
    }
    if (!heldMark) {
        QZ2::Image* ring = site::image("HELD_RING");
        if (!ring)
            return;
        heldMark = new QZ2::Sprite(0, 0, ring);
        heldMark->name = "HELD_MARK";
    }
    // Where his shadow lies when he stands: centred under his feet.
    heldMark->setPosition(worker->getX() + kShadowMiddleX - heldMark->getWidth() * 0.5f,
                          worker->getY() - heldMark->getHeight() * 0.5f);
    if (QZ2::GameNode::getPreviousSibling(worker) != heldMark.get())
        QZ2::GameNode::insertBefore(heldMark.get(), worker);
    heldMark->setObsolete(false);
    heldMark->setVisible(true);
}

bool SceneGame::placeHeldWorkerAtHole(KavrinHole* hole)
{
    const QZ2::SmartPtr<KavrinWorker> worker(heldWorker);
    setHeldWorker(nullptr);
    if (!worker || !hole || !hole->acceptsWorker(worker.get()))
        return false;
    const int place = hole->freeWorkerPlace();
    const QZ2::Point_t<float> stand = hole->getStandPoint(place != 0 ? 1 : 0);
    worker->setState(KavrinCharacter::StatePlaced);
    worker->setPosition(stand.x, stand.y);
    worker->setState(KavrinCharacter::StateArrived);
    hole->addWorker(worker.get());
    worker->leaveWaitSlot();
    worker->impatientWhenPlaced = worker->isImpatient();
    worker->postponeNeed();
    if (hole->workerPlaces[0] && hole->workerPlaces[1]) {
        KavrinWorker* other = hole->otherWorker(worker.get());
        if (worker->inCrushPair && other && other->inCrushPair) {
            addScore(DIGGER_LOVE_MATCH, false, hole, -1);
            worker->inCrushPair = false;
            other->inCrushPair = false;
        }
    }
    pollHoleWork(diggerWorkKnown, pickerWorkKnown);
    return worker->onArrival();
}

bool SceneGame::anyHoleAccepts(KavrinWorker* worker)
{
    for (int n = 1; n <= kHoleCount; ++n) {
        KavrinHole* hole = getHole(n, false);
        if (hole && hole->acceptsWorker(worker))
            return true;
    }
    return false;
}

void SceneGame::pollHoleWork(bool& diggerWork, bool& pickerWork)
{
    diggerWork = false;
    pickerWork = false;
    for (int n = 1; n <= kHoleCount; ++n) {
        const KavrinHole* hole = getHole(n, false);
        if (!hole)
            continue;
        diggerWork = diggerWork || hole->needsDigger();
        pickerWork = pickerWork || hole->needsPicker();
    }
}

void SceneGame::announceWork()
{
    bool diggerWork = false;
    bool pickerWork = false;
    pollHoleWork(diggerWork, pickerWork);
    const bool newDigger = diggerWork && !diggerWorkKnown;
    const bool newPicker = pickerWork && !pickerWorkKnown;
    if (!newDigger && !newPicker)
        return;
    for (int i = 0; i < workers.size(); ++i)
        workers[i]->onWorkOffered(newDigger, newPicker);
    diggerWorkKnown = diggerWork;
    pickerWorkKnown = pickerWork;
}

bool SceneGame::readClock(int& elapsedMs, int& limitMs)
{
    elapsedMs = clock ? clock->elapsedTime : 0;
    limitMs = clock ? clock->timeLimit : 0;
    return clock != nullptr;
}
