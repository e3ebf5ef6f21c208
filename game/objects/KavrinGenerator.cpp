#include "game/objects/KavrinGenerator.h"

#include "framework/core/ObjectFactory.h"
#include "framework/core/PolygonF.h"
#include "framework/core/PropertyNode.h"
#include "game/objects/KavrinItem.h"

namespace {
const QZ2::CreatorRegistration kCreator("KavrinGenerator", &QZ2::createFromNode<KavrinGenerator>);
} // namespace

KavrinGenerator::KavrinGenerator(const QZ2::PropertyNode* node) : ClickObject(node) {}

KavrinGenerator::~KavrinGenerator() = default;

int KavrinGenerator::getIdleFrameTime()
{
    return ClickObject::getIdleFrameTime();
}

void KavrinGenerator::setIdleLook(bool idle)
{
    ClickObject::setIdleLook(idle);
}

void KavrinGenerator::playWinLoseAnimation(QZ2::ModifierContainer* container, bool won)
{
    ClickObject::playWinLoseAnimation(container, won);
}

void KavrinGenerator::endWinLoseAnimation()
{
    ClickObject::endWinLoseAnimation();
}

void KavrinGenerator::makeItem(KavrinItem* /*item*/)
{
}

bool KavrinGenerator::canMake(const KavrinItem* /*item*/) const
{
    return false;
}

void KavrinGenerator::setAnimation(int /*index*/)
{
}

int KavrinGenerator::generateLoops() const
{
    return 0;
}

int KavrinGenerator::generateFrameTime() const
{
    return 0;
}

bool KavrinGenerator::isCook() const
{
    return false;
}

void KavrinGenerator::onItemMade()
{
}

void KavrinGenerator::buildFlightPath()
{
}

void KavrinGenerator::onFlightEnd()
{
}

void KavrinGenerator::onWinLoseCycleEnd()
{
}

void KavrinGenerator::stopProduction(State /*newState*/)
{
}

