#include "game/objects/KavrinPicker.h"

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "game/objects/KavrinHole.h"

namespace {
const QZ2::CreatorRegistration kCreator("KavrinPicker", &QZ2::createFromNode<KavrinPicker>);
} // namespace

KavrinPicker::KavrinPicker(const QZ2::PropertyNode* node) : KavrinWorker(node) {}

KavrinPicker::KavrinPicker() : KavrinWorker(0.0f, 0.0f) {}

KavrinPicker::~KavrinPicker() = default;

bool KavrinPicker::isReady()
{
    return KavrinWorker::isReady();
}

bool KavrinPicker::isHoverable()
{
    return KavrinWorker::isHoverable();
}

bool KavrinPicker::needsSurveyor()
{
    return KavrinWorker::needsSurveyor();
}

bool KavrinPicker::isAtHome()
{
    return KavrinWorker::isAtHome();
}

int KavrinPicker::getUpgradeBonus()
{
    return KavrinWorker::getUpgradeBonus();
}

void KavrinPicker::stopActions()
{
    KavrinWorker::stopActions();
}

int KavrinPicker::getGender()
{
    return KavrinWorker::getGender();
}

void KavrinPicker::setGender(int value)
{
    KavrinWorker::setGender(value);
}

void KavrinPicker::getStartPoint(float& x, float& y)
{
    KavrinWorker::getStartPoint(x, y);
}

void KavrinPicker::setStartPoint(float x, float y)
{
    KavrinWorker::setStartPoint(x, y);
}

void KavrinPicker::setupAt(int x, int y, LevelSite* scene)
{
    KavrinWorker::setupAt(x, y, scene);
}

void KavrinPicker::scheduleNeed(int needGender, LevelSite* scene)
{
    KavrinWorker::scheduleNeed(needGender, scene);
}

int KavrinPicker::getDizzyDelay()
{
    return KavrinWorker::getDizzyDelay();
}

void KavrinPicker::setLook(int look)
{
    KavrinWorker::setLook(look);
}

int KavrinPicker::getIdleFrameTime()
{
    return KavrinWorker::getIdleFrameTime();
}

bool KavrinPicker::canWorkAt(KavrinHole* target)
{
    return KavrinWorker::canWorkAt(target);
}

bool KavrinPicker::hasWorkAtHole()
{
    return KavrinWorker::hasWorkAtHole();
}

void KavrinPicker::getShadowName(std::string& out)
{
    KavrinWorker::getShadowName(out);
}

int KavrinPicker::getWaitLineY()
{
    return KavrinWorker::getWaitLineY();
}

char KavrinPicker::getKindLetter()
{
    return KavrinWorker::getKindLetter();
}

void KavrinPicker::onWorkOffered(bool diggerWork, bool pickerWork)
{
    KavrinWorker::onWorkOffered(diggerWork, pickerWork);
}

void KavrinPicker::work(bool start)
{
    KavrinWorker::work(start);
}

int KavrinPicker::effectivePickFrameTime() const
{
    return 0;
}

void KavrinPicker::onPickHit()
{
}

void KavrinPicker::onStrokeEnd()
{
}

