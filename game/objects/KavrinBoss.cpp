#include "game/objects/KavrinBoss.h"

#include "framework/core/ObjectFactory.h"
#include "game/objects/KVPathFinder.h"
#include "framework/core/PropertyNode.h"
#include "framework/scene/Sprite.h"

namespace {
const QZ2::CreatorRegistration kCreator("KavrinBoss", &QZ2::createFromNode<KavrinBoss>);
} // namespace

KavrinBoss::KavrinBoss(float x, float y) : KavrinCharacter(x, y) {}

KavrinBoss::KavrinBoss(const QZ2::PropertyNode* node) : KavrinCharacter(node) {}

KavrinBoss::~KavrinBoss() = default;

ModifierBossWin::ModifierBossWin(int frameTimeMs) : frameTime(frameTimeMs), remaining(frameTimeMs) { options = Blocking; }

bool KavrinBoss::interactWith(ClickObject* target)
{
    return KavrinCharacter::interactWith(target);
}

void KavrinBoss::goTo(QZ2::SmartPtr<KVNode> path, ClickObject* target)
{
    KavrinCharacter::goTo(path, target);
}

bool KavrinBoss::onArrival()
{
    return KavrinCharacter::onArrival();
}

void KavrinBoss::setIdleLook(bool on)
{
    KavrinCharacter::setIdleLook(on);
}

void KavrinBoss::getShadowName(std::string& out)
{
    KavrinCharacter::getShadowName(out);
}

void KavrinBoss::playWinLoseAnimation(QZ2::ModifierContainer* container, bool won)
{
    KavrinCharacter::playWinLoseAnimation(container, won);
}

void KavrinBoss::endWinLoseAnimation()
{
    KavrinCharacter::endWinLoseAnimation();
}

bool KavrinBoss::isBoss()
{
    return KavrinCharacter::isBoss();
}

bool KavrinBoss::isAtHome()
{
    return KavrinCharacter::isAtHome();
}

QZ2::Point_t<float> KavrinBoss::getHomePoint()
{
    return KavrinCharacter::getHomePoint();
}

void KavrinBoss::getHomePosition(float& x, float& y)
{
    KavrinCharacter::getHomePosition(x, y);
}

int KavrinBoss::getCarriedItemCount()
{
    return KavrinCharacter::getCarriedItemCount();
}

int KavrinBoss::getMaxCarriedItems()
{
    return KavrinCharacter::getMaxCarriedItems();
}

int KavrinBoss::getFreeHandCount()
{
    return KavrinCharacter::getFreeHandCount();
}

void KavrinBoss::pickUpItems()
{
    KavrinCharacter::pickUpItems();
}

void KavrinBoss::showStandLook()
{
    KavrinCharacter::showStandLook();
}

bool KavrinBoss::skipsItemUse()
{
    return KavrinCharacter::skipsItemUse();
}

bool KavrinBoss::staysAfterArrival()
{
    return KavrinCharacter::staysAfterArrival();
}

void KavrinBoss::refreshItemCheckmarks()
{
    KavrinCharacter::refreshItemCheckmarks();
}

bool KavrinBoss::isCarrying(ClickObject* item)
{
    return KavrinCharacter::isCarrying(item);
}

void KavrinBoss::placeAtTent()
{
}

bool KavrinBoss::deliversAllItems()
{
    return false;
}

bool KavrinBoss::isAtStation(int /*station*/)
{
    return false;
}

int KavrinBoss::getBossValue()
{
    return 0;
}

void KavrinBoss::getHandPoint(QZ2::Point_t<float>& /*point*/, int /*hand*/, int /*look*/, bool /*mirrored*/, float& /*scale*/)
{
}

int KavrinBoss::getMode()
{
    return 0;
}

void KavrinBoss::setMode(int /*mode*/)
{
}

void KavrinBoss::clearPopupPlaces()
{
}

void KavrinBoss::placeAtHome()
{
}

void KavrinBoss::loadBossLook(const std::string& /*imageName*/, int /*homeX*/, int /*homeY*/, int /*speed*/)
{
}

void KavrinBoss::getStationPoint(int /*station*/, float& /*x*/, float& /*y*/)
{
}

void KavrinBoss::addCarriedItem(ClickObject* /*item*/)
{
}

void KavrinBoss::removeCarriedItem(ClickObject* /*item*/)
{
}

void KavrinBoss::dropAllItems()
{
}

bool KavrinBoss::isCarryingOrQueued(ClickObject* /*item*/)
{
    return false;
}

void KavrinBoss::placeCarriedItemSprites(int /*look*/, bool /*mirrored*/)
{
}

bool KavrinBoss::deliver(ClickObject* /*target*/)
{
    return false;
}

void KavrinBoss::onWinLoseCycleEnd()
{
}

void ModifierBossWin::update(int /*elapsedMs*/)
{
    finish();
}

