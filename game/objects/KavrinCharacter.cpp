#include "game/objects/KavrinCharacter.h"

#include "framework/core/ObjectFactory.h"
#include "framework/core/PolygonF.h"
#include "game/objects/KVPathFinder.h"

namespace {

const QZ2::CreatorRegistration registration("KavrinCharacter", &QZ2::createFromNode<KavrinCharacter>);

} // namespace

KavrinCharacter::KavrinCharacter(float x, float y) : ClickObject(x, y, nullptr) { initCharacter(); }

KavrinCharacter::KavrinCharacter(const QZ2::PropertyNode* node) : ClickObject(node) { initCharacter(); }

void KavrinCharacter::initCharacter() { groundPoint = {getX(), getY() + getHeight()}; }

KavrinCharacter::~KavrinCharacter() = default;

void KavrinCharacter::setX(float value) { ClickObject::setX(value); }
void KavrinCharacter::setY(float value) { ClickObject::setY(value); }
void KavrinCharacter::setPosition(float px, float py) { ClickObject::setPosition(px, py); }
void KavrinCharacter::goTo(QZ2::SmartPtr<KVNode>, ClickObject*) {}
void KavrinCharacter::playWinLoseAnimation(QZ2::ModifierContainer*, bool) {}
void KavrinCharacter::endWinLoseAnimation() {}

void KavrinCharacter::createShadow(float, float) {}
void KavrinCharacter::getShadowName(std::string& out) { out.clear(); }
void KavrinCharacter::walkTo(int, int, int, int, int, int) {}
void KavrinCharacter::goToStation(int) {}
bool KavrinCharacter::keepsDrawOrderWhenStill() { return true; }
void KavrinCharacter::setLook(int) {}
bool KavrinCharacter::onArrival() { return true; }
bool KavrinCharacter::isBoss() { return false; }
bool KavrinCharacter::isAtHome() { return false; }
bool KavrinCharacter::isAtRestPlace() { return isAtHome(); }
int KavrinCharacter::getStation() { return isAtHome() ? 1 : 0; }
QZ2::Point_t<float> KavrinCharacter::getHomePoint() { return {-1.0f, -1.0f}; }
void KavrinCharacter::getHomePosition(float&, float&) {}
bool KavrinCharacter::canQueueHole(ClickObject*) { return false; }
int KavrinCharacter::getCarriedItemCount() { return 0; }
int KavrinCharacter::getMaxCarriedItems() { return 0; }
int KavrinCharacter::getFreeHandCount() { return 0; }
int KavrinCharacter::getUpgradeBonus() { return 0; }
void KavrinCharacter::pickUpItems() {}
void KavrinCharacter::showStandLook() { setLook(LookStand); }
void KavrinCharacter::stopActions() {}
int KavrinCharacter::getActivity() { return -1; }
void KavrinCharacter::setActivity(int) {}
bool KavrinCharacter::skipsItemUse() { return false; }
bool KavrinCharacter::staysAfterArrival() { return false; }
void KavrinCharacter::refreshItemCheckmarks() {}

void KavrinCharacter::placeRelative(float dx, float dy)
{
    setX(groundPoint.x + dx);
    setY(groundPoint.y + dy);
}

void KavrinCharacter::addTask(ClickObject*) {}
int KavrinCharacter::queuedItemCount() { return 0; }
void KavrinCharacter::setCurrentTarget(ClickObject* target) { currentTarget = target; }
void KavrinCharacter::updateDrawOrder() {}
float KavrinCharacter::sortY(QZ2::GameNode* node) { return node ? node->getY() : 0.0f; }
void KavrinCharacter::endWalkModifier() {}
int KavrinCharacter::currentWalkSpeed() { return walkSpeed; }
void KavrinCharacter::startWinLose(QZ2::ModifierContainer*, bool) {}
