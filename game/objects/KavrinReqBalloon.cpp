#include "game/objects/KavrinReqBalloon.h"

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "game/objects/KavrinHole.h"

namespace {
const QZ2::CreatorRegistration kCreator("KavrinReqBalloon", &QZ2::createFromNode<KavrinReqBalloon>);
} // namespace

KavrinReqBalloon::KavrinReqBalloon(const QZ2::PropertyNode* node) : ClickObject(node) {}

KavrinReqBalloon::KavrinReqBalloon(float x, float y, QZ2::Image* image) : ClickObject(x, y, image) {}

KavrinReqBalloon::~KavrinReqBalloon() = default;

bool KavrinReqBalloon::isRequestBalloon() { return true; }

ClickObject* KavrinReqBalloon::getOwner() { return hole; }

bool KavrinReqBalloon::isHoverable()
{
    return ClickObject::isHoverable();
}

bool KavrinReqBalloon::glowsOnHover()
{
    return ClickObject::glowsOnHover();
}

void KavrinReqBalloon::setHole(KavrinHole* owner) { hole = owner; }

bool KavrinReqBalloon::showRequests(int /*r1*/, int /*r2*/)
{
    return false;
}

void KavrinReqBalloon::setVisibleWithIcons(bool shown)
{
    setVisible(shown);
    for (int i = 0; i < 2; ++i) {
        if (icons[i])
            icons[i]->setVisible(shown && iconShown[i]);
    }
}

