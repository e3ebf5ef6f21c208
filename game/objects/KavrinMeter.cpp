#include "game/objects/KavrinMeter.h"

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "game/objects/KavrinHole.h"

namespace {
const QZ2::CreatorRegistration kCreator("KavrinMeter", &QZ2::createFromNode<KavrinMeter>);
} // namespace

KavrinMeter::KavrinMeter(const QZ2::PropertyNode* node) : ClickObject(node) {}

KavrinMeter::KavrinMeter(float x, float y, QZ2::Image* image) : ClickObject(x, y, image) {}

KavrinMeter::~KavrinMeter() = default;

void KavrinMeter::update(int32_t elapsedMs)
{
    ClickObject::update(elapsedMs);
}

bool KavrinMeter::isMeter() { return true; }

ClickObject* KavrinMeter::getOwner() { return hole; }

void KavrinMeter::setHole(KavrinHole* owner) { hole = owner; }

void KavrinMeter::rebuildStrip()
{
}

void KavrinMeter::pulseArrow(bool /*on*/)
{
}

void KavrinMeter::showSparkles(bool /*on*/)
{
}

bool KavrinMeter::tutorialHoldsBack()
{
    return false;
}

QZ2::Sprite* KavrinMeter::artifactMarker(int /*n*/)
{
    return nullptr;
}

void KavrinMeter::setMarkerKind(QZ2::Sprite* /*marker*/, char /*letter*/)
{
}

void KavrinMeter::createSparkles()
{
}

