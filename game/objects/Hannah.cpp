/*
 * Supplies the boss base class with one character's pictures, her walks between home and two
 * tables, her queueing rule and her end-of-day arrival. Both constructors load look and speeds
 * from the site constants and then stand her at the tent. Signed look codes go through setLook,
 * which changes picture, mirroring and carried item sprites together. onArrival asks for the
 * level's state first, so an arrival ends either in the usual boss handling or in emptied hands
 * and the level's next state.
 */
#include "game/objects/Hannah.h"

#include <cstdlib>

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/scene/GameNode.h"
#include "game/common/KVUpgradeHandler.h"
#include "game/objects/LevelSite.h"
#include "game/objects/SiteAssets.h"

namespace {

const QZ2::CreatorRegistration kCreator("Hannah", &QZ2::createFromNode<Hannah>);

// Upgrades of this type add to her walking speed.
constexpr int kWalkUpgrade = 1;

// Codes without a case, such as 0 or 9 to 16, give null, and setLook then keeps the picture
// already shown.
const char* lookImage(int look)
{
    switch (look) {
    case 1:
    case 2:
        return "HANNAH_DEFAULT";
    case 3:
        return "HANNAH_WALK_BACK";
    case 4:
        return "HANNAH_WALK_BACK_CARRY";
    case 5:
        return "HANNAH_WALK_FRONT";
    case 6:
        return "HANNAH_WALK_FRONT_CARRY";
    case 7:
        return "HANNAH_WALK_SIDE";
    case 8:
        return "HANNAH_WALK_SIDE_CARRY";
    case 17:
        return "HANNAH_WIN";
    case 18:
        return "HANNAH_LOSE";
    case 19:
        return "HANNAH_IDLE";
    default:
        return nullptr;
    }
}

// Offsets of the three pop-up places from her top centre.
constexpr float kPopupDx[3] = {0.0f, -50.0f, 50.0f};
constexpr float kPopupDy[3] = {-15.0f, 35.0f, 35.0f};

} // namespace

Hannah::Hannah() : KavrinBoss(0.0f, 0.0f) { loadSettings(); }

Hannah::Hannah(const QZ2::PropertyNode* node) : KavrinBoss(node) { loadSettings(); }

Hannah::~Hannah() = default;

void Hannah::loadSettings()
{
    loadBossLook("HANNAH_DEFAULT", siteInt("HANNAH_HOME_X"), siteInt("HANNAH_HOME_Y"), siteInt("HANNAH_WALKSPEED"));
    walkPixelsPerFrame = siteInt("HANNAH_WALK_PIXELS_PER_FRAME");
    // placeAtTent adds shapeHeight to the tent's y, so it stays behind the loading of the look.
    placeAtTent();
}

void Hannah::getDirection(int& dx, int& dy)
{
    if (state != StateIdle) {
        dx = -1;
        dy = 0;
    } else {
        dx = 0;
        dy = 1;
    }
}

void Hannah::setLook(int look)
{
    // The sign holds the mirroring and the magnitude the picture: -7 shows HANNAH_WALK_SIDE
    // flipped, 7 shows it unflipped. Flip and item sprites are updated even when the code has no
    // picture.
    const int code = std::abs(look);
    if (const char* image = lookImage(code))
        setImage(siteImage(image));
    setFlipHorizontal(look < 0);
    placeCarriedItemSprites(code, look < 0);
}

void Hannah::goToStation(int station)
{
    float x = getX();
    float y = getY();
    getStationPoint(station, x, y);
    int dx = 0;
    int dy = 1;
    // The heading follows from where she stands: from home the tool table lies to the left and any
    // other station to the right; from the tool table she sets off right, from the food table
    // left. Anywhere else (0, 1) stays.
    if (isAtHome()) {
        dx = station == StationToolTable ? -1 : 1;
        dy = 0;
    } else if (isAtStation(StationToolTable)) {
        dx = 1;
        dy = 0;
    } else if (isAtStation(StationFoodTable)) {
        dx = -1;
        dy = 0;
    }
    walkTo(static_cast<int>(x), static_cast<int>(y), dx, dy, -1, -1);
}

bool Hannah::onArrival()
{
    LevelSite* level = activeLevel();
    // While her hands are being cleared, an arrival first ends the walk and its modifiers. At home
    // the clearing is finished here and the base arrival is skipped; elsewhere she is sent on to
    // the bin and the base arrival still runs.
    if (level && level->state == LevelSite::StateHannahClearsHands) {
        setState(isAtRestPlace() ? StateIdle : StateArrived);
        stopActions();
        QZ2::GameNode::removeModifiers(this);
        if (isAtHome()) {
            setMode(ModeAtRest);
            pickUpItems();
            // Nothing queued is fetched any more, and what she still holds goes into
            // the bin, heard, whatever stood before the bin in her queue.
            taskQueue.clear();
            refreshItemCheckmarks();
            // The count is read before dropAllItems, while it still tells whether there is
            // anything to throw away.
            if (getCarriedItemCount() > 0)
                playSiteSound("SOUND_HANNAH_DISCARD");
            dropAllItems();
            setLook(LookRest);
            level->setState(LevelSite::StateFoundArtifacts);
            return true;
        }
        level->sendHannahToBin();
    }
    return KavrinBoss::onArrival();
}

bool Hannah::isAtRestPlace() { return isAtHome() || isAtStation(StationToolTable) || isAtStation(StationFoodTable); }

int Hannah::getStation()
{
    // processTaskQueue compares this number with an item's category, so a table's number has to
    // equal the category of the items fetched there.
    if (isAtStation(StationToolTable))
        return StationToolTable;
    if (isAtStation(StationFoodTable))
        return StationFoodTable;
    return isAtHome() ? 1 : 0;
}

bool Hannah::canQueueHole(ClickObject* object)
{
    // Asked by giveOrder while she walks. A hole she serves, heads for or has queued is refused,
    // which keeps duplicates out of the queue.
    return object && object->getTypeRecord()->name == "KavrinHole" && object != servedHole.get() &&
           object != currentTarget.get() && !taskQueue.contains(object);
}

int Hannah::getUpgradeBonus() { return KVUpgradeHandler::get().totalEffect(kWalkUpgrade); }

void Hannah::placeAtTent()
{
    setPosition(static_cast<float>(siteInt("HANNAH_TENT_X")), static_cast<float>(siteInt("HANNAH_TENT_Y")) + shapeHeight);
    groundPoint = {getX(), getY()};
}

bool Hannah::deliversAllItems() { return true; }

void Hannah::getHandPoint(QZ2::Point_t<float>& point, int hand, int look, bool mirrored, float& scale)
{
    // The scale is set before the early return, so it is valid for looks without hand points too.
    scale = siteFloat("HANNAH_ITEM_SCALE");
    const char* walk = nullptr;
    if (look == LookWalkUpCarrying)
        walk = "BACKWALK";
    else if (look == LookWalkDownCarrying)
        walk = "FRONTWALK";
    else if (look == LookWalkSidewaysCarrying)
        walk = mirrored ? "LEFTWALK" : "RIGHTWALK";
    if (!walk) {
        point = {0.0f, 0.0f};
        return;
    }
    // Hand 0 reads HAND1 and any other hand HAND2: hand 1 in the mirrored sideways look reads
    // HANNAH_LEFTWALK_HAND2_X and _Y.
    const std::string prefix = std::string("HANNAH_") + walk + (hand == 0 ? "_HAND1_" : "_HAND2_");
    point = {static_cast<float>(siteInt(prefix + "X")), static_cast<float>(siteInt(prefix + "Y"))};
}

int Hannah::getMode() { return mode; }

void Hannah::setMode(int newMode) { mode = newMode; }

void Hannah::clearPopupPlaces()
{
    for (bool& taken : popupPlaces)
        taken = false;
}

bool Hannah::glowsOnHover() { return marked; }

void Hannah::takePopupPlace(float& x, float& y)
{
    // A fourth pop-up in one hand-over shares the last place.
    int place = 2;
    for (int i = 0; i < 3; ++i) {
        if (!popupPlaces[i]) {
            place = i;
            break;
        }
    }
    popupPlaces[place] = true;
    // Her y is at the feet, so the height is subtracted to reach the top. At (100, 300) and 40 by
    // 80 in size, the places are (120, 205), (70, 255) and (170, 255). A place stays taken until
    // clearPopupPlaces.
    x = getX() + kPopupDx[place] + getWidth() * 0.5f;
    y = getY() + kPopupDy[place] - getHeight();
}
