/*
 * Moves a figure along paths and keeps its shadow, drawing order and task queue in step with it.
 * goTo turns a path into a chain of steps, each hung under an earlier one and ending in onArrival,
 * which settles the state, picks up items and asks the click handler for the next task.
 * walkModifier holds the running chain, be it a walk or a win or lose animation, and ending it
 * cancels what remains. The defaults at the end describe a character without home, hands or looks,
 * and subclasses replace what they need.
 */
#include "game/objects/KavrinCharacter.h"

#include <algorithm>
#include <cmath>

#include "framework/core/ObjectFactory.h"
#include "framework/core/PolygonF.h"
#include "framework/scene/ModifierDelay.h"
#include "framework/scene/ModifierFrame.h"
#include "framework/scene/ModifierFunction.h"
#include "framework/scene/ModifierLocation.h"
#include "framework/scenes/SceneManager.h"
#include "game/common/KavrinGlobals.h"
#include "game/objects/KVClickHandler.h"
#include "game/objects/KVPathFinder.h"
#include "game/objects/LevelSite.h"
#include "game/objects/ModifierUseItem.h"
#include "game/objects/SiteSupport.h"

namespace {

const QZ2::CreatorRegistration registration("KavrinCharacter", &QZ2::createFromNode<KavrinCharacter>);

// A hole is sorted by where the carrier stands at it.
constexpr int kCarrierVisitor = 2;

// Returns the child, so the caller can hang the next step under it and build a chain.
QZ2::Modifier* hangUnder(QZ2::Modifier* parent, QZ2::Modifier* modifier, QZ2::GameNode* client)
{
    modifier->setClient(client);
    QZ2::Modifier::addChild(modifier, parent);
    return modifier;
}

// Runs once per leg, so the index follows the order in which goTo filled legLooks. The range check
// covers a list that has become shorter meanwhile.
void showNextLegLook(void* object, void*)
{
    auto* self = static_cast<KavrinCharacter*>(object);
    if (self->legIndex >= 0 && self->legIndex < self->legLooks.size())
        self->setLook(self->legLooks[self->legIndex]);
    ++self->legIndex;
}

void arrive(void* object, void*) { static_cast<KavrinCharacter*>(object)->onArrival(); }

void repeatWinLose(void* object, void*)
{
    auto* self = static_cast<KavrinCharacter*>(object);
    // A cleared walkModifier means the animation was ended from elsewhere, so it must not start
    // again. The test has to come before endWinLoseAnimation, which clears it too.
    if (!self->walkModifier)
        return;
    self->endWinLoseAnimation();
    const LevelSite* level = activeLevel();
    const bool won = level && level->dayWon();
    self->playWinLoseAnimation(nullptr, won);
}

// The level named by the scene last switched to, as the shadow asks.
LevelSite* namedLevel()
{
    QZ2::SceneManager* manager = QZ2::SceneManager::instance;
    return manager ? levelOf(manager->getScene(currentSceneName)) : nullptr;
}

KVClickHandler* handlerOfLevel()
{
    LevelSite* level = activeLevel();
    return level ? level->clickHandler : nullptr;
}

// Characters take part in the drawing order even without a name, while other unnamed nodes are
// skipped.
bool isCharacter(const QZ2::GameNode* node) { return node->isKindOf(kv::types::KavrinCharacter); }

} // namespace

KavrinCharacter::KavrinCharacter(float x, float y) : ClickObject(x, y, nullptr) { initCharacter(); }

KavrinCharacter::KavrinCharacter(const QZ2::PropertyNode* node) : ClickObject(node) { initCharacter(); }

// Takes y as the top edge, so the ground lies one height below: y 200 and height 80 give 280. A
// subclass that anchors its picture at the bottom has to set the point again.
void KavrinCharacter::initCharacter() { groundPoint = {getX(), getY() + getHeight()}; }

KavrinCharacter::~KavrinCharacter()
{
    taskQueue.clear();
    // The shadow is a sibling in the scene, not a child, so it does not go with the figure by
    // itself.
    if (shadow)
        shadow->setObsolete(true);
    shadow = nullptr;
    currentTarget = nullptr;
    servedHole = nullptr;
    // The steps of the chain hold a plain pointer to this object, so they are cancelled before it
    // is gone.
    endWalkModifier();
}

// --- position ------------------------------------------------------------------------------

void KavrinCharacter::setX(float value)
{
    if (value != getX())
        ClickObject::setX(value);
    // Called even if x is unchanged, so a figure that stands still can get its shadow once the
    // level state allows one.
    createShadow(getX(), getY());
}

void KavrinCharacter::setY(float value)
{
    const bool changed = value != getY();
    if (changed)
        ClickObject::setY(value);
    createShadow(getX(), getY());
    // The drawing order depends on y and not on x, so setX has no such call and an unchanged y
    // needs no search.
    if (changed)
        updateDrawOrder();
}

void KavrinCharacter::setPosition(float px, float py)
{
    setX(px);
    setY(py);
    createShadow(px, py);
}

// The offsets count from the ground point, not the current position, so repeated calls do not add
// up: ground x 100 with dx 5 gives 105 each time.
void KavrinCharacter::placeRelative(float dx, float dy)
{
    setX(groundPoint.x + dx);
    setY(groundPoint.y + dy);
}

void KavrinCharacter::createShadow(float x, float y)
{
    const LevelSite* level = namedLevel();
    if (!level || level->state <= 3)
        return;
    if (!shadow) {
        std::string shadowName;
        getShadowName(shadowName);
        QZ2::Image* picture = site::image(shadowName);
        // No name or no picture: the figure goes without a shadow.
        if (!picture)
            return;
        shadow = new QZ2::Sprite(x, y, picture);
        shadow->name = "SHADOW";
    }
    shadow->setPosition(x, y - 10.0f);
    // Standing directly before the figure, the shadow is drawn underneath it. updateDrawOrder
    // looks for it in that place.
    if (parent)
        QZ2::GameNode::insertBefore(shadow.get(), this);
}

void KavrinCharacter::getShadowName(std::string& out) { out.clear(); }

// --- drawing order -------------------------------------------------------------------------

float KavrinCharacter::sortY(QZ2::GameNode* node)
{
    // A hole sorts by the point where its carrier stands, plus one. A carrier at y 300 thus meets
    // a hole at 301, which counts as nearer the front, so the hole is drawn over the carrier.
    if (node->name.find("HOLE") != std::string::npos && node->isKindOf(kv::types::ClickObject))
        return static_cast<ClickObject*>(node)->getStandPoint(kCarrierVisitor).y + 1.0f;
    return node->getY();
}

// Moves the figure among its siblings so that those with a smaller y are drawn earlier. It takes
// the others to be in order already and searches from one starting place in one direction,
// stopping at the first sibling that fits.
void KavrinCharacter::updateDrawOrder()
{
    LevelSite* level = activeLevel();
    if (!parent || (level && level->heldCharacter() == this))
        return;
    if (level && level->state == LevelSite::StateCrewWalksIn)
        return;
    const bool placed = state == StatePlaced;
    if (state != StateWalking && !placed && keepsDrawOrderWhenStill())
        return;

    QZ2::GameNode* previous = nullptr;
    QZ2::GameNode* next = nullptr;
    if (placed) {
        // A placed figure ignores its present neighbours and is sorted forward from BG_FRONT.
        // Without that node it stays where it is, unless it belongs in the back row.
        next = parent->findChild("BG_FRONT", false);
    } else {
        previous = QZ2::GameNode::getPreviousSibling(this);
        // The figure's own shadow would otherwise be taken for the neighbour to compare with.
        if (previous && previous == shadow.get())
            previous = QZ2::GameNode::getPreviousSibling(previous);
        next = nextSibling;
    }
    const float y = getY();
    QZ2::GameNode* back = parent->findChild("BG_BACK", false);
    // A figure in the back row goes directly after BG_BACK, without being compared with others
    // there.
    if (y < kBackRowY) {
        if (back)
            QZ2::GameNode::insertAfter(this, back);
        return;
    }
    // Only a neighbour on the wrong side causes a move. Equal values leave the order alone, so two
    // figures on the same line do not keep swapping.
    const bool movesBack = previous && sortY(previous) > y;
    const bool movesForward = next && sortY(next) < y;
    if (!movesBack && !movesForward && !placed)
        return;

    if (movesBack) {
        // With y 250 and earlier siblings at 200, 240 and 260, the loop passes 260 and inserts
        // after 240. BG_FRONT is the limit, so the figure does not slip behind it.
        for (QZ2::GameNode* node = previous; node; node = QZ2::GameNode::getPreviousSibling(node)) {
            if (node->name == "SHADOW" || node->name == "SHOVEL" || (node->name.empty() && !isCharacter(node)))
                continue;
            if (node->name == "BG_FRONT") {
                QZ2::GameNode* front = node;
                QZ2::GameNode::insertAfter(this, y < kBackRowY && back ? back : front);
                return;
            }
            if (sortY(node) <= y) {
                QZ2::GameNode::insertAfter(this, node);
                return;
            }
        }
        return;
    }
    if (!next)
        return;
    // With y 250 and later siblings at 200, 230 and 270, the figure goes before 270.
    // ITEM_BIN_COOKIE ends the search whatever its y, so this loop does not carry the figure past
    // it.
    for (QZ2::GameNode* node = next; node; node = node->nextSibling) {
        if (node == this || (node->name.empty() && !isCharacter(node)))
            continue;
        if (node->name == "ITEM_BIN_COOKIE" || sortY(node) >= y) {
            QZ2::GameNode::insertBefore(this, node);
            return;
        }
    }
}

bool KavrinCharacter::keepsDrawOrderWhenStill() { return true; }

// --- walking -------------------------------------------------------------------------------

int KavrinCharacter::currentWalkSpeed()
{
    // While the crew walks in, one constant replaces both the character's own speed and the
    // upgrade bonus.
    const LevelSite* level = activeLevel();
    const int speed = level && level->state == LevelSite::StateCrewWalksIn ? site::constant("BOSS_START_STAGE_WALKSPEED")
                                                                           : walkSpeed + getUpgradeBonus();
    // Data may give 0 or less; the walk must still take a finite time.
    return std::max(speed, 1);
}

void KavrinCharacter::goTo(QZ2::SmartPtr<KVNode> path, ClickObject* target)
{
    // This also clears walkModifier, so the container fetched below is a new one.
    stopActions();
    setState(StateWalking);
    legLooks.clear();
    legIndex = 0;
    if (!walkModifier)
        walkModifier = site::newLevelContainer();
    if (!walkModifier)
        return; // outside a level nothing walks

    // The last node of the path wins; with an empty path the walk ends where the figure stands.
    walkEnd = {getX(), getY()};
    for (const KVNode* node = path.get(); node; node = node->next.get())
        walkEnd = {node->x, node->y};
    const int speed = currentWalkSpeed();
    const bool carrying = getCarriedItemCount() >= 1;
    QZ2::Modifier* parentStep = walkModifier.get();
    bool firstLeg = true;
    for (KVNode* from = path.get(); from && from->next; from = from->next.get()) {
        const KVNode* to = from->next.get();
        // Each leg is taken to run along one axis: if x differs, the length and the look come from
        // x alone.
        const bool horizontal = from->x != to->x;
        const float length = horizontal ? std::fabs(to->x - from->x) : std::fabs(to->y - from->y);
        int look = horizontal ? LookWalkSideways : (to->y < from->y ? LookWalkUp : LookWalkDown);
        // Each carrying look must be one higher than its empty-handed look. A negative value marks
        // a sideways walk to the left, and the sign has to come second: if the sideways look were
        // 4, this gives 5 and then -5, while the other order would give -3.
        if (carrying)
            ++look;
        if (horizontal && to->x < from->x)
            look = -look;
        legLooks.pushBack(look);

        QZ2::Modifier* showLook = hangUnder(parentStep, new QZ2::ModifierFunction(this, &showNextLegLook), this);
        // One frame animation serves the whole path and runs beside the legs, which only change
        // the look. At 10 pixels per frame and a speed of 200, a frame lasts 50 ms; the lower
        // bound keeps a high speed from rounding that to 0.
        if (firstLeg) {
            const int frameTime = std::max(walkPixelsPerFrame * 1000 / speed, 1);
            hangUnder(parentStep, new QZ2::ModifierFrame(-1, frameTime, QZ2::ModifierFrame::Forward), this);
            firstLeg = false;
        }
        // The speed is in pixels per second, so 150 pixels at 200 take 750 ms.
        const int legTime = static_cast<int>(length * 1000.0f / static_cast<float>(speed));
        parentStep = hangUnder(showLook,
                               new QZ2::ModifierLocationLine(legTime, from->x, from->y, to->x, to->y, &QZ2::linearCurve),
                               this);
    }
    // For a boss the item use stands between the last leg and the arrival, so onArrival comes
    // after it.
    if (isBoss())
        parentStep = hangUnder(parentStep, new ModifierUseItem(site::constant("TIME_BOSS_USE_ITEM"), target), this);
    // Added even if the path has no legs, so an empty path still leads to an arrival.
    hangUnder(parentStep, new QZ2::ModifierFunction(this, &arrive), this);
}

void KavrinCharacter::walkTo(int x, int y, int dx, int dy, int startX, int startY)
{
    LevelSite* level = activeLevel();
    if (!level)
        return;
    KVPathFinder::Point start{static_cast<float>(startX), static_cast<float>(startY)};
    // Only when both values are -1 does the walk start at the ground point, which the caller must
    // have kept current.
    if (startX == -1 && startY == -1)
        start = {groundPoint.x, groundPoint.y};
    goTo(level->pathFinder.findPath(start, {static_cast<float>(x), static_cast<float>(y)}, dx, dy), nullptr);
}

// Closes the walk and chooses what follows. It returns false only if staysAfterArrival holds the
// character back, and then neither the next task nor the walk home is started here.
bool KavrinCharacter::onArrival()
{
    // The state comes first, because a boss picks up items only when it is idle.
    setState(isAtRestPlace() ? StateIdle : StateArrived);
    // Cleared directly rather than through setCurrentTarget, so one refresh of the checkmarks
    // covers both pointers.
    currentTarget = nullptr;
    servedHole = nullptr;
    KVClickHandler* handler = handlerOfLevel();
    if (handler)
        handler->refreshCheckmarks();
    // This has to happen before the queue is processed, or it would cancel the walk started there.
    stopActions();
    QZ2::GameNode::removeModifiers(this);
    pickUpItems();
    if (staysAfterArrival())
        return false;
    handler = handlerOfLevel();
    // Pick-up is done by now, so goTo sees the filled hands when it chooses the looks for the next
    // walk.
    const bool started = handler && handler->processTaskQueue(this);
    if (started || !isBoss() || isAtRestPlace()) {
        showStandLook();
    } else {
        // A boss with nothing to do away from its rest place walks home; other characters stay
        // where they arrived.
        const QZ2::Point_t<float> home = getHomePoint();
        walkTo(static_cast<int>(home.x), static_cast<int>(home.y), home.x > getX() ? 1 : -1, 0, -1, -1);
    }
    return true;
}

void KavrinCharacter::endWalkModifier()
{
    if (walkModifier)
        walkModifier->setRemoved(true);
    walkModifier = nullptr;
}

void KavrinCharacter::stopActions()
{
    endWalkModifier();
    QZ2::GameNode::removeModifiers(this);
}

// --- win or lose ---------------------------------------------------------------------------

void KavrinCharacter::playWinLoseAnimation(QZ2::ModifierContainer* container, bool won)
{
    startWinLose(container, won);
}

void KavrinCharacter::startWinLose(QZ2::ModifierContainer* container, bool won)
{
    endWalkModifier();
    endIdleModifier();
    setLook(won ? LookWin : LookLose);
    QZ2::Modifier* parentStep = container;
    if (!parentStep)
        parentStep = site::newLevelContainer();
    if (!parentStep)
        return;
    QZ2::Modifier* delay = hangUnder(parentStep, new QZ2::ModifierDelay(site::randomInt(1, 1000)), this);
    // As with a walk, holding the first step lets endWalkModifier cancel the whole round.
    walkModifier = delay;
    const int frameTime = std::max(site::constant("CHARACTER_WINLOSS_FRAMESPEED"), 1);
    QZ2::Modifier* frames = hangUnder(delay, new QZ2::ModifierFrame(1, frameTime, QZ2::ModifierFrame::Forward), this);
    // repeatWinLose begins the next round, so the animation goes on until walkModifier is cleared.
    hangUnder(frames, new QZ2::ModifierFunction(this, &repeatWinLose), this);
}

void KavrinCharacter::endWinLoseAnimation()
{
    endWalkModifier();
    setLook(LookRest);
    setFrame(0);
}

// --- task queue ----------------------------------------------------------------------------

void KavrinCharacter::addTask(ClickObject* target)
{
    if (!target)
        return;
    if (target->isItem()) {
        // The limit counts the items in the queue, bin items included, but not those in the hands.
        // With a limit of two and two items queued, a third is dropped silently, while a bin item
        // still gets in.
        if (!target->isBinItem() && queuedItemCount() >= getMaxCarriedItems())
            return;
        taskQueue.pushBack(target);
        refreshItemCheckmarks();
        return;
    }
    taskQueue.pushBack(target);
    if (KVClickHandler* handler = handlerOfLevel())
        handler->refreshCheckmarks();
}

int KavrinCharacter::queuedItemCount()
{
    return static_cast<int>(std::count_if(taskQueue.begin(), taskQueue.end(), [](ClickObject* entry) { return entry->isItem(); }));
}

bool KavrinCharacter::walksWithNothingToDo()
{
    // True on a walk such as the one home, which has no target, no hole to serve and no task
    // waiting.
    return state == StateWalking && !currentTarget && !servedHole && taskQueue.empty();
}

void KavrinCharacter::setCurrentTarget(ClickObject* target)
{
    if (target == currentTarget.get())
        return;
    currentTarget = target;
    if (KVClickHandler* handler = handlerOfLevel())
        handler->refreshCheckmarks();
}

// --- defaults ------------------------------------------------------------------------------

void KavrinCharacter::goToStation(int) {}
void KavrinCharacter::setLook(int) {}
bool KavrinCharacter::isBoss() { return false; }
bool KavrinCharacter::isAtHome() { return false; }
// Separate from isAtHome so that a subclass can rest elsewhere; onArrival decides by this one.
bool KavrinCharacter::isAtRestPlace() { return isAtHome(); }
int KavrinCharacter::getStation() { return isAtHome() ? 1 : 0; }
QZ2::Point_t<float> KavrinCharacter::getHomePoint() { return {-1.0f, -1.0f}; }
// Leaves the caller's values as they are, so they need a meaningful start value.
void KavrinCharacter::getHomePosition(float&, float&) {}
bool KavrinCharacter::canQueueHole(ClickObject*) { return false; }
int KavrinCharacter::getCarriedItemCount() { return 0; }
// With 0 here, addTask turns away every item except bin items until a subclass gives a higher
// number.
int KavrinCharacter::getMaxCarriedItems() { return 0; }
int KavrinCharacter::getFreeHandCount() { return 0; }
int KavrinCharacter::getUpgradeBonus() { return 0; }
void KavrinCharacter::pickUpItems() {}
void KavrinCharacter::showStandLook() { setLook(LookStand); }

bool KavrinCharacter::glowsWithRim() { return true; }
int KavrinCharacter::getActivity() { return -1; }
void KavrinCharacter::setActivity(int) {}
bool KavrinCharacter::skipsItemUse() { return false; }
bool KavrinCharacter::staysAfterArrival() { return false; }
// For items addTask calls this instead of the click handler, so an override also has to refresh
// the handler's checkmarks.
void KavrinCharacter::refreshItemCheckmarks() {}
