/*
 * Runs a player-directed character that rests at a home point, carries up to two items and hands
 * them to targets. On arrival it records where it stands, then the base class picks up queued
 * items and starts the next task or the walk home. The hands decide the look and the icons drawn
 * in them, while the task queue decides which items bear a checkmark. Walks without a given start
 * begin at groundPoint, so code that redirects a walk midway must refresh that point first.
 * Winning runs a delay, a hop and a call-back that repeats the round while walkModifier stays set.
 */
#include "game/objects/KavrinBoss.h"

#include <cmath>
#include <limits>

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/scene/ModifierDelay.h"
#include "framework/scene/ModifierDelegate.h"
#include "framework/scene/Sprite.h"
#include "game/objects/KVClickHandler.h"
#include "game/objects/KVPathFinder.h"
#include "game/objects/LevelSite.h"
#include "game/objects/SiteAssets.h"

namespace {

const QZ2::CreatorRegistration kCreator("KavrinBoss", &QZ2::createFromNode<KavrinBoss>);

// The tutorial step after which the surveyor's first walk hides the popup.
constexpr int kTutorialStepSendLucy = 4;
// Offered when an item first goes into a hand.
constexpr int kTutorialStepCarrying = 16;
// How high the boss hops on each frame of the win look.
constexpr float kHopHeight = 5.0f;

} // namespace

KavrinBoss::KavrinBoss(float x, float y) : KavrinCharacter(x, y) {}

KavrinBoss::KavrinBoss(const QZ2::PropertyNode* node) : KavrinCharacter(node) {}

KavrinBoss::~KavrinBoss()
{
    // The markers are children of the queued items, not of the boss, so they have to be flagged
    // here to go with her.
    for (QZ2::SmartPtr<QZ2::Sprite>& marker : itemCheckmarks)
        marker->setObsolete(true);
}

// --- stations and home -----------------------------------------------------------

void KavrinBoss::getStationPoint(int station, float& x, float& y)
{
    if (station == StationToolTable) {
        x = static_cast<float>(siteInt("TOOL_TABLE_HOME_X"));
        // With the anchor at the bottom left, the y from the data is moved down by the picture
        // height: 300 with a height of 80 gives 380. shapeHeight is 0 until loadBossLook has run.
        y = static_cast<float>(siteInt("TOOL_TABLE_HOME_Y")) + shapeHeight;
    } else if (station == StationFoodTable) {
        x = static_cast<float>(siteInt("FOOD_TABLE_HOME_X"));
        y = static_cast<float>(siteInt("FOOD_TABLE_HOME_Y")) + shapeHeight;
    }
}

bool KavrinBoss::isAtStation(int station)
{
    // A station without a point never matches (NaN compares unequal).
    float x = std::numeric_limits<float>::quiet_NaN();
    float y = x;
    getStationPoint(station, x, y);
    // The comparison is exact, without tolerance, so a boss one pixel beside the point is not at
    // the station.
    return getX() == x && getY() == y;
}

bool KavrinBoss::isAtHome() { return getX() == homePoint.x && getY() == homePoint.y; }

QZ2::Point_t<float> KavrinBoss::getHomePoint() { return homePoint; }

void KavrinBoss::getHomePosition(float& x, float& y)
{
    x = homePoint.x;
    y = homePoint.y;
}

void KavrinBoss::placeAtHome()
{
    setPosition(homePoint.x, homePoint.y);
    // A walk without a given start sets out from this point, so it has to follow the jump home.
    groundPoint = {getX(), getY()};
}

void KavrinBoss::loadBossLook(const std::string& imageName, int homeX, int homeY, int speed)
{
    setImage(siteImage(imageName));
    // The height is read after the new picture is set, because homePoint and the station points
    // are derived from it.
    shapeHeight = getHeight();
    homePoint = {static_cast<float>(homeX), static_cast<float>(homeY) + shapeHeight};
    setAnchor(kAnchorBottomLeft);
    // Replaces the ground point from the constructor, which added the height to y. With the anchor
    // at the bottom, y is already the foot line.
    groundPoint = {getX(), getY()};
    walkSpeed = speed;
}

// --- walking and arriving --------------------------------------------------------

bool KavrinBoss::interactWith(ClickObject* target) { return deliver(target); }

void KavrinBoss::goTo(QZ2::SmartPtr<KVNode> path, ClickObject* target)
{
    setMode(2);
    // Only the type named Lucy closes the popup, and only while that step is pending; the walks of
    // other bosses leave it open.
    LevelSite* level = activeLevel();
    if (level && level->pendingTutorialStep() == kTutorialStepSendLucy && getTypeRecord()->name == "Lucy")
        level->hideTutorialPopup();
    KavrinCharacter::goTo(std::move(path), target);
}

bool KavrinBoss::onArrival()
{
    // The base class may start the next walk from the ground point, and it asks staysAfterArrival,
    // which reads the mode. Both are therefore set before it is called.
    groundPoint = {getX(), getY()};
    setMode(0);
    if (isAtHome() && getCarriedItemCount() == 0)
        startIdleAnimation();
    else
        endIdleModifier();
    return KavrinCharacter::onArrival();
}

void KavrinBoss::setIdleLook(bool on) { setLook(on ? LookIdle : LookRest); }

void KavrinBoss::getShadowName(std::string& out) { out = "SHADOW_LUCY"; }

bool KavrinBoss::isBoss() { return true; }

bool KavrinBoss::skipsItemUse() { return isAtHome(); }

// getMode answers 0 in this class, so the boss stays only if a subclass overrides it.
bool KavrinBoss::staysAfterArrival() { return getMode() == 3; }

// Carrying comes before resting: with something in a hand she shows the carrying look and no idle
// animation is started, even at home.
void KavrinBoss::showStandLook()
{
    if (getCarriedItemCount() > 0) {
        setLook(LookWalkDownCarrying);
        return;
    }
    if (isAtRestPlace())
        startIdleAnimation();
    setLook(LookStand);
}

// --- hands -----------------------------------------------------------------------

int KavrinBoss::getCarriedItemCount() { return (carriedItems[0] ? 1 : 0) + (carriedItems[1] ? 1 : 0); }

int KavrinBoss::getMaxCarriedItems() { return 2; }

int KavrinBoss::getFreeHandCount() { return getMaxCarriedItems() - getCarriedItemCount(); }

bool KavrinBoss::isCarrying(ClickObject* item) { return item && (carriedItems[0].get() == item || carriedItems[1].get() == item); }

bool KavrinBoss::isCarryingOrQueued(ClickObject* item) { return isCarrying(item) || taskQueue.contains(item); }

// Hand 0 is filled before hand 1. With both hands full nothing happens at all, so the item also
// stays shown.
void KavrinBoss::addCarriedItem(ClickObject* item)
{
    for (QZ2::SmartPtr<ClickObject>& hand : carriedItems) {
        if (hand)
            continue;
        hand = item;
        // The look is chosen after the hand is filled, since showStandLook counts the hands.
        showStandLook();
        item->setShown(false);
        if (LevelSite* level = activeLevel())
            level->offerTutorial(kTutorialStepCarrying, item);
        return;
    }
}

// Searches from hand 1 down and empties one hand per call, so an item held in both hands would
// need two calls.
void KavrinBoss::removeCarriedItem(ClickObject* item)
{
    for (int hand = 1; hand >= 0; --hand) {
        if (carriedItems[hand].get() == item) {
            carriedItems[hand] = nullptr;
            showStandLook();
            return;
        }
    }
}

void KavrinBoss::dropAllItems()
{
    carriedItems[0] = nullptr;
    carriedItems[1] = nullptr;
    showStandLook();
}

// Brings the icons in line with the hands: an empty hand loses its sprite, and a filled one gets a
// new sprite or has its old one moved and given the current icon. After the loop a hand has a
// sprite exactly when it holds an item, which the two-item case at the end relies on.
void KavrinBoss::placeCarriedItemSprites(int look, bool mirrored)
{
    QZ2::Sprite* made = nullptr;
    for (int hand = 0; hand < 2; ++hand) {
        QZ2::SmartPtr<QZ2::Sprite>& sprite = handSprites[hand];
        if (!carriedItems[hand]) {
            if (sprite) {
                sprite->setVisible(false);
                sprite->setObsolete(true);
            }
            sprite = nullptr;
            continue;
        }
        QZ2::Point_t<float> point(0.0f, 0.0f);
        float scale = 1.0f;
        getHandPoint(point, hand, look, mirrored, scale);
        QZ2::Image* icon = carriedItems[hand]->getIconImage();
        if (sprite) {
            sprite->setPosition(point.x, point.y);
            sprite->setImage(icon);
        } else {
            sprite = new QZ2::Sprite(point.x, point.y, icon);
            QZ2::GameNode::addChild(sprite, this);
            made = sprite;
        }
        sprite->setScaleX(scale);
        sprite->setScaleY(scale);
        sprite->setVisible(true);
    }
    const int carried = getCarriedItemCount();
    if (carried == 0)
        return;
    // The icons are hidden rather than removed when she walks up, so the next look can show the
    // same sprites again.
    if (look == LookWalkUpCarrying) {
        for (QZ2::SmartPtr<QZ2::Sprite>& sprite : handSprites) {
            if (sprite)
                sprite->setVisible(false);
        }
    }
    if (carried == 1) {
        if (made)
            QZ2::GameNode::addChild(made, this);
        return;
    }
    // Two items: the hand nearer the viewer is drawn last.
    const bool leftFacing = look == LookWalkSidewaysCarrying && mirrored;
    // Hand 1 goes first and hand 0 on top, except when she walks to the left with items, where the
    // order is reversed.
    QZ2::Sprite* first = leftFacing ? handSprites[0].get() : handSprites[1].get();
    QZ2::Sprite* second = leftFacing ? handSprites[1].get() : handSprites[0].get();
    QZ2::GameNode::addChild(first, this);
    QZ2::GameNode::addChild(second, this);
}

// --- queue, markers and delivery ---------------------------------------------------

void KavrinBoss::pickUpItems()
{
    // In the base class's onArrival the state is idle only at the rest place, so an arrival
    // anywhere else leaves the queue alone.
    if (state != StateIdle)
        return;
    LevelSite* level = activeLevel();
    // Read once, so filling a hand during the loop does not shorten it. With one hand full, one
    // entry at most is looked at, and a discarded entry uses up a round too.
    const int hands = getFreeHandCount();
    for (int n = 0; n < hands && !taskQueue.empty(); ++n) {
        ClickObject* entry = taskQueue[0];
        // The bin takes what she carries only at home; elsewhere it keeps its place
        // in the queue, and the queue step walks her home in its turn.
        if (entry->isBinItem() && !isAtHome())
            break;
        if (entry->isItem() && entry->onPickUp()) {
            // The bin takes things out of her hands: its own sound says so.
            if (!entry->isBinItem())
                playSiteSound("SOUND_HANNAH_PICKUP_ITEM");
            taskQueue.removeValue(entry);
            refreshItemCheckmarks();
        } else if (!level || level->state <= LevelSite::StateAllHolesFinished) {
            // The head of the queue is a hole or an item that refused. It keeps its place, and
            // nothing behind it is picked up before it.
            break;
        } else {
            // Once the level is past the state where all holes are finished, an entry that cannot
            // be picked up is dropped so that it does not block those behind it.
            taskQueue.removeValue(entry);
            refreshItemCheckmarks();
        }
    }
    // deliver counts up from here until the next pick-up in the idle state.
    tripDeliveries = 0;
}

void KavrinBoss::refreshItemCheckmarks()
{
    // The markers are rebuilt from the queue rather than adjusted, so this has to run after a
    // change to the queued items.
    for (QZ2::SmartPtr<QZ2::Sprite>& marker : itemCheckmarks)
        marker->setObsolete(true);
    itemCheckmarks.clear();
    LevelSite* level = activeLevel();
    if (level && level->clickHandler)
        level->clickHandler->refreshCheckmarks();
    if (queuedItemCount() == 0)
        return;
    const int x0 = siteInt("CHECKMARK_ITEM_X");
    const int y0 = siteInt("CHECKMARK_ITEM_Y");
    const int dx = siteInt("CHECKMARK_ITEM_DELTA_X");
    const int dy = siteInt("CHECKMARK_ITEM_DELTA_Y");
    // An item marked again right after its own marker, holes between or not, gets its
    // second marker beside the first instead of on top of it.
    ClickObject* previous = nullptr;
    for (ClickObject* entry : taskQueue) {
        if (!entry->isItem())
            continue;
        // For the queue A, A the markers get k 0 and 1, so the second stands at x0 + dx, y0 + dy.
        // In A, B, A each gets 0, since only the last item seen is compared.
        const int k = entry == previous ? 1 : 0;
        QZ2::SmartPtr<QZ2::Sprite> marker(
            new QZ2::Sprite(static_cast<float>(x0 + k * dx), static_cast<float>(y0 + k * dy), siteImage("OBJ_CHECKMARK")));
        marker->setVisible(true);
        QZ2::GameNode::addChild(marker, entry);
        itemCheckmarks.pushBack(marker);
        previous = entry;
    }
}

// Offers the items from hand 1 down to hand 0. A refused item does not end the loop, so hand 0
// still gets its chance; an accepted one does, unless deliversAllItems says otherwise. If the
// target would take both, one call normally empties only hand 1.
bool KavrinBoss::deliver(ClickObject* target)
{
    if (!target)
        return false;
    clearPopupPlaces();
    target->beginHandOver();
    bool accepted = false;
    for (int hand = 1; hand >= 0; --hand) {
        // This reference of its own keeps the item alive when removeCarriedItem clears the hand.
        const QZ2::SmartPtr<ClickObject> item = carriedItems[hand];
        if (!item || !target->interactWith(item))
            continue;
        if (!accepted)
            playSiteSound("SOUND_HANNAH_DELIVER");
        accepted = true;
        removeCarriedItem(item);
        ++tripDeliveries;
        if (!deliversAllItems())
            break;
    }
    target->endHandOver();
    clearPopupPlaces();
    return accepted;
}

// --- win and lose --------------------------------------------------------------------

void KavrinBoss::playWinLoseAnimation(QZ2::ModifierContainer* container, bool won)
{
    if (!won) {
        KavrinCharacter::playWinLoseAnimation(container, won);
        return;
    }
    endWalkModifier();
    endIdleModifier();
    setLook(LookWin);
    winLoseWon = won;
    const int delay = siteRandomInt(1, 1000);
    if (!container)
        container = newSiteContainer();
    if (!container)
        return;
    // The steps follow one another: random delay, hop, call-back. The call-back comes back to this
    // method without a container, so each round draws a new delay.
    auto* wait = new QZ2::ModifierDelay(delay);
    wait->setClient(this);
    QZ2::Modifier::addChild(wait, container);
    // Holding the first step lets endWalkModifier cancel the round, and onWinLoseCycleEnd checks
    // it before repeating.
    walkModifier = wait;
    auto* hop = new ModifierBossWin(siteInt("CHARACTER_WINLOSS_FRAMESPEED"));
    hop->setClient(this);
    QZ2::Modifier::addChild(hop, wait);
    QZ2::Modifier::addChild(new QZ2::ModifierMethod<KavrinBoss>(this, &KavrinBoss::onWinLoseCycleEnd), hop);
}

void KavrinBoss::dropQueuedHoles(ClickObject* keep)
{
    bool dropped = false;
    // Goes from the back, so erasing an entry does not shift those still to be checked.
    for (int i = taskQueue.size() - 1; i >= 0; --i) {
        ClickObject* task = taskQueue[i];
        if (task && task != keep && task->getTypeRecord()->name == "KavrinHole") {
            taskQueue.erase(i, i + 1);
            dropped = true;
        }
    }
    LevelSite* level = activeLevel();
    if (dropped && level && level->clickHandler)
        level->clickHandler->refreshCheckmarks();
}

// Acts only on the walk under way. The queue is untouched, so holes waiting there need
// dropQueuedHoles.
void KavrinBoss::turnHomeFromHole(ClickObject* keep)
{
    ClickObject* target = currentTarget.get();
    if (state != StateWalking || !target || target == keep || target->getTypeRecord()->name != "KavrinHole")
        return;
    walkHomeFromHere();
}

void KavrinBoss::walkHomeFromHere()
{
    setCurrentTarget(nullptr);
    // walkTo reads a start of -1, -1 as the ground point. Midway through a walk that could still
    // be an earlier place, so the current position is stored first.
    groundPoint = {getX(), getY()};
    walkTo(static_cast<int>(homePoint.x), static_cast<int>(homePoint.y), homePoint.x > getX() ? 1 : -1, 0, -1, -1);
}

void KavrinBoss::giveUpHole(ClickObject* hole)
{
    if (!hole)
        return;
    bool changed = false;
    for (int i = taskQueue.size() - 1; i >= 0; --i)
        if (taskQueue[i] == hole) {
            taskQueue.erase(i, i + 1);
            changed = true;
        }
    LevelSite* level = activeLevel();
    KVClickHandler* handler = level ? level->clickHandler : nullptr;
    if (state == StateWalking && currentTarget.get() == hole) {
        changed = true;
        setCurrentTarget(nullptr);
        groundPoint = {getX(), getY()};
        // The next task has the first chance; she goes home only if nothing was started or there
        // is no handler.
        if (!handler || !handler->processTaskQueue(this))
            walkHomeFromHere();
    }
    if (changed && handler)
        handler->refreshCheckmarks();
}

void KavrinBoss::onWinLoseCycleEnd()
{
    // A cleared walkModifier means the celebration was stopped, so no new round begins. This is
    // tested first because endWinLoseAnimation clears it as well.
    if (!walkModifier)
        return;
    endWinLoseAnimation();
    LevelSite* level = activeLevel();
    const bool won = level && level->dayWon();
    playWinLoseAnimation(nullptr, won);
}

void KavrinBoss::endWinLoseAnimation()
{
    KavrinCharacter::endWinLoseAnimation();
    // A round cut short can leave her raised by the hop height; going back to the home point
    // undoes that.
    placeAtHome();
}

// --- defaults of the new operations ------------------------------------------------

void KavrinBoss::placeAtTent() {}

bool KavrinBoss::deliversAllItems() { return false; }

int KavrinBoss::getBossValue() { return -1; }

// The scale is not touched, so the 1.0 set by placeCarriedItemSprites holds.
void KavrinBoss::getHandPoint(QZ2::Point_t<float>& point, int, int, bool, float&) { point = {0.0f, 0.0f}; }

int KavrinBoss::getMode() { return 0; }

void KavrinBoss::setMode(int) {}

void KavrinBoss::clearPopupPlaces() {}

// --- the win hop -----------------------------------------------------------------------

ModifierBossWin::ModifierBossWin(int frameTimeMs) : frameTime(frameTimeMs), remaining(frameTimeMs)
{
    options = Blocking;
}

// Raises the boss once, steps through the frames and lowers her by the same amount before
// finishing, so y ends where it began. Time left over counts towards the next frame: with a frame
// time of 100, an update of 130 shows the next frame and leaves 70. One update advances by one
// frame at most, however long it was.
void ModifierBossWin::update(int elapsedMs)
{
    auto* boss = dynamic_cast<KavrinCharacter*>(client);
    if (!boss) {
        finish();
        return;
    }
    if (!started) {
        started = true;
        boss->setLook(KavrinCharacter::LookWin);
        boss->setFrame(0);
        // From y 400 she goes to 395. setY takes the shadow along, so the createShadow call has to
        // come after it to put the shadow back for 400.
        boss->setY(boss->getY() - kHopHeight);
        // The shadow stays on the ground line.
        boss->createShadow(boss->getX(), boss->getY() + kHopHeight);
    }
    remaining -= elapsedMs;
    if (remaining > 0)
        return;
    const int next = boss->getFrameIndex() + 1;
    if (next >= boss->getFrameCount()) {
        boss->setY(boss->getY() + kHopHeight);
        finish();
        return;
    }
    boss->setFrame(next);
    remaining += frameTime;
}
