#include "game/objects/Hannah.h"

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"

namespace {
const QZ2::CreatorRegistration kCreator("Hannah", &QZ2::createFromNode<Hannah>);
} // namespace

Hannah::Hannah() : KavrinBoss(0.0f, 0.0f) { loadSettings(); }

Hannah::Hannah(const QZ2::PropertyNode* node) : KavrinBoss(node) { loadSettings(); }

Hannah::~Hannah() = default;

void Hannah::getDirection(int& dx, int& dy)
{
    KavrinBoss::getDirection(dx, dy);
}

void Hannah::setLook(int look)
{
    KavrinBoss::setLook(look);
}

void Hannah::goToStation(int station)
{
    KavrinBoss::goToStation(station);
}

bool Hannah::onArrival()
{
    return KavrinBoss::onArrival();
}

bool Hannah::isAtRestPlace()
{
    return KavrinBoss::isAtRestPlace();
}

int Hannah::getStation()
{
    return KavrinBoss::getStation();
}

bool Hannah::canQueueHole(ClickObject* object)
{
    return KavrinBoss::canQueueHole(object);
}

int Hannah::getUpgradeBonus()
{
    return KavrinBoss::getUpgradeBonus();
}

void Hannah::placeAtTent()
{
    KavrinBoss::placeAtTent();
}

bool Hannah::deliversAllItems()
{
    return KavrinBoss::deliversAllItems();
}

void Hannah::getHandPoint(QZ2::Point_t<float>& point, int hand, int look, bool mirrored, float& scale)
{
    KavrinBoss::getHandPoint(point, hand, look, mirrored, scale);
}

int Hannah::getMode()
{
    return KavrinBoss::getMode();
}

void Hannah::setMode(int newMode)
{
    KavrinBoss::setMode(newMode);
}

void Hannah::clearPopupPlaces()
{
    KavrinBoss::clearPopupPlaces();
}

void Hannah::loadSettings()
{
}

void Hannah::takePopupPlace(float& /*x*/, float& /*y*/)
{
}

