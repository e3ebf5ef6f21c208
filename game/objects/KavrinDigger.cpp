#include "game/objects/KavrinDigger.h"

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/scene/Sprite.h"
#include "game/objects/KavrinHole.h"

namespace {
const QZ2::CreatorRegistration kCreator("KavrinDigger", &QZ2::createFromNode<KavrinDigger>);
} // namespace

KavrinDigger::KavrinDigger(const QZ2::PropertyNode* node) : KavrinWorker(node) {}

KavrinDigger::KavrinDigger(int diggerGender) : KavrinWorker(0.0f, 0.0f), gender(diggerGender) {}

KavrinDigger::~KavrinDigger() = default;

bool KavrinDigger::isReady()
{
    return KavrinWorker::isReady();
}

bool KavrinDigger::isHoverable()
{
    return KavrinWorker::isHoverable();
}

bool KavrinDigger::needsSurveyor()
{
    return KavrinWorker::needsSurveyor();
}

bool KavrinDigger::isAtHome()
{
    return KavrinWorker::isAtHome();
}

int KavrinDigger::getUpgradeBonus()
{
    return KavrinWorker::getUpgradeBonus();
}

void KavrinDigger::stopActions()
{
    KavrinWorker::stopActions();
}

int KavrinDigger::getGender()
{
    return KavrinWorker::getGender();
}

void KavrinDigger::setGender(int value)
{
    KavrinWorker::setGender(value);
}

void KavrinDigger::getStartPoint(float& x, float& y)
{
    KavrinWorker::getStartPoint(x, y);
}

void KavrinDigger::setStartPoint(float x, float y)
{
    KavrinWorker::setStartPoint(x, y);
}

void KavrinDigger::setupAt(int x, int y, LevelSite* scene)
{
    KavrinWorker::setupAt(x, y, scene);
}

void KavrinDigger::scheduleNeed(int needGender, LevelSite* scene)
{
    KavrinWorker::scheduleNeed(needGender, scene);
}

int KavrinDigger::getDizzyDelay()
{
    return KavrinWorker::getDizzyDelay();
}

void KavrinDigger::setLook(int look)
{
    KavrinWorker::setLook(look);
}

int KavrinDigger::getIdleFrameTime()
{
    return KavrinWorker::getIdleFrameTime();
}

bool KavrinDigger::canWorkAt(KavrinHole* target)
{
    return KavrinWorker::canWorkAt(target);
}

bool KavrinDigger::hasWorkAtHole()
{
    return KavrinWorker::hasWorkAtHole();
}

bool KavrinDigger::isColourPartner()
{
    return KavrinWorker::isColourPartner();
}

void KavrinDigger::getShadowName(std::string& out)
{
    KavrinWorker::getShadowName(out);
}

int KavrinDigger::getWaitLineY()
{
    return KavrinWorker::getWaitLineY();
}

void KavrinDigger::updateShovel()
{
    KavrinWorker::updateShovel();
}

void KavrinDigger::onWorkOffered(bool diggerWork, bool pickerWork)
{
    KavrinWorker::onWorkOffered(diggerWork, pickerWork);
}

void KavrinDigger::work(bool start)
{
    KavrinWorker::work(start);
}

bool KavrinDigger::celebrate(QZ2::Modifier* parent)
{
    return KavrinWorker::celebrate(parent);
}

void KavrinDigger::onCelebrated()
{
    KavrinWorker::onCelebrated();
}

void KavrinDigger::setupDigger(int /*x*/, int /*y*/, LevelSite* /*scene*/, int /*colourNumber*/)
{
}

int KavrinDigger::effectiveDigFrameTime() const
{
    return 0;
}

void KavrinDigger::onDigHit()
{
}

void KavrinDigger::onStrokeEnd()
{
}

