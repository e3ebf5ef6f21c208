/*
 * Runs a fade through a solid colour as three phases. The manager's call to resume starts the fade
 * in, whose end sets Holding through setHolding; update then counts the label's times and polls
 * the loader, and startFadeOut swaps the scenes under full cover. The end of the second fade calls
 * finishCallback, which asks the manager for the incoming scene.
 */
#include "framework/scenes/SceneTransitionFadeBlack.h"

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/gui/Label.h"
#include "framework/platform/GameWindow.h"
#include "framework/scene/ModifierScale.h"
#include "host/Clock.h"

namespace QZ2 {

namespace {

const CreatorRegistration registration("FadeBlackTransition", &createFromNode<SceneTransitionFadeBlack>);

// While it waits for the loader the main thread gives the loader room.
constexpr uint32_t kLoaderWaitMs = 10;

void setHolding(void* transition, void*)
{
    static_cast<SceneTransitionFadeBlack*>(transition)->phase = SceneTransitionFadeBlack::Holding;
}

} // namespace

SceneTransitionFadeBlack::SceneTransitionFadeBlack(const PropertyNode* node) : SceneTransition(node)
{
    setColor(0);
    if (node) {
        if (const AbstractProperty* value = node->getProperty("color"))
            setColor(uint32_t(value->getInt()));
        if (const AbstractProperty* value = node->getProperty("time"))
            time = value->getInt();
        if (const AbstractProperty* value = node->getProperty("wait"))
            wait = value->getBool();
        if (const AbstractProperty* value = node->getProperty("showdelay"))
            showDelay = value->getInt();
        if (const AbstractProperty* value = node->getProperty("showtime"))
            showTime = value->getInt();
    }
    setAlpha(0);
    if (const GameWindow* window = GameWindow::instance)
        setSize(float(window->width), float(window->height));
    setSolidFill(true);
}

void SceneTransitionFadeBlack::resume()
{
    Scene::resume();
    // The mask drops the top byte, so 0xFF102030 is compared as 0x102030.
    if (outgoing && outgoing->showsOnlyColour(colour & 0xFFFFFFu)) {
        // The screen is that colour already: a fade to it would only hold it longer.
        setAlpha(255);
        phase = Holding;
    } else {
        addFade(this, time, 0, 255, &setHolding);
    }
    if (outgoing)
        outgoing->setVisible(true);
    Sprite* component = findComponent("LOADING_LABEL");
    if (!component || !component->isKindOf(types::Label))
        return;
    label = static_cast<Label*>(component);
    label->setAlpha(0);
    labelText = label->getText();
    GameNode::addChild(label, this);
}

void SceneTransitionFadeBlack::update(int32_t elapsedMs)
{
    if (phase == FadingIn && outgoing)
        outgoing->setVisible(true);
    if (phase != Holding)
        return;
    if (label) {
        // Below zero means the label has been started. From 3000 with 16 ms frames, the 188th
        // holding update reaches -8 and queues its fade in; showTime runs down only from the
        // update after that.
        if (showDelay < 0) {
            showTime -= elapsedMs;
            // With 16 ms frames a timer at 1190 wraps to 6 and shows no dots, while 950 / 300
            // gives three.
            dotTimer = (dotTimer + elapsedMs) % kDotCycle;
            label->setText(labelText + std::string(size_t(dotTimer / kDotTime), '.'));
        } else {
            showDelay -= elapsedMs;
            if (showDelay < 0) {
                GameNode::queueModifier(label, new ModifierAlpha(kLabelFadeIn, 0, 255));
                label->setText(labelText);
            }
        }
    }
    // Checked after the label's counting, so time spent loading also uses up showTime.
    if (wait && !isLoadingDone()) {
        kv::host::sleepMilliseconds(kLoaderWaitMs);
        return;
    }
    // A showDelay still above zero means loading beat the label, so the fade out starts at once.
    // Once the label has started, showTime must first fall below 1.
    if (!label || showDelay > 0 || showTime < 1)
        startFadeOut();
}

void SceneTransitionFadeBlack::startFadeOut()
{
    phase = FadingOut;
    swapScenes();
    addFade(this, time, 255, 0, &SceneTransition::finishCallback);
    if (outgoing)
        outgoing->setVisible(false);
    if (incoming)
        incoming->setVisible(true);
    // Starts from the label's present alpha, so a label that never appeared stays at 0 instead of
    // flashing up.
    if (label)
        GameNode::queueModifier(label, new ModifierAlpha(time, label->alpha, 0));
}

} // namespace QZ2
