/*
 * Runs a hired worker between the waiting area and the holes: walks and arrivals, needs for food
 * and drink, looks, and picking up with the mouse. The update countdown first opens a need and
 * then, if it stays unmet, makes the worker dizzy; a delivery starts a meal whose closing callback
 * schedules the next need and resumes work. The activity field is the state the methods share: it
 * decides whether the countdown runs, what an arrival leads to and which look is shown. Subclasses
 * add timings and the work cycle by overriding the virtual methods, whose plain answers stand near
 * the end.
 */
#include "game/objects/KavrinWorker.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/platform/Message.h"
#include "framework/scene/ModifierDelay.h"
#include "framework/scene/ModifierFrame.h"
#include "framework/scene/ModifierFunction.h"
#include "framework/scene/Sprite.h"
#include "framework/scenes/Scene.h"
#include "game/common/KVUpgradeHandler.h"
#include "game/common/KavrinGlobals.h"
#include "game/objects/Hannah.h"
#include "game/objects/KVPathFinder.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/LevelSite.h"
#include "game/objects/SiteAssets.h"
#include "game/objects/SiteSupport.h"

namespace {

// Runs during static initialisation and registers the class under this name, so that a worker can
// be built from a PropertyNode.
const QZ2::CreatorRegistration kCreator("KavrinWorker", &QZ2::createFromNode<KavrinWorker>);

// Request codes and their details.
constexpr int kFood = 8;
// These numbers must stay equal to the KavrinRequest values. Their order matters too:
// hasOpenNeed() takes a request of 8 or more as a need.
constexpr int kDrink = 9;
constexpr int kMedicine = 10;
constexpr int kApple = 100;
constexpr int kSandwich = 101;
constexpr int kCanteen = 102;

// Looks of a worker.
constexpr int kLookWait = 1;
constexpr int kLookAsk = 2;
constexpr int kLookDizzy = 10;
constexpr int kLookEat = 11;
constexpr int kLookDrink = 12;
constexpr int kLookHypno = 13;
constexpr int kLookActivity = 14;
constexpr int kLookPanic = 15;
constexpr int kLookImpatient = 19;

// Score kinds the worker earns.
constexpr int kScorePlaceDigger = 0;
constexpr int kScoreMatchColour = 1;
constexpr int kScoreFed = 5;
constexpr int kScoreTwoTools = 9;

constexpr int kTutorialTwoTools = 17;
// A looped look plays until it is replaced.
constexpr int kEndless = -999;

// Both callbacks are hung with the `this` of a KavrinWorker, which the cast back from the untyped
// pointer relies on.
void deliveryConsumed(void* worker, void*) { static_cast<KavrinWorker*>(worker)->onDeliveryConsumed(); }
void workBreakOver(void* worker, void*) { static_cast<KavrinWorker*>(worker)->onWorkBreakOver(); }

// Without a level the state reads as StateNone, so callers can compare it without a null check of
// their own.
int levelState(const LevelSite* level) { return level ? level->state : LevelSite::StateNone; }

// The clock's elapsed time, 0 without a level or clock.
int elapsedTime(LevelSite* level)
{
    int elapsed = 0;
    int limit = 0;
    if (level)
        level->readClock(elapsed, limit);
    return elapsed;
}

int upgradeEffect(int type)
{
    return KVUpgradeHandler::instance ? KVUpgradeHandler::instance->totalEffect(type) : 0;
}

} // namespace

void getWaitArea(int& x, int& y, int& width)
{
    x = siteInt("WORKER_WAITAREA_X");
    y = siteInt("DIGGER_WAITAREA_Y");
    width = siteInt("WORKER_WAITAREA_WIDTH");
}

QZ2::SmartPtr<KVNode> routeToWaitRow(const KVPathFinder& router, KVPathFinder::Point start, KVPathFinder::Point target,
                                     int dx, int dy, float figureHeight, const std::vector<KVPathFinder::Area>& meters)
{
    // Figures are drawn 2 wide to 3 tall; the body is the middle half of that width,
    // hat to feet but for the pictures' clear margin over the hat.
    constexpr float kClearMargin = 8.0f;
    const float width = figureHeight * 2.0f / 3.0f;
    // For a figure 150 tall the width is 100, so the body runs from x 25 to 75 and from y -142 to
    // 0, measured from the bottom-left foot point.
    const KVPathFinder::Area body{width * 0.25f, -figureHeight + kClearMargin, width * 0.75f, 0.0f};
    return router.findPathPast(start, target, dx, dy, body, meters, kMeterGraze);
}

KavrinWorker::KavrinWorker(const QZ2::PropertyNode* node) : KavrinCharacter(node) {}

KavrinWorker::KavrinWorker(float x, float y) : KavrinCharacter(x, y) {}

KavrinWorker::~KavrinWorker()
{
    // A spiral left in the tree would go on turning over an empty place.
    if (spiral)
        spiral->setObsolete(true);
    spiral = nullptr;
    if (spiralAnimation)
        spiralAnimation->setRemoved(true);
    spiralAnimation = nullptr;
    endActivityAnimation();
}

// --- the need clock ------------------------------------------------------------------

void KavrinWorker::update(int32_t elapsedMs)
{
    KavrinCharacter::update(elapsedMs);
    if (!isNeedClockRunning())
        return;
    // One timer serves two rounds: first down to the need itself, then, once the need is open,
    // down to dizziness.
    needTimer -= elapsedMs;
    if (needTimer > 0)
        return;
    LevelSite* level = activeLevel();
    // While a tutorial gates the level, a timer that runs out is scheduled anew, unless a food or
    // drink need is pending. This also holds off dizziness for a need that is already open.
    if (level && level->isTutorialGating() && pendingRequest != kFood && pendingRequest != kDrink) {
        scheduleNeed(getGender(), nullptr);
        return;
    }
    if (!hasOpenNeed()) {
        // A pending need goes ahead of the drawn one and is used up here. Codes below 8 do not
        // count as pending needs.
        if (pendingRequest >= kFood) {
            request = pendingRequest;
            requestDetail = pendingDetail;
            pendingRequest = 0;
            pendingDetail = 0;
        } else if (nextNeedIsFood) {
            request = kFood;
            requestDetail = siteRandomInt(0, 2) == 1 ? kApple : kSandwich;
        } else {
            request = kDrink;
            requestDetail = kCanteen;
        }
        // The delay is chosen by `request` in dizzyDelayFor(), so the request must be set before
        // this call.
        const int dizzyDelay = getDizzyDelay();
        playSiteSound("SOUND_DIGGER_ASK");
        hurryPartnerNeed();
        markWaitStart();
        setActivity(ActivityAsking);
        placeRelative(0.0f, 0.0f);
        setLook(kLookAsk);
        setFlipHorizontal(isMirroredAtHole());
        // The overshoot below 0 counts against the dizzy delay.
        needTimer += dizzyDelay + (level ? level->diggerDizzyVariation : 0);
    } else {
        // The activity comes first, because refreshDizzy() acts only on a worker that is already
        // dizzy. The need clock does not run in this activity, so the timer then stands still.
        setActivity(ActivityDizzy);
        refreshDizzy();
        if (level)
            level->advanceIntroTutorial(nullptr);
    }
    if (hole)
        hole->refreshRequest();
}

// Decides by activity whether needTimer may count down; update() and hurryPartnerNeed() both ask
// here. Walking to a hole, digging and picking count, and so does asking with an open need at a
// hole. In the other activities, such as eating or hypnosis, the timer keeps its value.
bool KavrinWorker::isNeedClockRunning()
{
    switch (activity) {
    case ActivityWalkingToHole:
    case ActivityDigging:
    case ActivityPicking: {
        LevelSite* level = activeLevel();
        if (!level || level->paused || level->state != LevelSite::StatePlaying)
            return false;
        int elapsed = 0;
        int limit = 0;
        // Without a readable, positive time limit the day is treated as having no end.
        if (!level->readClock(elapsed, limit) || limit <= 0)
            return true;
        // Once elapsed reaches the limit no new need can open, but one that is already open still
        // counts towards dizziness.
        return elapsed < limit || hasOpenNeed();
    }
    case ActivityAsking: {
        // An open need counts towards dizziness only while the day runs, not while
        // the menu or a pausing dialog holds it.
        const LevelSite* level = activeLevel();
        return hasOpenNeed() && hole && !(level && level->paused);
    }
    default:
        return false;
    }
}

void KavrinWorker::drawNextNeed(LevelSite* scene, int hungerBase, int hungerRange, int thirstBase, int thirstRange)
{
    LevelSite* level = scene ? scene : activeLevel();
    // Both the starting -1 and a chance that has drifted out of 0 to 1 are replaced by the level's
    // own. From 0.5, three food needs in a row give 0.3, 0.1 and -0.1, so the fourth draw starts
    // from the level's chance again.
    if (hungerChance < 0.0f || hungerChance > 1.0f)
        hungerChance = level ? level->diggerHungerChance : 0.0f;
    const float r = siteRandomFloat();
    nextNeedIsFood = r < hungerChance;
    // Alternating needs are likelier than runs of one kind.
    hungerChance += nextNeedIsFood ? -0.2f : 0.2f;
    if (nextNeedIsFood) {
        // A base of 20000, an upgrade effect of 3000, a draw of 1500 and a variation of 500 give
        // 25000 ms. The timer is overwritten, so the rest of an earlier countdown is lost.
        needTimer = hungerBase + upgradeEffect(kUpgradeEat) + siteRandomInt(1, hungerRange) +
                    (level ? level->diggerHungerVariation : 0);
    } else {
        needTimer = thirstBase + upgradeEffect(kUpgradeDrink) + siteRandomInt(1, thirstRange) +
                    (level ? level->diggerThirstVariation : 0);
    }
}

// Gives 0 for a request that is neither food nor drink, such as medicine; update() then adds just
// the level's variation to the timer.
int KavrinWorker::dizzyDelayFor(int hungerDizzy, int thirstDizzy) const
{
    if (activity == ActivityHypnotized)
        return 0;
    if (request == kFood)
        return hungerDizzy;
    if (request == kDrink)
        return thirstDizzy;
    return 0;
}

// Does nothing unless the worker is dizzy at a hole, so onArrival() can call it without checking
// first.
void KavrinWorker::refreshDizzy()
{
    if (!hole || activity != ActivityDizzy)
        return;
    playLoopedLook(kLookDizzy);
    hole->refreshRequest();
}

void KavrinWorker::hurryPartnerNeed()
{
    // Two workers at one hole ask at about the same time, so one delivery trip serves both.
    if (!hole)
        return;
    KavrinWorker* partner = hole->otherWorker(this);
    if (!partner || partner == this)
        return;
    // The partner is not made to ask here: its timer is set to 10 ms and its own update opens the
    // need. It will not hurry this worker back in turn, because this worker's request is already
    // set.
    if (partner->needTimer < siteInt("DIGGER_MIN_FORCE_HUNGER_THRESHOLD") && partner->isNeedClockRunning() &&
        !partner->hasOpenNeed())
        partner->needTimer = 10;
}

void KavrinWorker::postponeNeed()
{
    // A worker just placed at a hole gets a moment before it asks for anything. A need
    // it already has is met or leads to dizziness, never dropped by a placement: asking,
    // it gets the same moment before it turns dizzy; dizzy, only a meal cures it.
    const int minimum = siteInt("WORKER_MIN_HUNGER_AFTER_PLACEMENT");
    // With a minimum of 5000, a timer at 2000 is raised to 5000, while one at 8000 keeps its
    // value.
    if (activity != ActivityDizzy && needTimer < minimum)
        needTimer = minimum;
}

// --- deliveries, recovery, hypnosis -------------------------------------------------------

bool KavrinWorker::wantsItem(ClickObject* item)
{
    if (!item)
        return false;
    // Hypnosis goes before the open request: until the cure the worker takes medicine and refuses
    // even the food it asked for.
    if (activity == ActivityHypnotized)
        return item->matchesItemKind(kMedicine, 0);
    return item->matchesItemKind(request, requestDetail);
}

// Starts the meal for the open request and clears that request at the end. The frame animation
// leads on to onDeliveryConsumed(), which brings the worker back to work.
void KavrinWorker::consumeDelivery()
{
    QZ2::GameNode::removeModifiers(this);
    stopActions();
    placeRelative(0.0f, 0.0f);
    LevelSite* level = activeLevel();
    // Scored before setActivity() below, since the second argument depends on the worker still
    // being dizzy.
    if (level)
        level->addScore(kScoreFed, activity == ActivityDizzy, this, -1); // the caption tells meal from drink
    const bool food = request == kFood;
    const int look = food ? kLookEat : kLookDrink;
    setLook(isFlipped() ? -look : look);
    setActivity(food ? ActivityEating : ActivityDrinking);
    playSiteSound("SOUND_DIGGER_FED");
    if (QZ2::Modifier* container = newActivityContainer()) {
        // Two passes per loop: the meal goes up and down again.
        QZ2::Modifier* frames = site::hangUnder(
            container, newDataFrameAnimation(2 * eatDrinkLoops, eatDrinkFrameTime, QZ2::ModifierFrame::Switch), this);
        // Hung under the frame animation so that it follows the meal. With eatDrinkLoops at 2,
        // four passes play before it.
        site::hangUnder(frames, new QZ2::ModifierFunction(this, &deliveryConsumed), this);
    }
    if (level)
        level->advanceIntroTutorial(nullptr);
    if (hole)
        placeRelative(0.0f, 0.0f);
    // Cleared last, because the score, the look and the activity above still depend on the
    // request. From here hasOpenNeed() is false, so the worker can go back to work after the meal.
    request = 0;
    requestDetail = 0;
}

void KavrinWorker::onDeliveryConsumed()
{
    scheduleNeed(getGender(), nullptr);
    endActivityAnimation();
    const int state = levelState(activeLevel());
    // The plain `state` is the level's and `this->state` is the worker's own. A worker already
    // walking once time is up keeps its walk and its look.
    if (state >= LevelSite::StateTimeUp && this->state == StateWalking)
        return;
    if (!hole) {
        setLook(kLookAsk);
        return;
    }
    // After the end of the day the hole lets its workers go instead of setting this one to work
    // again.
    if (state == LevelSite::StateTimeUp || state == LevelSite::StateAfterWhistle) {
        hole->releaseWorkersWithoutNeed();
        return;
    }
    placeRelative(0.0f, 0.0f);
    work(hasWorkAtHole());
}

void KavrinWorker::recover()
{
    // Taken now because the switch below replaces the activity, while the sound after it still
    // depends on the old one.
    const bool affected = activity == ActivityDizzy || activity == ActivityHypnotized;
    int detail = requestDetail;
    // At an artifact a cured worker gives up the need it had; elsewhere it goes back to asking.
    if (affected && hole && hole->isAtArtifact())
        detail = 0;
    LevelSite* level = activeLevel();
    // The count must be exactly 1: at 0 or 2 neither the tutorial nor the score is given.
    if (level && level->hannah && level->hannah->tripDeliveries == 1) {
        level->offerTutorial(kTutorialTwoTools, nullptr);
        level->addScore(kScoreTwoTools, false, nullptr, -1);
    }
    // The request is rebuilt from its detail. A worker hypnotised while asking for the canteen
    // still has detail 102, so it gets request 9 back and asks again; with detail 0 it ends with
    // no need.
    switch (detail) {
    case kApple:
    case kSandwich:
        request = kFood;
        setActivity(ActivityAsking);
        break;
    case kCanteen:
        request = kDrink;
        setActivity(ActivityAsking);
        break;
    default:
        request = 0;
        setActivity(ActivityNone);
        break;
    }
    if (affected)
        playSiteSound("SOUND_WORKER_UNHYPNOTIZE");
    // setActivity() ends this animation only while the level is playing; the call here covers the
    // other level states.
    endActivityAnimation();
    if (!hole) {
        setLook(kLookAsk);
        return;
    }
    const int state = levelState(level);
    if (state == LevelSite::StateTimeUp || state == LevelSite::StateAfterWhistle) {
        hole->releaseWorkersWithoutNeed();
        return;
    }
    placeRelative(0.0f, 0.0f);
    // A worker that still has an open need is not set to work, even when the hole has work for it.
    work(hasWorkAtHole() && !hasOpenNeed());
}

// Leaves `request` and `requestDetail` as they are, which lets recover() bring the need back. The
// need clock stops, since hypnosis is not one of the activities it runs in.
void KavrinWorker::hypnotize()
{
    endActivityAnimation();
    stopActions();
    activity = ActivityHypnotized;
    endIdleModifier();
    playSiteSound("SOUND_DIGGER_ASK");
    if (hole) {
        hole->hideTool();
        hole->refreshRequest();
    }
    showHypnoSpiral(true);
    playLoopedLook(kLookHypno);
}

void KavrinWorker::showHypnoSpiral(bool on)
{
    // The sprite is made on first use and afterwards hidden, not destroyed, so a second hypnosis
    // shows the same one.
    if (on) {
        if (!spiral)
            spiral = new QZ2::Sprite(0.0f, 0.0f, siteImage("GNEAUGOOD_HYPNO_SPIRAL"));
        if (parent)
            QZ2::GameNode::insertBefore(spiral.get(), this);
        // The spiral is a sibling of the worker, not a child, so it needs the worker's own
        // coordinates. With the foot point at y 300 and a height of 120 it is placed at y 180, the
        // top of the figure.
        spiral->setPosition(getX(), getY() - getHeight());
        spiral->setVisible(true);
    } else if (spiral) {
        spiral->setVisible(false);
    }
    restartSpiralAnimation(on);
}

void KavrinWorker::restartSpiralAnimation(bool on)
{
    // The old container is marked before the pointer is dropped; otherwise it would go on turning
    // the spiral beside the new one.
    if (spiralAnimation)
        spiralAnimation->setRemoved(true);
    spiralAnimation = nullptr;
    if (!on || !spiral)
        return;
    QZ2::ModifierContainer* container = newSiteContainer();
    if (!container)
        return;
    spiralAnimation = container;
    // A frame time of 0 or less from the constants is raised to 1.
    site::hangUnder(container,
                    new QZ2::ModifierFrame(kEndless, std::max(siteInt("GNEAUGOOD_HYPNO_SPIRAL_FRAMESPEED"), 1),
                                           QZ2::ModifierFrame::Forward),
                    spiral.get());
}

// --- looks and activities ----------------------------------------------------------------

QZ2::Modifier* KavrinWorker::playLoopedLook(int look)
{
    QZ2::GameNode::removeModifiers(this);
    // A flipped worker takes the negated look number, so the dizzy look 10 becomes -10.
    setLook(isFlipped() ? -look : look);
    if (hole)
        placeRelative(0.0f, 0.0f);
    QZ2::Modifier* container = newActivityContainer();
    // Without a container the look has been set all the same, but no frame animation runs and the
    // caller gets null.
    if (!container)
        return nullptr;
    return site::hangUnder(
        container, new QZ2::ModifierFrame(kEndless, std::max(dizzyFrameTime, 1), QZ2::ModifierFrame::Forward), this);
}

void KavrinWorker::showActivity(bool on)
{
    endActivityAnimation();
    if (!on) {
        setLook(-1);
        return;
    }
    // The sign follows the worker's place at the hole, not its current flip as in
    // playLoopedLook().
    setLook(isMirroredAtHole() ? -kLookActivity : kLookActivity);
    if (QZ2::Modifier* container = newActivityContainer()) {
        site::hangUnder(container, newEndlessFrameAnimation(activityFrameTime, QZ2::ModifierFrame::Switch), this);
    }
}

bool KavrinWorker::hasActivityAnimation() { return activityAnimation != nullptr; }

// Activities fall into two groups. None, asking and panicking settle the worker: while the level
// is playing they restart the waiting time and the idle animation. Other activities, or a level
// that is not playing, end the idle animation instead.
void KavrinWorker::setActivity(int newActivity)
{
    const int previous = activity;
    // setIdleLook() and getIdleDelayRange() read this field, so it has to be set before the idle
    // animation starts.
    activity = newActivity;
    const bool settles = newActivity == ActivityNone || newActivity == ActivityAsking ||
                         newActivity == ActivityPanicking;
    if (settles && levelState(activeLevel()) == LevelSite::StatePlaying) {
        markWaitStart();
        stopActions();
        endActivityAnimation();
        startIdleAnimation();
        // A meal broken off by panic still counts as eaten: the next need is drawn.
        if (newActivity == ActivityPanicking && (previous == ActivityEating || previous == ActivityDrinking))
            scheduleNeed(getGender(), nullptr);
        return;
    }
    endIdleModifier();
}

// Ending the old container first matters: once the member is overwritten, nothing here could stop
// the earlier animation. The result is null when no container can be made, so callers check it.
QZ2::Modifier* KavrinWorker::newActivityContainer()
{
    endActivityAnimation();
    activityAnimation = newSiteContainer();
    return activityAnimation.get();
}

// Marks the container for removal and lets go of it. A second call finds null and does nothing, so
// callers need not know whether an animation runs.
void KavrinWorker::endActivityAnimation()
{
    if (activityAnimation)
        activityAnimation->setRemoved(true);
    activityAnimation = nullptr;
}

void KavrinWorker::initLook(const std::string& imageName, int x, int y, int speed)
{
    // The image goes first, because the position below uses the picture's height. For y 400 and a
    // height of 120 the foot point lies at y 520, and standsOnWaitLine() takes the 120 off again.
    setImage(siteImage(imageName));
    setAnchor(kAnchorBottomLeft);
    // The top of the picture stands on the wait line.
    setPosition(static_cast<float>(x), static_cast<float>(y) + getHeight());
    groundPoint = {getX(), getY()};
    walkSpeed = speed;
}

bool KavrinWorker::isFlipped() const { return (flipFlags & FlipHorizontal) != 0; }

bool KavrinWorker::isMirroredAtHole() const { return hole && hole->isMirroredPlace(this); }

// --- walking to holes and arriving ---------------------------------------------------------

void KavrinWorker::goTo(QZ2::SmartPtr<KVNode> path, ClickObject* target)
{
    // Only a hole as target changes places and activity; with another target or none the worker
    // simply walks the path.
    if (target && target->isKindOf(kv::types::KavrinHole)) {
        QZ2::SmartPtr<KavrinHole> next(static_cast<KavrinHole*>(target));
        // The old hole is left before the new one is joined. addWorker() sets `hole`, so
        // afterwards the old hole could no longer be reached through it.
        if (hole)
            hole->removeWorker(this);
        next->addWorker(this);
        leaveWaitSlot();
        activity = ActivityWalkingToHole;
        endIdleModifier();
        next->refreshRequest();
        // Remembered before the walk, because onArrival() restarts the waiting time before it
        // gives the placement score that uses this flag.
        impatientWhenPlaced = isImpatient();
    }
    KavrinCharacter::goTo(std::move(path), target);
    updateShovel();
}

// Sorts out what an arrival means, and the order of its early returns counts: release at the day's
// end, the crew's opening walk, the work break, and only then placement score, an open need or
// work.
bool KavrinWorker::onArrival()
{
    setState(StateArrived);
    endWalkModifier();
    groundPoint = {getX(), getY()};
    // movedFromWaitArea still tells where the previous arrival ended, so it must be read before
    // the next line renews it. A worker from the waiting area gives true here; one moved from hole
    // to hole gives false and earns no second placement score.
    const bool cameFromWaitArea = !movedFromWaitArea;
    movedFromWaitArea = !isInWaitArea();
    LevelSite* level = activeLevel();
    if (movedFromWaitArea && level)
        level->advanceIntroTutorial(this);

    const int state = levelState(level);
    if ((state == LevelSite::StateTimeUp || state == LevelSite::StateAfterWhistle) && hole) {
        if (movedFromWaitArea)
            hole->releaseWorkersWithoutNeed();
        return true;
    }
    const bool home = isAtHome();
    setLook(home ? kLookWait : kLookAsk);
    markWaitStart();
    if (home)
        sortIntoDrawOrder();
    updateShovel();

    // While the crew walks in, an arrival is just counted; scoring, needs and work are left out.
    if (state == LevelSite::StateCrewWalksIn) {
        if (level)
            level->countStartArrival();
        return true;
    }
    // Must come before setActivity(ActivityNone) below, which would wipe out the leaving state,
    // and the break would not start.
    if (activity == ActivityLeavingHole) {
        startWorkBreak();
        return true;
    }
    // Holds the hole until the end of the method, even if one of the calls below clears the
    // worker's own pointer.
    QZ2::SmartPtr<KavrinHole> at(hole);
    if (at && cameFromWaitArea && level) {
        level->addScore(kScorePlaceDigger, impatientWhenPlaced, this, -1);
        if (isColourPartner())
            level->addScore(kScoreMatchColour, false, at.get(), -1);
    }
    if (at)
        impatientWhenPlaced = false;
    if (hasOpenNeed()) {
        // Come to a hole still asking (placed, or walked there), it asks there: the
        // hole's balloon shows its need in place of the digger the hole wanted.
        if (at && activity != ActivityDizzy && activity != ActivityHypnotized)
            setActivity(ActivityAsking);
        refreshDizzy();
        if (at)
            at->refreshRequest();
        return true;
    }
    setActivity(ActivityNone);
    if (!at) {
        setLook(kLookWait);
        return true;
    }
    const bool dayRuns = !level || !level->isTimeUp() || state == LevelSite::StateTimeUp;
    work(hasWorkAtHole() && dayRuns);
    at->updateLook();
    return true;
}

void KavrinWorker::startWorkBreak()
{
    QZ2::GameNode::removeModifiers(this);
    stopActions();
    QZ2::ModifierContainer* container = newSiteContainer();
    if (!container)
        return;
    // A negative break time becomes 0. The callback hangs under the delay, so the break passes
    // before onWorkBreakOver() sends the worker to the waiting area.
    QZ2::Modifier* delay =
        site::hangUnder(container, new QZ2::ModifierDelay(std::max(siteInt("TIME_DIGGER_WORK_BREAK"), 0)), this);
    site::hangUnder(delay, new QZ2::ModifierFunction(this, &workBreakOver), this);
}

void KavrinWorker::onWorkBreakOver()
{
    // Replaces ActivityLeavingHole before the walk begins; otherwise the arrival in the waiting
    // area would start another break.
    activity = ActivityBreakOver;
    endIdleModifier();
    if (LevelSite* level = activeLevel())
        level->walkWorkerToWaitArea(this);
}

// --- waiting --------------------------------------------------------------------------------

void KavrinWorker::markWaitStart() { waitStart = elapsedTime(activeLevel()); }

bool KavrinWorker::isImpatient()
{
    LevelSite* level = activeLevel();
    if (!level)
        return false;
    int elapsed = 0;
    int limit = 0;
    // Without a readable clock the wait counts as 0. The level's own patience goes before the
    // constant, and 0 there means that the constant applies.
    const int waited = level->readClock(elapsed, limit) ? elapsed - waitStart : 0;
    const int patience =
        level->timeUntilDiggerImpatient != 0 ? level->timeUntilDiggerImpatient : siteInt("TIME_UNTIL_DIGGER_IMPATIENT");
    // With waitStart at 40 and the clock at 75 the wait is 35, which is impatient at a patience of
    // 30. A wait of exactly 30 is not.
    return waited > patience;
}

// At home the worker looks for attention only while the level is playing unpaused and some hole
// accepts it. Elsewhere, with `on` set, panic goes before impatience and impatience before the
// plain asking look.
void KavrinWorker::setIdleLook(bool on)
{
    LevelSite* level = activeLevel();
    if (isAtHome()) {
        const bool wanted = on && level && level->anyHoleAccepts(this) && !level->paused &&
                            level->state == LevelSite::StatePlaying;
        setLook(wanted ? (isImpatient() ? kLookImpatient : kLookAsk) : kLookWait);
    } else if (on) {
        setLook(activity == ActivityPanicking ? kLookPanic : isImpatient() ? kLookImpatient : kLookAsk);
    } else {
        setLook(kLookAsk);
    }
    setFlipHorizontal(isMirroredAtHole());
}

bool KavrinWorker::usesBlinkAnimation() { return isAtHome(); }

void KavrinWorker::getIdleDelayRange(int& min, int& max)
{
    if (activity == ActivityPanicking) {
        min = siteInt("TIME_PANIC_ANIMATION_MIN");
        max = siteInt("TIME_PANIC_ANIMATION_MAX");
        return;
    }
    KavrinCharacter::getIdleDelayRange(min, max);
}

bool KavrinWorker::isInWaitArea()
{
    int x = 0;
    int y = 0;
    int width = 0;
    getWaitArea(x, y, width);
    const float px = getX();
    // Both ends belong to the area: with x 100 and width 300, positions from 100 to 400 count. The
    // height must fit too, so a worker at a hole below the area is not taken as waiting.
    return px >= static_cast<float>(x) && px <= static_cast<float>(x + width) && standsOnWaitLine();
}

bool KavrinWorker::isInHoldArea()
{
    const LevelSite* level = activeLevel();
    const int crew = level ? level->numDiggersMale + level->numDiggersFemale + level->numPickers : 0;
    const int right = siteInt("DIGGER_HOLDAREA_X");
    // The area grows to the left with the crew: a right edge of 600, a step of 50 and four workers
    // give 400 to 600. Without a level it shrinks to the right edge alone.
    const int left = right - crew * siteInt("DIGGER_WAITAREA_DELTA_X");
    const float px = getX();
    return px >= static_cast<float>(left) && px <= static_cast<float>(right) && standsOnWaitLine();
}

// The comparison is exact, so a figure half a unit above or below the line does not stand on it.
// Code that places a waiting worker must therefore set the foot point to the wait line plus the
// height.
bool KavrinWorker::standsOnWaitLine() { return static_cast<float>(getWaitLineY()) == getY() - getHeight(); }

void KavrinWorker::leaveWaitSlot()
{
    // A slot of -1 means none is held. It is reset below, so a second call cannot free a slot that
    // another worker may have taken since.
    if (waitSlot >= 0) {
        if (LevelSite* level = activeLevel())
            level->freeWaitSlot(waitSlot, getKindLetter());
    }
    waitSlot = -1;
}

void KavrinWorker::returnToWaitArea()
{
    int x = 0;
    int y = 0;
    if (LevelSite* level = activeLevel())
        level->waitSlotPosition(waitSlot, x, y);
    setState(StatePlaced);
    // The slot gives x alone; y is the kind's wait line plus the height, because the position is
    // the foot point.
    setPosition(static_cast<float>(x), static_cast<float>(getWaitLineY() + static_cast<int>(getHeight())));
    updateDrawOrder();
    createShadow(getX(), getY());
    setState(StateIdle);
}

void KavrinWorker::sortIntoDrawOrder()
{
    auto* scene = dynamic_cast<QZ2::Scene*>(activeLevel());
    QZ2::GameNode* front = scene ? scene->findComponent("BG_FRONT") : nullptr;
    if (!front)
        return;
    // Waiting workers stand left to right, all before Lucy's table.
    for (QZ2::GameNode* child = front->firstChild; child; child = child->nextSibling) {
        // With workers standing at 100, 200 and 300, one arriving at 250 goes in before the one at
        // 300; with nobody further right it goes in before the table.
        const bool laterWorker =
            child != this && child->isKindOf(kv::types::KavrinWorker) && child->getX() > getX();
        if (laterWorker || child->name == "TABLE_LUCY") {
            // The loop ends right after the insertion, which changes the sibling list being
            // walked.
            QZ2::GameNode::insertBefore(this, child);
            break;
        }
    }
    createShadow(getX(), getY());
}

// --- the mouse ------------------------------------------------------------------------------

bool KavrinWorker::glowsOnHover()
{
    // Searching back from position 0 can match only at the start, so this is a prefix test:
    // "LEVEL_3" passes and "MAP_LEVEL" does not.
    if (currentSceneName.rfind("LEVEL", 0) != 0)
        return false;
    LevelSite* level = activeLevel();
    return !level || level->heldCharacter() != this;
}

bool KavrinWorker::onMouseDown(QZ2::MouseMessageData* message)
{
    LevelSite* level = activeLevel();
    if (!message || !level)
        return false;
    KavrinCharacter* thief = level->gneaugoodCharacter();
    // A press on the thief is left to him, even where he covers a worker.
    if ((thief && thief->hitTest(message->x, message->y)) || level->paused)
        return false;
    // A worker on his way to a hole already holds a place there; picked up and placed
    // again he would hold two. He is no longer waiting, though he still walks the wait line.
    if (level->heldCharacter() == this || !ClickObject::onMouseDown(message) || !isAtHome() || hole ||
        level->state >= LevelSite::StateTimeUp || !level->tutorialAllowsPickUp())
        return false;
    // The two corners may come out in either order, so the rectangle is built with min and abs: x
    // values of 300 and 200 give a left edge of 200 and a width of 100.
    const QZ2::Point_t<float> topLeft = localToGlobal(0.0f, 0.0f);
    const QZ2::Point_t<float> bottomRight = localToGlobal(getWidth(), getHeight());
    pickUpSpot = {std::min(topLeft.x, bottomRight.x), std::min(topLeft.y, bottomRight.y),
                  std::abs(bottomRight.x - topLeft.x), std::abs(bottomRight.y - topLeft.y)};
    pickUpPressOpen = true;
    level->setHeldWorker(this);
    return true;
}

bool KavrinWorker::onMouseUp(QZ2::MouseMessageData* message)
{
    LevelSite* level = activeLevel();
    // The flag is cleared on any release, before the early returns, so an old press cannot be
    // mistaken for the start of a later click.
    const bool pickUpRelease = std::exchange(pickUpPressOpen, false);
    if (!level || !message)
        return false;
    if (level->heldCharacter() != this)
        return ClickObject::onMouseUp(message);
    // The release of the press that picked the worker up, where it stood: that click
    // is done and the worker stays on the mouse. Released anywhere else it was a
    // drag, and whatever lies below takes the release (a hole places the worker).
    return pickUpRelease && !level->paused && pickUpSpot.contains(message->x, message->y);
}

void KavrinWorker::getDirection(int& dx, int& dy)
{
    // Faces the hole while working, walks sideways in the camp.
    dx = hole ? 0 : 1;
    dy = hole ? -1 : 0;
}

// --- base answers; the digger and the picker give their own ----------------------------

void KavrinWorker::setupAt(int /*x*/, int /*y*/, LevelSite* /*scene*/) {}
// Leaves needTimer as it is. A kind with needs has to set the timer in its override, as
// drawNextNeed() does, or a timer that has run out stays run out.
void KavrinWorker::scheduleNeed(int /*gender*/, LevelSite* /*scene*/) {}
int KavrinWorker::getWaitLineY() { return 0; }
char KavrinWorker::getKindLetter() { return 'O'; }
bool KavrinWorker::canWorkAt(KavrinHole* /*hole*/) { return false; }
void KavrinWorker::updateShovel() {}
bool KavrinWorker::isColourPartner() { return false; }
int KavrinWorker::getGender() { return 1; }
void KavrinWorker::setGender(int /*value*/) {}
int KavrinWorker::getDizzyDelay() { return 0; }
void KavrinWorker::work(bool /*start*/) {}
bool KavrinWorker::hasWorkAtHole() { return false; }
bool KavrinWorker::celebrate(QZ2::Modifier* /*parent*/) { return false; }
void KavrinWorker::onCelebrated() {}
void KavrinWorker::getStartPoint(float& /*x*/, float& /*y*/) {}
void KavrinWorker::setStartPoint(float /*x*/, float /*y*/) {}
void KavrinWorker::onWorkOffered(bool /*diggerWork*/, bool /*pickerWork*/) {}

// Relies on the order of the Activity values: at a hole, those below 15 count as working, except
// dizzy, hypnotised and celebrating. Asking, eating and panicking therefore count too, and a new
// activity needs its number chosen with this in mind.
bool KavrinWorker::isWorking()
{
    return hole && activity < ActivityLeavingHole && activity != ActivityDizzy && activity != ActivityHypnotized &&
           activity != ActivityCelebrating;
}
