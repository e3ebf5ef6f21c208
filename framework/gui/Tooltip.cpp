/*
 * Finds the sprite under the pointer on every update and times how long its text waits and stays
 * on screen. The constructor reads the delays and builds the renderer, start puts it into the game
 * tree, and onMouseMove stores the position that search and place work from. update drives the
 * rest: it searches the tree, restarts or runs the two countdowns, and shows or hides the
 * renderer.
 */
#include "framework/gui/Tooltip.h"

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyReads.h"
#include "framework/core/PropertyValue.h"
#include "framework/gui/Dialog.h"
#include "framework/gui/Label.h"
#include "framework/gui/Panel.h"
#include "framework/platform/Message.h"
#include "framework/platform/TaskManager.h"
#include "framework/render/Renderer.h"
#include "framework/scene/GameTree.h"
#include "framework/scene/Sprite.h"

namespace QZ2 {

namespace {

const CreatorRegistration registration("Tooltip", &createFromNode<Tooltip>);

// Below the pointer by this much; beside it by kBesideOffset when moved aside.
constexpr float kBelowOffset = 24.0f;
constexpr float kBesideOffset = 16.0f;
constexpr float kScreenMargin = 3.0f;

bool hasTooltipText(const Sprite* sprite) { return sprite->tooltip && !sprite->tooltip->empty(); }

Sprite* asSprite(GameNode* node) { return node && node->isKindOf(types::Sprite) ? static_cast<Sprite*>(node) : nullptr; }

} // namespace

Tooltip::Tooltip(const PropertyNode* node)
{
    if (!node)
        return;
    // Milliseconds the countdowns run: "6o" read as 6 would flash every tooltip.
    readWholeNumber(*node, "showdelay", 0, showDelay);
    readWholeNumber(*node, "removedelay", 0, removeDelay);
    AbstractProperty* entry = node->getProperty("renderer");
    if (!entry || !entry->isKindOf(types::PropertyNode))
        return;
    SmartPtr<BaseObject> built(ObjectFactory::get().createObject(entry));
    if (built && built->isKindOf(types::GameNode))
        setRenderer(static_cast<GameNode*>(built.get()));
}

Tooltip::~Tooltip()
{
    if (renderer)
        renderer->setObsolete(true);
    renderer = nullptr;
    root = nullptr;
}

void* Tooltip::queryInterface(const TypeRecord* record)
{
    // The cast matters: the listener is a second base at its own address, which a plain conversion
    // of this to void* would not give.
    if (record == iInputListener::staticTypeRecord())
        return static_cast<iInputListener*>(this);
    return nullptr;
}

void Tooltip::setRenderer(GameNode* node)
{
    // Setting the same node again must stop here, or the renderer still in use would be marked
    // obsolete.
    if (node == renderer.get())
        return;
    if (renderer)
        renderer->setObsolete(true);
    renderer = node;
    // Before start there is no root, so a renderer set by the constructor is only kept, and start
    // adds it.
    if (root && renderer) {
        renderer->setVisible(false);
        GameNode::addChild(renderer.get(), root.get());
    }
}

void Tooltip::start()
{
    root = GameTree::instance;
    if (root && renderer) {
        renderer->setVisible(false);
        GameNode::addChild(renderer.get(), root.get());
    }
}

bool Tooltip::onMouseMove(MouseMessageData* data)
{
    if (data) {
        mouseX = data->x;
        mouseY = data->y;
    }
    return false;
}

void Tooltip::destroyInstance()
{
    Tooltip* tip = instance;
    if (!tip)
        return;
    if (TaskManager* manager = TaskManager::instance) {
        tip->active = false;
        tip->stop();
        manager->removeTask(tip);
    }
    // The task manager has let go of the task by now, and the pointer is cleared before the
    // release so that nothing finds the instance while it is being destroyed.
    instance = nullptr;
    tip->release();
}

// Later nodes overwrite what earlier ones found, and a hidden or obsolete node cuts off its whole
// subtree. A dialog or panel clears the result before its children are visited, so a button behind
// a dialog loses its tooltip while one inside the dialog can still win.
void Tooltip::search(GameNode* node)
{
    if (node->obsolete || !node->visible)
        return;
    if (Sprite* sprite = asSprite(node)) {
        if (hasTooltipText(sprite)) {
            if (sprite->hitTest(mouseX, mouseY))
                found = sprite;
            else if (sprite->isKindOf(types::Dialog))
                found = nullptr;
        } else if (sprite->isKindOf(types::Panel) &&
                   (sprite->isKindOf(types::Dialog) || sprite->hitTest(mouseX, mouseY))) {
            found = nullptr;
        }
    }
    for (GameNode* child = node->firstChild; child; child = child->nextSibling)
        search(child);
}

void Tooltip::place()
{
    Sprite* box = asSprite(renderer.get());
    const float w = box ? box->getWidth() : 0.0f;
    const float h = box ? box->getHeight() : 0.0f;
    const float screenW = Renderer::instance ? float(Renderer::instance->width) : 0.0f;
    const float screenH = Renderer::instance ? float(Renderer::instance->height) : 0.0f;
    float x = mouseX;
    float y = mouseY + kBelowOffset;
    bool aside = false;
    // No room below: the box moves beside the pointer, and up if needed. On a screen 600 high with
    // a box of 20, a pointer at 570 gives y 570, and one at 590 gives 577.
    if (screenH < y + h + kScreenMargin) {
        y = mouseY;
        x = mouseX + kBesideOffset;
        aside = true;
        if (screenH < y + h + kScreenMargin)
            y = screenH - (h + kScreenMargin);
    }
    // A box beside the pointer flips to its left, since pushing it back from the screen edge could
    // put it over the pointer. A box below only slides left.
    if (screenW < x + w + kScreenMargin)
        x = aside ? mouseX - (w + kScreenMargin) - 2.0f : screenW - (w + kScreenMargin);
    renderer->setPosition(x, y);
}

void Tooltip::update(int elapsedMs)
{
    if (!renderer) {
        current = nullptr;
        return;
    }
    if (!root) {
        renderer->setVisible(false);
        current = nullptr;
        return;
    }
    found = nullptr;
    search(root.get());
    if (!found || !hasTooltipText(found)) {
        renderer->setVisible(false);
        // Forgetting the sprite makes the full delay run again when the pointer returns to it.
        current = nullptr;
        return;
    }
    if (found == current) {
        if (showCountdown > 0) {
            showCountdown -= elapsedMs;
            if (showCountdown < 1) {
                // The size must come from the new text before place reads it. As the countdown has
                // now run out, this happens once per sprite, and the box stays put while the
                // pointer moves within it.
                if (renderer->isKindOf(types::Label))
                    static_cast<Label*>(renderer.get())->updateLayout();
                place();
            }
        }
    } else {
        showCountdown = showDelay;
        removeCountdown = removeDelay;
        current = found;
        if (Sprite* box = asSprite(renderer.get()))
            box->setTooltip(found->tooltip->text);
    }
    // The second countdown runs only while the box is shown. Once it is used up, the box stays
    // hidden until the pointer leaves the sprite or finds another.
    const bool shown = showCountdown <= 0 && removeCountdown >= 1;
    renderer->setVisible(shown);
    if (shown)
        removeCountdown -= elapsedMs;
}

} // namespace QZ2
