#include "game/objects/KavrinItem.h"

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/scene/Sprite.h"
#include "game/objects/KavrinBoss.h"

namespace {
const QZ2::CreatorRegistration kCreator("KavrinItem", &QZ2::createFromNode<KavrinItem>);
} // namespace

KavrinItem::KavrinItem(const QZ2::PropertyNode* node) : ClickObject(node) {}

KavrinItem::~KavrinItem() = default;

bool KavrinItem::isItem()
{
    return ClickObject::isItem();
}

bool KavrinItem::isHoverable()
{
    return ClickObject::isHoverable();
}

bool KavrinItem::glowsOnHover()
{
    return ClickObject::glowsOnHover();
}

bool KavrinItem::onPickUp()
{
    return ClickObject::onPickUp();
}

int KavrinItem::getItemCategory()
{
    return ClickObject::getItemCategory();
}

KavrinCharacter* KavrinItem::getHolder()
{
    return ClickObject::getHolder();
}

QZ2::Image* KavrinItem::getIconImage()
{
    return ClickObject::getIconImage();
}

bool KavrinItem::isReady()
{
    return ClickObject::isReady();
}

void KavrinItem::setHighlighted(bool on)
{
    ClickObject::setHighlighted(on);
}

bool KavrinItem::matchesItemKind(int request, int detail)
{
    return ClickObject::matchesItemKind(request, detail);
}

bool KavrinItem::isBinItem()
{
    return ClickObject::isBinItem();
}

void KavrinItem::discard()
{
    ClickObject::discard();
}

void KavrinItem::setShown(bool show)
{
    ClickObject::setShown(show);
}

bool KavrinItem::isShown()
{
    return ClickObject::isShown();
}

ClickObject* KavrinItem::getOrderTarget()
{
    return ClickObject::getOrderTarget();
}

ClickObject* KavrinItem::getLinkedObject()
{
    return nullptr;
}

void KavrinItem::setLinkedObject(ClickObject* /*object*/)
{
}

KavrinItem::Kind KavrinItem::kindFromName(const std::string& /*name*/)
{
    return None;
}

void KavrinItem::nameFromKind(int /*kind*/, std::string& /*out*/)
{
}

void KavrinItem::iconName(std::string& /*out*/) const
{
}

QZ2::Image* KavrinItem::iconImage() const
{
    return nullptr;
}

void KavrinItem::queueForHannah()
{
}

