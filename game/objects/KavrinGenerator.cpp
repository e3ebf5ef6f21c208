/*
 * Runs the two makers of the site, the cook and the toolmaker, who turn queued items into things
 * that fly to their place. The object's name decides which of them it is, and with that the
 * images, timings, accepted items and flight direction. makeItem starts a production as a chain of
 * modifiers: the making animation, onItemMade, the flight along a path, then onFlightEnd, which
 * takes the item off the queue and starts the next. The front of the queue is the item in work and
 * stays there until its flight ends. The cook also plays a repeating win or lose animation.
 */
#include "game/objects/KavrinGenerator.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "framework/core/ObjectFactory.h"
#include "framework/core/PolygonF.h"
#include "framework/core/PropertyNode.h"
#include "framework/scene/ModifierDelay.h"
#include "framework/scene/ModifierDelegate.h"
#include "framework/scene/ModifierFrame.h"
#include "framework/scene/ModifierLocationPolygonicPath.h"
#include "game/common/KVUpgradeHandler.h"
#include "game/objects/Hannah.h"
#include "game/objects/KavrinItem.h"
#include "game/objects/LevelSite.h"
#include "game/objects/SiteAssets.h"

namespace {

const QZ2::CreatorRegistration kCreator("KavrinGenerator", &QZ2::createFromNode<KavrinGenerator>);

// Compared with the object's name throughout; a maker with another name accepts no items and has
// no images or timings of its own here.
constexpr std::string_view kCookName = "COOKIE";
constexpr std::string_view kToolmakerName = "TOOLMAKER";

// Upgrade types that lengthen or shorten the making animations.
constexpr int kCookieUpgrade = 4;
constexpr int kToolmakerUpgrade = 5;
// How far a made item rises over its maker's head, and the least room it keeps
// under the screen's top edge.
constexpr float kFlightRise = 30.0f;
constexpr float kFlightTopMargin = 4.0f;

// substr stops at the end of the text, so a text shorter than the prefix simply compares unequal.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

} // namespace

KavrinGenerator::KavrinGenerator(const QZ2::PropertyNode* node) : ClickObject(node) {}

KavrinGenerator::~KavrinGenerator()
{
    // The production container belongs to the scene's modifier tree; it must not
    // call back into a maker that is gone.
    if (workModifier)
        workModifier->setRemoved(true);
    // The win or lose chain also ends in a call to this object, so it has to be cut in the same
    // way.
    if (winLoseDelay)
        winLoseDelay->setRemoved(true);
}

bool KavrinGenerator::isCook() const { return name == kCookName; }

int KavrinGenerator::getIdleFrameTime()
{
    return isCook() ? siteInt("TIME_COOKIE_IDLE_FRAMESPEED") : ClickObject::getIdleFrameTime();
}

// The toolmaker has no image at index 1: for him, the idle look keeps the present image and just
// goes back to frame 0.
void KavrinGenerator::setIdleLook(bool idle) { setAnimation(idle ? 1 : 0); }

// Matches by the start of the name, so variants with a suffix are accepted: ITEM_APPLE_2 would
// count as an apple. Null is refused.
bool KavrinGenerator::canMake(const KavrinItem* item) const
{
    if (!item)
        return false;
    const std::string_view n = item->name;
    if (name == kCookName)
        return startsWith(n, "ITEM_SANDWICH") || startsWith(n, "ITEM_APPLE") || startsWith(n, "ITEM_CANTEEN");
    if (name == kToolmakerName)
        return startsWith(n, "ITEM_SIFTER") || startsWith(n, "ITEM_BRUSH") || startsWith(n, "ITEM_MEDICINE") ||
               startsWith(n, "ITEM_BOTTLE");
    return false;
}

// Indexes are 0 default, 1 idle, 2 making, 3 win and 4 lose. An index outside that range, an empty
// slot or an unknown maker leaves the image as it is.
void KavrinGenerator::setAnimation(int index)
{
    static constexpr const char* kCook[] = {"COOKIE_DEFAULT", "COOKIE_IDLE", "COOKIE_GENERATE_FOOD", "COOKIE_WIN",
                                            "COOKIE_LOSE"};
    static constexpr const char* kToolmaker[] = {"TOOLMAKER_DEFAULT", nullptr, "TOOLMAKER_GENERATE_TOOLS", nullptr,
                                                 nullptr};
    const char* const* table = name == kCookName ? kCook : name == kToolmakerName ? kToolmaker : nullptr;
    if (table && index >= 0 && index < 5 && table[index])
        setImage(siteImage(table[index]));
    // Done even when the image did not change, so a new animation starts from its first frame.
    setFrame(0);
}

// Upgrades change the number of loops, not the pace: a base of 5 with a total effect of -2 gives 3
// loops at the same frame time.
int KavrinGenerator::generateLoops() const
{
    if (name == kCookName)
        return siteInt("COOKIE_GENERATOR_NUMLOOPS") + KVUpgradeHandler::get().totalEffect(kCookieUpgrade);
    if (name == kToolmakerName)
        return siteInt("TOOLMAKER_GENERATOR_NUMLOOPS") + KVUpgradeHandler::get().totalEffect(kToolmakerUpgrade);
    return 0;
}

int KavrinGenerator::generateFrameTime() const
{
    if (name == kCookName)
        return siteInt("COOKIE_GENERATOR_FRAMESPEED");
    if (name == kToolmakerName)
        return siteInt("TOOLMAKER_GENERATOR_FRAMESPEED");
    return 0;
}

// With an item, starts making it or queues it if the maker is busy. With null, goes on with the
// front of the queue, which is how onFlightEnd starts the next one.
void KavrinGenerator::makeItem(KavrinItem* item)
{
    KavrinItem* candidate = item;
    if (!candidate) {
        if (itemQueue.empty())
            return;
        candidate = itemQueue[0];
    }
    // Tested before the state and queue are touched, so an item this maker can't make leaves no
    // trace.
    if (!canMake(candidate))
        return;
    if (makerState == Making) {
        // A busy maker just lengthens the queue; a null call at such a time changes nothing.
        if (item)
            itemQueue.pushBack(item);
        return;
    }
    makerState = Making;
    setAnimation(2);
    endIdleModifier();
    // Must come before buildFlightPath, which reads the item from the front of the queue. A null
    // call adds nothing, since its item is queued already.
    if (item)
        itemQueue.pushBack(item);

    playSiteSound(isCook() ? "SOUND_COOKIE_MAKES_FOOD" : "SOUND_TOOLMAKER_MAKE_TOOL");

    QZ2::ModifierContainer* container = newSiteContainer();
    // Keeping the container lets onFlightEnd, stopProduction and the destructor end the whole
    // production by removing this one modifier.
    workModifier = container;
    buildFlightPath();
    if (!container)
        return;

    // The first link of the chain. Each later step is added as a child of the one before it, so it
    // starts when that one has ended.
    QZ2::Modifier* making = newDataFrameAnimation(generateLoops(), generateFrameTime(), QZ2::ModifierFrame::Forward);
    making->setClient(this);
    QZ2::Modifier::addChild(making, container);

    LevelSite* level = activeLevel();
    if (QZ2::Sprite* cloud = level ? level->effectSprite(isCook() ? 0 : 1) : nullptr) {
        // The cloud is placed in global coordinates at the top of the maker. With the parent at
        // (100, 50) and a maker 80 high at (40, 200), it goes to (140, 170).
        const float px = parent ? QZ2::GameNode::getGlobalX(parent) : 0.0f;
        const float py = parent ? QZ2::GameNode::getGlobalY(parent) : 0.0f;
        cloud->setPosition(px + getX(), py + getY() - getHeight());
        cloud->setFrame(0);
        cloud->setVisible(true);
        // Over his table, whether he stands among its things or behind it.
        QZ2::GameNode* table = parent ? parent->findChild(isCook() ? "TABLE_COOKIE" : "TABLE_HANNAH", false) : nullptr;
        // When the toolmaker's parent has no TABLE_HANNAH child, the parent itself is taken as the
        // table.
        if (!table && !isCook())
            table = parent;
        // Inserting after the table needs a parent that lists it; otherwise the cloud keeps its
        // place in the order.
        if (table && table->parent)
            QZ2::GameNode::insertAfter(cloud, table);
        // The dust is endless, so it hangs directly under the container, beside the making
        // animation. As a link in the chain it would never let the next step begin.
        QZ2::Modifier* dust = newEndlessFrameAnimation(
            siteInt(isCook() ? "COOKIE_DUST_FRAMESPEED" : "TOOLMAKER_DUST_FRAMESPEED"), QZ2::ModifierFrame::Forward);
        dust->setClient(cloud);
        QZ2::Modifier::addChild(dust, container);
    }

    auto* made = new QZ2::ModifierMethod<KavrinGenerator>(this, &KavrinGenerator::onItemMade);
    QZ2::Modifier::addChild(made, making);
    auto* flight = new QZ2::ModifierLocationPolygonicPath(flightPath, siteInt("TIME_ITEM_GENERATOR_FLIGHT"));
    flight->setClient(candidate);
    QZ2::Modifier::addChild(flight, made);
    QZ2::Modifier::addChild(new QZ2::ModifierMethod<KavrinGenerator>(this, &KavrinGenerator::onFlightEnd), flight);
}

void KavrinGenerator::onItemMade()
{
    // The queue may have been emptied since the production began.
    if (itemQueue.empty())
        return;
    KavrinItem* item = itemQueue[0];
    item->setVisible(true);
    // Puts the item at the start of the arc as it becomes visible, so it doesn't show for a moment
    // at its final place.
    if (flightPath && !flightPath->points.empty())
        item->setPosition(flightPath->points[0].x, flightPath->points[0].y);
    item->setHighlighted(false);
}

// Builds the arc for the front item, in the space of the item's parent. Example for the cook at
// (100, 200), 80 wide and 120 high, his table at (60, 150) and the item at (20, 10): the start is
// (60, -40), the peak -70, and the points are (60, -40), (44, -70), (36, -70) and (20, 10).
void KavrinGenerator::buildFlightPath()
{
    if (itemQueue.empty())
        return;
    KavrinItem* item = itemQueue[0];
    const float gx = getX();
    const float gy = getY();
    const float gw = getWidth();
    const float gh = getHeight();
    // The default start is the middle of the maker's top edge, as y is measured at his feet.
    float bx = gx + gw * 0.5f;
    float by = gy - gh;
    if (isCook()) {
        QZ2::GameNode* table = parent ? parent->findChild("TABLE_COOKIE", false) : nullptr;
        const float tx = table ? table->getX() : 0.0f;
        const float ty = table ? table->getY() : 0.0f;
        // The cook's items start a quarter of the way across him and three quarters of the way up,
        // with the table's position taken off.
        bx = gx - tx + gw * 0.25f;
        by = gy - ty - gh * 0.75f;
    } else if (auto* table = dynamic_cast<QZ2::Sprite*>(item->parent); table && table->parent == parent) {
        // A toolmaker standing behind his table, beside it in the tree: from its space.
        bx -= table->getX();
        by -= table->getY();
    }
    const float ix = item->getX();
    const float iy = item->getY();
    // The distance has no sign; the direction comes from side, which sends the cook's arc to the
    // left and the toolmaker's to the right.
    const float d = std::fabs(ix - bx);
    const float side = isCook() ? -1.0f : 1.0f;
    // A maker near the screen's top arcs lower: the item never flies past the top
    // edge, cut off there.
    const float highest = kFlightTopMargin - (item->parent ? QZ2::GameNode::getGlobalY(item->parent) : 0.0f);
    by = std::max(by, highest);
    // Normally 30 above the start, but held at the limit. With the parent's global y at 20 the
    // limit is -16, so a start at -10 peaks at -16 and not at -40.
    const float peak = std::max(by - kFlightRise, highest);
    QZ2::SmartPtr<QZ2::PolygonF> path(new QZ2::PolygonF());
    // An open path ends at the item's place; a closed one would lead back to the maker.
    path->isClosed = false;
    path->addPoint({bx, by});
    path->addPoint({bx + side * d * 0.4f, peak});
    path->addPoint({bx + side * d * 0.6f, peak});
    path->addPoint({ix, iy});
    flightPath = path;
}

void KavrinGenerator::onFlightEnd()
{
    if (!itemQueue.empty()) {
        // Holds the item while it leaves the queue, as it is still used afterwards.
        const QZ2::SmartPtr<KavrinItem> item = itemQueue[0];
        itemQueue.remove(0);
        item->setVisible(true);
        item->setShown(true);
    }
    // Must be reset before makeItem is called below, which would otherwise find the maker busy and
    // return.
    makerState = Idle;
    setAnimation(isCook() ? 1 : 0);
    endIdleModifier();
    if (isCook())
        startIdleAnimation();
    setAnimation(0);
    // The finished container goes before the next production, since makeItem stores a new one in
    // the same member.
    if (workModifier) {
        workModifier->setRemoved(true);
        workModifier = nullptr;
    }
    // While more items wait, the next production takes over the cloud, so it is hidden only when
    // the queue has run dry.
    if (!itemQueue.empty())
        makeItem(nullptr);
    else
        hideDustCloud();
    LevelSite* level = activeLevel();
    // A Hannah waiting at a table takes what has just arrived.
    if (level && level->hannah && level->hannah->staysAfterArrival())
        level->hannah->onArrival();
}

void KavrinGenerator::playWinLoseAnimation(QZ2::ModifierContainer* container, bool won)
{
    // The toolmaker has no win or lose images, so he takes no part.
    if (!isCook())
        return;
    // A call during a running cycle replaces it; two delays would otherwise both end in
    // onWinLoseCycleEnd.
    if (winLoseDelay) {
        winLoseDelay->setRemoved(true);
        winLoseDelay = nullptr;
    }
    endIdleModifier();
    setAnimation(won ? 3 : 4);
    winLoseWon = won;
    // A fresh random wait from 1 to 1000 before each pass keeps the repeats from looking regular.
    const int delay = siteRandomInt(1, 1000);
    // Repeats started by onWinLoseCycleEnd pass null and get a new container here.
    if (!container)
        container = newSiteContainer();
    if (!container)
        return;
    auto* wait = new QZ2::ModifierDelay(delay);
    wait->setClient(this);
    QZ2::Modifier::addChild(wait, container);
    winLoseDelay = wait;
    QZ2::Modifier* pass = newDataFrameAnimation(1, siteInt("COOKIE_WINLOSS_FRAMESPEED"), QZ2::ModifierFrame::Forward);
    pass->setClient(this);
    QZ2::Modifier::addChild(pass, wait);
    QZ2::Modifier::addChild(new QZ2::ModifierMethod<KavrinGenerator>(this, &KavrinGenerator::onWinLoseCycleEnd), pass);
}

void KavrinGenerator::onWinLoseCycleEnd()
{
    // An ended animation has no delay left, so a late call-back can't start it again.
    if (!winLoseDelay)
        return;
    endWinLoseAnimation();
    LevelSite* level = activeLevel();
    // The result is asked of the level anew for each repeat; with no active level it counts as
    // lost.
    const bool won = level && level->dayWon();
    playWinLoseAnimation(nullptr, won);
}

void KavrinGenerator::endWinLoseAnimation()
{
    setAnimation(0);
    setFrame(0);
    // A stop ends the pending pass too.
    if (winLoseDelay)
        winLoseDelay->setRemoved(true);
    winLoseDelay = nullptr;
}

// Breaks off the current production and leaves the maker in the state the caller chooses. The
// queue is kept, so its items, the unfinished one included, remain in it.
void KavrinGenerator::stopProduction(State newState)
{
    if (workModifier) {
        workModifier->setRemoved(true);
        workModifier = nullptr;
    }
    QZ2::GameNode::removeModifiers(this);
    makerState = newState;
    setAnimation(0);
    endIdleModifier();
    // The cloud belongs to the production it stands for: left up, it would hang
    // frozen over a maker who no longer works.
    hideDustCloud();
}

void KavrinGenerator::hideDustCloud()
{
    LevelSite* level = activeLevel();
    // Sprite 0 is the cook's cloud and 1 the toolmaker's, the same choice as in makeItem, so
    // stopping one maker leaves the other's cloud alone.
    if (QZ2::Sprite* cloud = level ? level->effectSprite(isCook() ? 0 : 1) : nullptr)
        cloud->setVisible(false);
}
