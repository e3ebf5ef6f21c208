// The level's side of the tutorial popup: showing and closing it, what it lets
// through (clicks, pick-ups, hover glows), the offers of the dig-site objects, the
// introduction's worker events and the context steps of the day starts.
#include <string>

#include "framework/scene/Sprite.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/KavrinPlayer.h"
#include "game/level/SceneGame.h"
#include "game/level/Tutorial.h"
#include "game/objects/Hannah.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinItem.h"
#include "game/objects/KavrinReqBalloon.h"
#include "game/objects/KavrinWorker.h"
#include "game/objects/Lucy.h"

namespace {

constexpr int kHoleCount = 8;
constexpr int kNeedTimerMs = 300;
constexpr int kItemNeedStep = 16;
constexpr int kFirstIntroGatedWorld = 1;

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool seen(const KavrinPlayer& player, int step)
{
    return step >= 0 && step < KavrinPlayer::kTutorialSteps && player.tutorialSeen[step];
}


} // namespace

void SceneGame::showTutorial(int step, bool showIt)
{
    if (!showIt) {
        if (tutorial)
            tutorial->hide();
        return;
    }
    if (!tutorial) {
        tutorial = new Tutorial(this);
        tutorial->addRef();
    }
    tutorial->show(step);
}

void SceneGame::hideTutorialPopup() { showTutorial(-1, false); }

bool SceneGame::isTutorialPopupShown()
{
    return tutorial && tutorial->visible && tutorial->popupStatus != Tutorial::Hidden;
}

void SceneGame::releaseTutorial()
{
    if (!tutorial)
        return;
    tutorial->setObsolete(true);
    tutorial->release();
    tutorial = nullptr;
}

int SceneGame::pendingTutorialStep()
{
    const KavrinPlayer* player = KavrinPlayer::current();
    if (!tutorial || !player || tutorial->step < 0 || seen(*player, tutorial->step))
        return -1;
    if (Tutorial::isIntroStep(tutorial->step) && !player->tutorialOn)
        return -1;
    return tutorial->step;
}

bool SceneGame::isTutorialGating() { return tutorial && tutorial->gating; }

bool SceneGame::tutorialAllowsPickUp()
{
    if (!isTutorialGating())
        return true;
    const int a = tutorial->expectedAction;
    return tutorial->popupStatus == Tutorial::Shown && (a == 4 || a == 6 || a == 16);
}

bool SceneGame::tutorialAllowsClick(ClickObject* object) { return !tutorial || tutorial->allowsClick(object); }

bool SceneGame::tutorialAllowsTarget(ClickObject* object)
{
    if (!isTutorialGating())
        return true;
    if (object && object->isRequestBalloon())
        object = object->getOwner();
    if (Tutorial::isContextStep(tutorial->step) || !tutorial->visible || tutorial->popupStatus != Tutorial::Shown)
        return false;
    if (!object)
        return true;
    const int a = tutorial->expectedAction;
    if (object->isKindOf(kv::types::Lucy))
        return a == 13;
    if (object->isKindOf(kv::types::KavrinHole)) {
        if (object->name == "HOLE3")
            return a == 4 || a == 8 || a == 10 || a == 13;
        return a == 5 || a == 6 || a == 16;
    }
    if (object->isKindOf(kv::types::KavrinWorker)) {
        const KavrinWorker* worker = static_cast<KavrinWorker*>(object);
        if (worker->hole)
            return worker->hole->name == "HOLE3" && a == 8;
        return a == 4 || a == 6 || a == 16;
    }
    if (object->isItem()) {
        if (!object->isKindOf(kv::types::KavrinItem) || !static_cast<KavrinItem*>(object)->highlightLook)
            return false;
        if (startsWith(object->name, "ITEM_APPLE"))
            return a == 7;
        if (startsWith(object->name, "ITEM_SIFTER") || startsWith(object->name, "ITEM_BRUSH"))
            return a == 11 || a == 12;
        return false;
    }
    return true;
}

void SceneGame::offerTutorial(int step, ClickObject* object)
{
    const KavrinPlayer* player = KavrinPlayer::current();
    if (!player || seen(*player, step) || (Tutorial::isIntroStep(step) && !player->tutorialOn))
        return;
    if (step == kItemNeedStep && object && object->isItem()) {
        // Not while a hole would take that very item now.
        for (int n = 1; n <= kHoleCount; ++n) {
            int which = 0;
            KavrinHole* hole = getHole(n, false);
            if (hole && hole->acceptsDelivery(object, which))
                return;
        }
    }
    showTutorial(step, true);
}

void SceneGame::advanceIntroTutorial(KavrinWorker* worker)
{
    const KavrinPlayer* player = KavrinPlayer::current();
    if (world != kFirstIntroGatedWorld || day != 1 || !player || !player->tutorialOn || !tutorial)
        return;
    switch (tutorial->step) {
    case 3:
    case 11:
    case 14:
        tutorial->hide();
        break;
    case 5:
        forceIntroHunger(worker);
        tutorial->hide();
        break;
    case 7:
        if (tutorial->popupStatus == Tutorial::Hidden)
            tutorial->show(8);
        break;
    default:
        break;
    }
}

void SceneGame::forceIntroHunger(KavrinWorker* worker)
{
    for (KavrinWorker* other : workers) {
        if (!other || other == worker || !other->hole)
            continue;
        const bool openFoodOrDrink = other->request == RequestFood || other->request == RequestDrink;
        if (other->activity != KavrinWorker::ActivityHypnotized && openFoodOrDrink)
            continue;
        other->nextNeedIsFood = true;
        other->pendingRequest = RequestFood;
        other->pendingDetail = RequestApple;
        other->needTimer = kNeedTimerMs;
    }
}

bool SceneGame::anyHoleAtArtifact()
{
    for (int n = 1; n <= kHoleCount; ++n) {
        const KavrinHole* hole = getHole(n, false);
        if (!hole || hole->digSequence.empty() || hole->sequenceLength <= 0)
            continue;
        if (hole->holeState != KavrinHole::Active && hole->holeState != KavrinHole::Worked)
            continue;
        const int depth = hole->stepIndex + static_cast<int>(hole->meterDepth() * 0.25f);
        const char letter = hole->layerAt(depth);
        if (letter == 'B' || letter == 'S' || letter == 'G')
            return true;
    }
    return false;
}

std::string SceneGame::hannahsSingleItemName()
{
    if (!hannah || hannah->getCarriedItemCount() != 1)
        return {};
    for (const QZ2::SmartPtr<ClickObject>& item : hannah->carriedItems)
        if (item)
            return item->name;
    return {};
}

