#include "game/objects/ClickObject.h"

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/render/Image.h"
#include "framework/resources/Mask.h"
#include "framework/scene/Modifier.h"
#include "framework/scenes/Scene.h"
#include "game/common/SceneKavrin.h"
#include "game/objects/KVPathFinder.h"
#include "game/objects/LevelSite.h"

namespace {

const QZ2::CreatorRegistration registration("ClickObject", &QZ2::createFromNode<ClickObject>);

} // namespace

ClickObject::ClickObject(const QZ2::PropertyNode* node) : Sprite(node), iHitMask(node)
{
    initInputParts();
}

ClickObject::ClickObject(float x, float y, QZ2::Image* image) : Sprite(x, y, nullptr)
{
    initInputParts();
    // Only ClickObject's own setImage runs here: a subclass is not built yet.
    setImage(image);
}

void ClickObject::initInputParts()
{
    enabled = true;
    recurseChildren = true;
    exclusive = false;
    object = nullptr;
    function = nullptr;
    threshold = kMaskThreshold;
}

ClickObject::~ClickObject() = default;

void* ClickObject::queryInterface(const QZ2::TypeRecord* record)
{
    if (record == iInputListener::staticTypeRecord())
        return static_cast<iInputListener*>(this);
    if (record == iGuiMethod::staticTypeRecord())
        return static_cast<iGuiMethod*>(this);
    if (record == iHitMask::staticTypeRecord())
        return static_cast<iHitMask*>(this);
    return Sprite::queryInterface(record);
}

void ClickObject::setImage(QZ2::Image* newImage)
{
    if (newImage != image.get())
        Sprite::setImage(newImage);
    if (glowsOnHover())
        releaseMask();
}

void ClickObject::render(QZ2::Graphics& graphics) { Sprite::render(graphics); }
bool ClickObject::onMouseMove(QZ2::MouseMessageData*) { return false; }
bool ClickObject::onMouseDown(QZ2::MouseMessageData*) { return false; }
bool ClickObject::onMouseUp(QZ2::MouseMessageData*) { return false; }

QZ2::ImageFrame* ClickObject::getMaskFrame() { return image ? image->getFirstFrame() : nullptr; }

void ClickObject::setState(int newState) { state = newState; }
bool ClickObject::isItem() { return false; }
bool ClickObject::isRequestBalloon() { return false; }
bool ClickObject::isMeter() { return false; }
bool ClickObject::onPickUp() { return false; }
int ClickObject::getItemCategory() { return -1; }
int ClickObject::getInteraction(ClickObject*) { return 0; }
KavrinCharacter* ClickObject::getHolder() { return nullptr; }
ClickObject* ClickObject::getRelatedObject() { return nullptr; }
ClickObject* ClickObject::getOwner() { return nullptr; }
bool ClickObject::interactWith(ClickObject*) { return false; }
QZ2::Image* ClickObject::getIconImage() { return nullptr; }
bool ClickObject::isReady() { return false; }
void ClickObject::setHighlighted(bool) {}
bool ClickObject::isHoverable() { return false; }
bool ClickObject::glowsOnHover() { return false; }
bool ClickObject::isCarrying(ClickObject*) { return false; }
bool ClickObject::matchesItemKind(int, int) { return false; }
bool ClickObject::isBinItem() { return false; }
void ClickObject::discard() {}
bool ClickObject::needsSurveyor() { return false; }
void ClickObject::setShown(bool) {}
bool ClickObject::isShown() { return false; }
bool ClickObject::isStunnable() { return false; }
void ClickObject::stun() {}
void ClickObject::beginHandOver() {}
void ClickObject::endHandOver() {}
void ClickObject::goTo(QZ2::SmartPtr<KVNode>, ClickObject*) {}
ClickObject* ClickObject::getOrderTarget() { return this; }

void ClickObject::getDirection(int& dx, int& dy)
{
    dx = 0;
    dy = 0;
}

QZ2::Point_t<float> ClickObject::getPoint() { return {getX(), getY()}; }
QZ2::Point_t<float> ClickObject::getStandPoint(int) { return {getX(), getY()}; }
void ClickObject::startIdleAnimation() {}
void ClickObject::setIdleLook(bool) {}
int ClickObject::getIdleFrameTime() { return 0; }
int ClickObject::getIdleFrameDirection() { return 2; }
bool ClickObject::usesBlinkAnimation() { return false; }

void ClickObject::getIdleDelayRange(int& min, int& max)
{
    min = 0;
    max = 0;
}

void ClickObject::playWinLoseAnimation(QZ2::ModifierContainer*, bool) {}
void ClickObject::endWinLoseAnimation() {}

QZ2::ModifierContainer* ClickObject::resetIdleModifier() { return nullptr; }
void ClickObject::endIdleModifier() {}
bool ClickObject::isUnderMouse() { return false; }
LevelSite* ClickObject::unpausedLevel() { return nullptr; }
bool ClickObject::wantsGlow() { return false; }
QZ2::ModifierContainer* ClickObject::newSceneContainer() { return nullptr; }
