#include "game/objects/KavrinWorker.h"

#include "framework/core/ObjectFactory.h"
#include "game/objects/KVPathFinder.h"
#include "framework/core/PropertyNode.h"
#include "framework/scene/Sprite.h"
#include "game/objects/KavrinHole.h"

namespace {
const QZ2::CreatorRegistration kCreator("KavrinWorker", &QZ2::createFromNode<KavrinWorker>);
} // namespace

KavrinWorker::KavrinWorker(const QZ2::PropertyNode* node) : KavrinCharacter(node) {}

KavrinWorker::KavrinWorker(float x, float y) : KavrinCharacter(x, y) {}

KavrinWorker::~KavrinWorker() = default;

void KavrinWorker::update(int32_t elapsedMs)
{
    KavrinCharacter::update(elapsedMs);
}

bool KavrinWorker::glowsOnHover()
{
    return KavrinCharacter::glowsOnHover();
}

void KavrinWorker::goTo(QZ2::SmartPtr<KVNode> path, ClickObject* target)
{
    KavrinCharacter::goTo(path, target);
}

void KavrinWorker::getDirection(int& dx, int& dy)
{
    KavrinCharacter::getDirection(dx, dy);
}

void KavrinWorker::setIdleLook(bool on)
{
    KavrinCharacter::setIdleLook(on);
}

bool KavrinWorker::usesBlinkAnimation()
{
    return KavrinCharacter::usesBlinkAnimation();
}

void KavrinWorker::getIdleDelayRange(int& min, int& max)
{
    KavrinCharacter::getIdleDelayRange(min, max);
}

bool KavrinWorker::onArrival()
{
    return KavrinCharacter::onArrival();
}

void KavrinWorker::setActivity(int newActivity)
{
    KavrinCharacter::setActivity(newActivity);
}

bool KavrinWorker::onMouseDown(QZ2::MouseMessageData* message)
{
    return KavrinCharacter::onMouseDown(message);
}

bool KavrinWorker::onMouseUp(QZ2::MouseMessageData* message)
{
    return KavrinCharacter::onMouseUp(message);
}

void KavrinWorker::setupAt(int /*x*/, int /*y*/, LevelSite* /*scene*/)
{
}

void KavrinWorker::scheduleNeed(int /*gender*/, LevelSite* /*scene*/)
{
}

bool KavrinWorker::isInHoldArea()
{
    return false;
}

bool KavrinWorker::isInWaitArea()
{
    return false;
}

int KavrinWorker::getWaitLineY()
{
    return 0;
}

char KavrinWorker::getKindLetter()
{
    return 0;
}

bool KavrinWorker::canWorkAt(KavrinHole* /*hole*/)
{
    return false;
}

void KavrinWorker::updateShovel()
{
}

bool KavrinWorker::isColourPartner()
{
    return false;
}

int KavrinWorker::getGender()
{
    return 0;
}

void KavrinWorker::setGender(int /*value*/)
{
}

int KavrinWorker::getDizzyDelay()
{
    return 0;
}

void KavrinWorker::work(bool /*start*/)
{
}

bool KavrinWorker::hasWorkAtHole()
{
    return false;
}

bool KavrinWorker::isWorking()
{
    return false;
}

void KavrinWorker::startWorkBreak()
{
}

QZ2::Modifier* KavrinWorker::playLoopedLook(int /*look*/)
{
    return nullptr;
}

void KavrinWorker::hypnotize()
{
}

bool KavrinWorker::celebrate(QZ2::Modifier* /*parent*/)
{
    return false;
}

void KavrinWorker::onCelebrated()
{
}

void KavrinWorker::consumeDelivery()
{
}

void KavrinWorker::recover()
{
}

void KavrinWorker::showActivity(bool /*on*/)
{
}

bool KavrinWorker::hasActivityAnimation()
{
    return false;
}

void KavrinWorker::showHypnoSpiral(bool /*on*/)
{
}

void KavrinWorker::leaveWaitSlot()
{
}

void KavrinWorker::getStartPoint(float& /*x*/, float& /*y*/)
{
}

void KavrinWorker::setStartPoint(float /*x*/, float /*y*/)
{
}

void KavrinWorker::onWorkOffered(bool /*diggerWork*/, bool /*pickerWork*/)
{
}

void KavrinWorker::postponeNeed()
{
}

bool KavrinWorker::isImpatient()
{
    return false;
}

void KavrinWorker::returnToWaitArea()
{
}

void KavrinWorker::markWaitStart()
{
}

bool KavrinWorker::wantsItem(ClickObject* /*item*/)
{
    return false;
}

void KavrinWorker::hurryPartnerNeed()
{
}

void KavrinWorker::refreshDizzy()
{
}

bool KavrinWorker::isNeedClockRunning()
{
    return false;
}

void KavrinWorker::onDeliveryConsumed()
{
}

void KavrinWorker::onWorkBreakOver()
{
}

void KavrinWorker::sortIntoDrawOrder()
{
}

QZ2::Modifier* KavrinWorker::newActivityContainer()
{
    return nullptr;
}

void KavrinWorker::endActivityAnimation()
{
}

void KavrinWorker::restartSpiralAnimation(bool /*on*/)
{
}

void KavrinWorker::initLook(const std::string& /*imageName*/, int /*x*/, int /*y*/, int /*speed*/)
{
}

