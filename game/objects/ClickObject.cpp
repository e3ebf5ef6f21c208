/*
 * Turns mouse messages into hover looks, taken presses and click-handler calls, draws the glow and
 * runs a self-repeating idle animation, with neutral defaults for the many virtual queries that
 * site objects override. Input methods fetch the level through site::inputLevel() and give up
 * without it. The glow is not stored: render asks wantsGlow anew, which combines the marked flag,
 * the pointer position and the level's state. The idle animation is a chain of modifiers under
 * idleModifier, whose last step starts the next pass, so ending that container is what stops the
 * cycle.
 */
#include "game/objects/ClickObject.h"

#include <algorithm>
#include <cfloat>
#include <utility>

#include "framework/core/ObjectFactory.h"
#include "framework/core/PolygonF.h"
#include "framework/core/PropertyNode.h"
#include "framework/render/Graphics.h"
#include "framework/render/Image.h"
#include "framework/render/Renderer.h"
#include "framework/resources/Mask.h"
#include "framework/scene/Modifier.h"
#include "framework/scenes/Scene.h"
#include "game/common/SceneKavrin.h"
#include "framework/scene/InputHandler.h"
#include "framework/scene/ModifierDelay.h"
#include "framework/scene/ModifierFrame.h"
#include "framework/scene/ModifierFunction.h"
#include "framework/scenes/SceneManager.h"
#include "game/common/KavrinGlobals.h"
#include "game/objects/KVClickHandler.h"
#include "game/objects/KVPathFinder.h"
#include "game/objects/KavrinCharacter.h"
#include "game/objects/LevelSite.h"
#include "game/objects/SiteSupport.h"

namespace {

// Runs during static initialisation, so scene data naming "ClickObject" can be built through the
// node constructor.
const QZ2::CreatorRegistration registration("ClickObject", &QZ2::createFromNode<ClickObject>);

} // namespace

ClickObject::ClickObject(const QZ2::PropertyNode* node) : Sprite(node), iHitMask(node)
{
    // Must follow the base constructors: it overwrites the threshold that iHitMask may have read
    // from the node.
    initInputParts();
}

// Sprite gets a null image first, so that the real one passes through setImage below once the
// input fields have their values.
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

// The idle callbacks hold this object as a raw pointer, so their container has to end with it.
ClickObject::~ClickObject() { endIdleModifier(); }

void* ClickObject::queryInterface(const QZ2::TypeRecord* record)
{
    // With several bases, each interface part sits at its own address. The cast must therefore
    // happen before the result becomes a void pointer; returning plain this would hand the caller
    // the wrong part.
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
    // Done even when the image is unchanged, so setting the same image again still drops the mask
    // of a glowing object.
    if (glowsOnHover())
        releaseMask();
}

void ClickObject::render(QZ2::Graphics& graphics)
{
    // Asked once, so the rim before the figure and the tint after it agree within one frame.
    const bool glow = wantsGlow();
    const uint32_t formerColor = colour;
    const int32_t formerBlend = blendMode;
    if (glow && glowsWithRim()) {
        // The outline drawn round him twice before the figure: ink, then a light rim
        // inside it, so the rim reads on pale ground and dark alike.
        const float ownerX = getOwnerX(), ownerY = getOwnerY();
        setBlendMode(QZ2::Renderer::kBlendSilhouette);
        // Each colour is drawn at the eight neighbouring offsets, 16 draws in all. With a rim
        // width of 2 the ink reaches 3 and the light 2, which leaves one unit of ink showing
        // outside. The ink has to come first or it would cover the light.
        for (const auto& [reach, rimColor] : {std::pair{kRimWidth + 1.0f, kRimInk}, std::pair{kRimWidth, kRimLight}}) {
            setColor(rimColor);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (dx != 0 || dy != 0)
                        graphics.drawImageOf(*this, ownerX + reach * float(dx), ownerY + reach * float(dy));
        }
        setColor(formerColor);
        setBlendMode(formerBlend);
    }
    Sprite::render(graphics);
    if (!glow)
        return;
    // The tint pass also follows for figures with a rim. Colour and blend mode are put back
    // afterwards, since the next frame saves whatever it finds as the normal look.
    setColor(kGlowColor);
    setBlendMode(kGlowBlendMode);
    Sprite::render(graphics);
    setColor(formerColor);
    setBlendMode(formerBlend);
}

bool ClickObject::wantsGlow()
{
    // The mark replaces only the pointer test; an object whose glowsOnHover is false stays dark
    // even when marked.
    if (!glowsOnHover() || !(marked || isUnderMouse()))
        return false;
    if (currentSceneName.rfind("LEVEL", 0) != 0 || !QZ2::SceneManager::instance)
        return false;
    LevelSite* level = levelOf(QZ2::SceneManager::instance->getScene(currentSceneName));
    // A marked object skips the tutorial's gate, while a merely hovered one glows only if the gate
    // lets its click through.
    return level && !level->paused && level->state == LevelSite::StatePlaying &&
           (marked || level->tutorialAllowsTarget(this));
}

bool ClickObject::isUnderMouse()
{
    // FLT_MAX in mouseX counts as no mouse position. The sprite test takes scene coordinates,
    // whereas shape and mask need the point converted to local ones.
    const QZ2::InputHandler* input = QZ2::InputHandler::instance;
    if (!input || !shape || input->mouseX == FLT_MAX || !hitTest(input->mouseX, input->mouseY))
        return false;
    const QZ2::Point_t<float> p = globalToLocal(input->mouseX, input->mouseY);
    return shape->contains(QZ2::PointF(p.x, p.y)) && hitTestMask(QZ2::PointF(p.x, p.y));
}

bool ClickObject::onMouseMove(QZ2::MouseMessageData* data)
{
    LevelSite* level = site::inputLevel();
    if (!data || !level)
        return false;
    // The held worker follows the mouse whichever object the move reaches.
    if (!level->paused) {
        // Centred across, and set half a height below the pointer: a 40 by 80 worker with the
        // mouse at (200, 100) is put at (180, 140). This comes before the hover checks because
        // those can return early.
        if (KavrinCharacter* held = level->heldCharacter())
            held->setPosition(data->x - held->getWidth() * 0.5f, data->y + held->getHeight() * 0.5f);
    }
    if (!isHoverable())
        return false;
    // Hovering works from StatePlaying up to, but not including, StateDayEndDialog, so the order
    // of the level's state values matters here.
    if (level->state < LevelSite::StatePlaying || level->state >= LevelSite::StateDayEndDialog)
        return false;
    if (!hitTest(data->x, data->y)) {
        setHighlighted(false);
        return false;
    }
    level->setHoverCursor(true);
    setHighlighted(true);
    // Clears the highlight of the other items, which may not have seen the pointer leave them.
    if (isItem())
        level->unhighlightSiblingItems(this);
    return true;
}

bool ClickObject::onMouseDown(QZ2::MouseMessageData* data)
{
    LevelSite* level = site::inputLevel();
    if (!data || !level || level->paused || !hitTest(data->x, data->y))
        return false;
    const QZ2::Point_t<float> p = globalToLocal(data->x, data->y);
    // A press on a pixel the mask rejects is not taken, even inside the sprite's bounds.
    return hitTestMask(QZ2::PointF(p.x, p.y));
}

bool ClickObject::onMouseUp(QZ2::MouseMessageData* data)
{
    LevelSite* level = site::inputLevel();
    if (!data || !level || level->paused || !hitTest(data->x, data->y))
        return false;
    KVClickHandler* handler = level->clickHandler;
    if (!handler)
        return false;
    KavrinCharacter* thief = level->gneaugoodCharacter();
    // This character gets the click first when he stands under the pointer, whichever object
    // received the release. The comparison with this keeps him from being handled twice when he is
    // the receiver.
    if (thief && thief != this && thief->hitTest(data->x, data->y)) {
        const bool used = handler->handleClick(thief);
        if (!isItem())
            return used;
        // An item under him is clicked as well.
    }
    const bool taken = handler->handleClick(this);
    // An item answers every click with its own sound, a refusal included: the release
    // is taken, so the camp beneath does not refuse a good order as well.
    return taken || isItem();
}

QZ2::ImageFrame* ClickObject::getMaskFrame() { return image ? image->getFirstFrame() : nullptr; }

void ClickObject::setState(int newState) { state = newState; }
// From here on the defaults mean "not concerned": false, null, 0 or no action. A subclass
// overrides just what applies to it, and callers need no class checks.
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

bool ClickObject::glowsWithRim() { return false; }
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
// Unlike getOwner, the default is the object itself, so an ordinary object is its own order
// target.
ClickObject* ClickObject::getOrderTarget() { return this; }

void ClickObject::getDirection(int& dx, int& dy)
{
    dx = 0;
    dy = 0;
}

QZ2::Point_t<float> ClickObject::getPoint() { return {getX(), getY()}; }
QZ2::Point_t<float> ClickObject::getStandPoint(int) { return {getX(), getY()}; }
void ClickObject::setIdleLook(bool) {}
int ClickObject::getIdleFrameTime() { return site::constant("IDLE_FRAMESPEED"); }
int ClickObject::getIdleFrameDirection() { return 2; }
bool ClickObject::usesBlinkAnimation() { return false; }

void ClickObject::getIdleDelayRange(int& min, int& max)
{
    // The blink query picks both ends of the range, so minimum and maximum come from the same pair
    // of constants.
    const bool blink = usesBlinkAnimation();
    min = site::constant(blink ? "TIME_BLINK_ANIMATION_MIN" : "TIME_IDLE_ANIMATION_MIN");
    max = site::constant(blink ? "TIME_BLINK_ANIMATION_MAX" : "TIME_IDLE_ANIMATION_MAX");
}

void ClickObject::playWinLoseAnimation(QZ2::ModifierContainer*, bool) {}
void ClickObject::endWinLoseAnimation() {}

namespace {

void showIdleLook(void* object, void*)
{
    // The void pointer must have been made from a ClickObject pointer, as startIdleAnimation does;
    // one made from another base would be misread here.
    auto* self = static_cast<ClickObject*>(object);
    self->setIdleLook(true);
    self->setFrame(0);
}

void endIdlePass(void* object, void*)
{
    auto* self = static_cast<ClickObject*>(object);
    self->setIdleLook(false);
    self->setFrame(0);
    // Restarting replaces the container this callback belongs to, so the normal look and frame 0
    // are restored first.
    self->startIdleAnimation();
}

// A modifier acting on `client`: it is cancelled when the client goes.
QZ2::Modifier* hangUnder(QZ2::Modifier* parent, QZ2::Modifier* modifier, QZ2::GameNode* client)
{
    // Returns the modifier it attached, so the next step can be hung under it.
    modifier->setClient(client);
    QZ2::Modifier::addChild(modifier, parent);
    return modifier;
}

} // namespace

void ClickObject::startIdleAnimation()
{
    QZ2::ModifierContainer* container = resetIdleModifier();
    if (!container)
        return;
    // The chain is wait, then idle look and frame loop, then endIdlePass. The last hangs under the
    // frames rather than the delay, so the normal look returns only after the loops have played.
    QZ2::Modifier* delay = hangUnder(container, new QZ2::ModifierDelay(drawIdleWait()), this);
    hangUnder(delay, new QZ2::ModifierFunction(this, &showIdleLook), this);
    int loops = usesBlinkAnimation() ? site::constant("IDLE_IMPATIENT_NUM_LOOPS_MAX") : 1;
    if (loops > 1)
        loops = site::randomInt(1, loops + 1);
    // Fewer than one loop would play for ever.
    loops = std::max(loops, 1);
    const int direction = getIdleFrameDirection();
    // Switch mode gets twice the count: 3 loops become 6. This follows the clamp, so even the
    // smallest count gives 2.
    if (direction == QZ2::ModifierFrame::Switch)
        loops *= 2;
    QZ2::Modifier* frames =
        hangUnder(delay, new QZ2::ModifierFrame(loops, std::max(getIdleFrameTime(), 1), direction), this);
    hangUnder(frames, new QZ2::ModifierFunction(this, &endIdlePass), this);
}

int ClickObject::drawIdleWait()
{
    int min = 0;
    int max = 0;
    getIdleDelayRange(min, max);
    // At least 1 ms after the frame it starts in: a pass that starts as the last one
    // ends is reached again by the same tick, and a short one would restart within
    // that tick for ever.
    return std::max(site::randomInt(min, max), 1) + QZ2::walkElapsedMs();
}

QZ2::ModifierContainer* ClickObject::resetIdleModifier()
{
    // The old container must be ended before the pointer is overwritten, or two idle chains would
    // drive the same sprite.
    endIdleModifier();
    QZ2::ModifierContainer* container = newSceneContainer();
    idleModifier = container;
    return container;
}

void ClickObject::endIdleModifier()
{
    // Marks the container removed and drops the reference; calling it again with nothing running
    // does nothing.
    if (idleModifier)
        idleModifier->setRemoved(true);
    idleModifier = nullptr;
}

LevelSite* ClickObject::unpausedLevel()
{
    LevelSite* level = site::inputLevel();
    return level && !level->paused ? level : nullptr;
}

// A null result passes through resetIdleModifier, and startIdleAnimation then starts nothing.
QZ2::ModifierContainer* ClickObject::newSceneContainer() { return site::newLevelContainer(); }
