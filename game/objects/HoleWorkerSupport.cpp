/*
 * Holds the shared behaviour of workers at a hole as free functions that change the worker passed
 * in. startStroke builds a chain of modifiers whose two call-backs land back on the worker, and
 * onStrokeEnd decides between another round of work, a wait for an open need and release at the
 * day's end. An open need takes precedence over work throughout: it changes the look, holds back
 * the next stroke and keeps markDone and leaveIfNoWork from acting. The running chain is kept in a
 * handle owned by the caller, which stopActions ends and clears.
 */
#include "game/objects/HoleWorkerSupport.h"

#include <cstdio>
#include <cstdlib>

#include "framework/scene/ModifierFrame.h"
#include "framework/scene/ModifierFunction.h"
#include "game/common/KVUpgradeHandler.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinWorker.h"
#include "game/objects/LevelSite.h"
#include "game/objects/SiteAssets.h"
#include "game/objects/SiteSupport.h"

namespace holework {

namespace {

// Looks by code.
constexpr int kLookAsk = 2;
constexpr int kLookWork = 9;
constexpr int kLookDizzy = 10;
constexpr int kLookEat = 11;
constexpr int kLookDrink = 12;

// True in the playing state alone; without a level it is false, so resetActivity then just ends
// the idle modifier.
bool inRunningDay()
{
    const LevelSite* level = activeLevel();
    return level && level->state == LevelSite::StatePlaying;
}

} // namespace

int upgradeEffect(int type)
{
    return KVUpgradeHandler::instance ? KVUpgradeHandler::instance->totalEffect(type) : 0;
}

void scheduleNeed(KavrinWorker& worker, LevelSite* scene, const NeedKeys& keys)
{
    worker.drawNextNeed(scene, siteInt(keys.hungerBase), siteInt(keys.hungerRange), siteInt(keys.thirstBase),
                        siteInt(keys.thirstRange));
}

int dizzyDelay(const KavrinWorker& worker, const NeedKeys& keys)
{
    return worker.dizzyDelayFor(siteInt(keys.hungerDizzy), siteInt(keys.thirstDizzy));
}

void resetActivity(KavrinWorker& worker)
{
    worker.activity = KavrinWorker::ActivityNone;
    if (inRunningDay()) {
        worker.markWaitStart();
        worker.stopActions();
        worker.endActivityAnimation();
        worker.startIdleAnimation();
    } else {
        worker.endIdleModifier();
    }
}

int lookByActivity(KavrinWorker& worker, int look)
{
    if (look != -1)
        return look;
    // The need is tested before the activity, so it hides the work look: a digging worker with an
    // open need gets 2, or -2 at a mirrored place, and without one 9 or -9. An idle worker keeps
    // -1, which turns into 1 when mirrored.
    const int activity = worker.activity;
    if (activity == KavrinWorker::ActivityHypnotized || activity == KavrinWorker::ActivityAsking ||
        worker.hasOpenNeed())
        look = kLookAsk;
    else if (activity == KavrinWorker::ActivityDigging)
        look = kLookWork;
    else if (activity == KavrinWorker::ActivityEating)
        look = kLookEat;
    else if (activity == KavrinWorker::ActivityDrinking)
        look = kLookDrink;
    else if (activity == KavrinWorker::ActivityDizzy)
        look = kLookDizzy;
    // -1 (WAIT, mirrored) for every other activity.
    if (worker.isMirroredAtHole())
        look = -look;
    return look;
}

void showLook(KavrinWorker& worker, int look, const char* const* table, int tableSize, int variant)
{
    const int code = std::abs(look);
    // Codes past the table's end are treated like empty entries: the picture stays, but the flip
    // below is still applied.
    const char* format = code < tableSize ? table[code] : nullptr;
    if (format) {
        // Room for 63 characters and the terminator; snprintf cuts a longer image name.
        char name[64];
        std::snprintf(name, sizeof name, format, variant);
        worker.setImage(siteImage(name));
        worker.setFrame(0);
    }
    worker.setFlipHorizontal(look < 0);
}

bool isReady(KavrinWorker& worker)
{
    const int activity = worker.activity;
    // Leaving the hole and the end of a break count as being on the move even when the character's
    // state is not walking.
    return worker.state != KavrinCharacter::StateWalking && activity != KavrinWorker::ActivityWalkingToHole &&
           activity != KavrinWorker::ActivityLeavingHole && activity != KavrinWorker::ActivityBreakOver;
}

void stopActions(KavrinWorker& worker, QZ2::SmartPtr<QZ2::Modifier>& cycle)
{
    // A purged cycle is finished; only a running one stands in for the character's stop.
    if (cycle && !cycle->removed && !cycle->isFinished())
        cycle->setRemoved(true);
    else
        worker.KavrinCharacter::stopActions();
    cycle = nullptr;
    // The qualified call above goes straight to the base class. A virtual call could lead back
    // here through the worker's own override.
    if (worker.spiralAnimation)
        worker.spiralAnimation->setRemoved(true);
    worker.spiralAnimation = nullptr;
}

bool releasedAtDayEnd(KavrinWorker& worker)
{
    const LevelSite* level = activeLevel();
    // Without a hole or a level, or in any other scene state, nothing is released and the caller
    // carries on.
    if (!worker.hole || !level || (level->state != LevelSite::StateTimeUp && level->state != LevelSite::StateAfterWhistle))
        return false;
    worker.hole->releaseWorkersWithoutNeed();
    return true;
}

bool startStroke(KavrinWorker& worker, bool start, bool layerLeft, int activity, float dx, int frameTime,
                 QZ2::SmartPtr<QZ2::Modifier>& cycle, QZ2::iGuiMethod::Function hit, QZ2::iGuiMethod::Function end)
{
    LevelSite* level = activeLevel();
    if (!start || !level || !worker.hole || !layerLeft || level->isTimeUp())
        return false;
    // A handle of its own keeps the hole valid even if a call below changes worker.hole.
    const QZ2::SmartPtr<KavrinHole> hole = worker.hole;
    worker.setActivity(activity);
    hole->setHoleState(KavrinHole::Worked);
    worker.setLook(kLookWork);
    // Look 9 is positive and so stands for the unmirrored picture; the flip for the place has to
    // be set after it.
    worker.setFlipHorizontal(worker.isMirroredAtHole());
    if (dx != 0.0f)
        worker.placeRelative(dx, 0.0f);
    // The old actions end before the new container is stored. The other way round, a stop that
    // clears this same handle would end the new stroke.
    worker.stopActions();
    cycle = newSiteContainer();
    // The worker and the hole have already changed state, so this still counts as started,
    // although no call-back will follow.
    if (!cycle)
        return true;
    QZ2::Modifier* step =
        site::hangUnder(cycle.get(), newDataFrameAnimation(1, frameTime, QZ2::ModifierFrame::Forward), &worker);
    // Each step hangs under the one before, which puts the hit between the forward and the
    // backward frames and the end call-back last.
    step = site::hangUnder(step, new QZ2::ModifierFunction(&worker, hit), &worker);
    step = site::hangUnder(step, newDataFrameAnimation(1, frameTime, QZ2::ModifierFrame::Backward), &worker);
    site::hangUnder(step, new QZ2::ModifierFunction(&worker, end), &worker);
    return true;
}

void onStrokeEnd(KavrinWorker& worker, bool layerLeft)
{
    if (releasedAtDayEnd(worker))
        return;
    if (!worker.hasOpenNeed()) {
        worker.work(layerLeft);
        // The need is asked for again because it may have opened during work(); the balloon at the
        // hole must then follow.
        if (worker.hasOpenNeed() && worker.hole)
            worker.hole->refreshRequest();
        return;
    }
    if (worker.hole && worker.activity == KavrinWorker::ActivityDizzy)
        worker.playLoopedLook(kLookDizzy);
    if (worker.hole)
        worker.hole->refreshRequest();
}

void markDone(KavrinWorker& worker)
{
    if (worker.hasOpenNeed())
        return;
    worker.activity = KavrinWorker::ActivityDone;
    worker.endIdleModifier();
    // The finished worker is passed along as the one who stays while the others leave the
    // artifact.
    if (worker.hole && worker.hole->isAtArtifact())
        worker.hole->sendOtherWorkersAway(&worker);
}

void leaveIfNoWork(KavrinWorker& worker, bool layerLeft)
{
    if (layerLeft || worker.hasOpenNeed() || !worker.hole)
        return;
    // The hole is held locally because the walk away may clear worker.hole, and removeWorker still
    // needs it. Without a level the worker is taken off the hole with no walk.
    const QZ2::SmartPtr<KavrinHole> hole = worker.hole;
    if (LevelSite* level = activeLevel())
        level->walkWorkerToWaitArea(&worker);
    hole->removeWorker(&worker);
}

} // namespace holework
