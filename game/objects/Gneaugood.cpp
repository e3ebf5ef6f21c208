#include "game/objects/Gneaugood.h"

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/scene/Sprite.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinWorker.h"

namespace {
const QZ2::CreatorRegistration kCreator("Gneaugood", &QZ2::createFromNode<Gneaugood>);
} // namespace

Gneaugood::Gneaugood() : KavrinCharacter(0.0f, 0.0f) {}

Gneaugood::Gneaugood(const QZ2::PropertyNode* node) : KavrinCharacter(node) {}

Gneaugood::~Gneaugood() = default;

ModifierSnicker::ModifierSnicker() { options = Blocking; }

void Gneaugood::update(int32_t elapsedMs)
{
    KavrinCharacter::update(elapsedMs);
}

bool Gneaugood::glowsOnHover()
{
    return KavrinCharacter::glowsOnHover();
}

bool Gneaugood::isStunnable()
{
    return KavrinCharacter::isStunnable();
}

void Gneaugood::stun()
{
    KavrinCharacter::stun();
}

void Gneaugood::getDirection(int& dx, int& dy)
{
    KavrinCharacter::getDirection(dx, dy);
}

void Gneaugood::createShadow(float x, float y)
{
    KavrinCharacter::createShadow(x, y);
}

bool Gneaugood::keepsDrawOrderWhenStill()
{
    return KavrinCharacter::keepsDrawOrderWhenStill();
}

void Gneaugood::setLook(int look)
{
    KavrinCharacter::setLook(look);
}

void Gneaugood::stopActions()
{
    KavrinCharacter::stopActions();
}

void Gneaugood::hypnotizeOne()
{
}

void Gneaugood::resetToDefault()
{
}

void Gneaugood::startDay(bool /*stayAway*/)
{
}

void Gneaugood::setBonkCount(int /*n*/)
{
}

void Gneaugood::runState()
{
}

void Gneaugood::advanceState()
{
}

void Gneaugood::returnToTent()
{
}

bool Gneaugood::isAtTent()
{
    return false;
}

void Gneaugood::waitThenAdvance(int /*ms*/)
{
}

void Gneaugood::snickerThenAdvance(int /*ms*/)
{
}

bool Gneaugood::mayDoMoreDeeds()
{
    return false;
}

bool Gneaugood::chooseDeed()
{
    return false;
}

void Gneaugood::runPoofStep()
{
}

void Gneaugood::leave(bool /*stunned*/)
{
}

void Gneaugood::stealItem()
{
}

void Gneaugood::stealArtifact()
{
}

void Gneaugood::takeItem()
{
}

bool Gneaugood::takeArtifact()
{
    return false;
}

bool Gneaugood::checkHypnosisTarget()
{
    return false;
}

void Gneaugood::hypnotizeAll()
{
}

void Gneaugood::startHypnosis(int /*place*/, KavrinWorker* /*worker*/)
{
}

void Gneaugood::startSnickerHead()
{
}

void Gneaugood::releaseSpirals()
{
}

void Gneaugood::setTargetHole(KavrinHole* /*hole*/)
{
}

void ModifierSnicker::update(int /*elapsedMs*/)
{
}

void ModifierSnicker::finish()
{
    QZ2::Modifier::finish();
}

void ModifierSnicker::startSnicker()
{
}

