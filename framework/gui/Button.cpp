/*
 * Turns mouse and key messages into a button's flags, frame, sounds and call-back. The handlers
 * change Hover and Pressed through setFlag, which runs updateState when the flags really change;
 * that picks the frame and the cursor request from them. A mouse click needs a press that set
 * Pressed and then a release on the button while it is enabled. Sound names and the resource
 * section they share lie in one map, filled from the node and read by playSound.
 */
#include "framework/gui/Button.h"

#include <algorithm>

#include "framework/core/ObjectFactory.h"
#include "framework/core/PolygonF.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/StringUtils.h"
#include "framework/gui/ScriptMethods.h"
#include "framework/platform/Message.h"
#include "framework/render/Image.h"
#include "framework/resources/ResourceManager.h"
#include "framework/resources/ResourceObject.h"
#include "framework/sound/Sound.h"

namespace QZ2 {

namespace {

const CreatorRegistration registration("Button", &createFromNode<Button>);

} // namespace

Button::Button(const PropertyNode* node) : Sprite(node), iHitMask(node)
{
    // Bound first: the keys below never reach scripts, and a null node returns early.
    setScriptClass(nullptr, this, "nbx.Button", "nbx.Sprite", "Button", buttonScriptMethods());
    if (!node)
        return;
    if (node->hasProperty("enabled"))
        setEnabled(node->getValue("enabled")->getBool());
    const std::pair<const char*, const char*> soundKeys[] = {
        {"clicksound", "click"}, {"oversound", "over"}, {"disabledsound", "disabled"}, {"soundsection", "section"}};
    for (const auto& [key, event] : soundKeys)
        if (node->hasProperty(key))
            setSound(event, node->getString(key));
    if (node->hasProperty("firekey")) {
        std::string keys = node->getString("firekey");
        // Spaces go first so that each piece is a bare number: "13, 32" becomes "13,32" and gives
        // the keys 13 and 32.
        keys.erase(std::remove(keys.begin(), keys.end(), ' '), keys.end());
        QZVector<std::string> pieces;
        splitString(keys, pieces, ",");
        fireKeys.clear();
        for (const std::string& piece : pieces)
            fireKeys.pushBack(parseInt(piece));
    }
}

Button::~Button()
{
    cursorCounter.setActive(false);
}

void* Button::queryInterface(const TypeRecord* record)
{
    // Each cast must name the interface before the pointer becomes void*: the bases sit at
    // different places within the object, and a void* can no longer be adjusted.
    if (record == iInputListener::staticTypeRecord())
        return static_cast<iInputListener*>(this);
    if (record == iGuiMethod::staticTypeRecord())
        return static_cast<iGuiMethod*>(this);
    if (record == iHitMask::staticTypeRecord())
        return static_cast<iHitMask*>(this);
    return Sprite::queryInterface(record);
}

void Button::setSound(const std::string& key, const std::string& text)
{
    if (text.empty())
        sounds.erase(key);
    else
        sounds[key] = text;
}

bool Button::hitTest(float gx, float gy)
{
    if (!shape)
        return false;
    const Point_t<float> p = globalToLocal(gx, gy);
    if (!shape->contains(PointF(p.x, p.y)))
        return false;
    if (threshold >= 0)
        return hitTestMask(PointF(p.x, p.y));
    return true;
}

void Button::setImage(Image* newImage)
{
    if (newImage == image.get())
        return;
    Sprite::setImage(newImage);
    // The new image may have fewer frames, so the frame index is worked out again.
    updateState();
}

ImageFrame* Button::getMaskFrame()
{
    // The first frame serves for every state, so the area that takes clicks does not change with
    // the look.
    return image ? image->getFirstFrame() : nullptr;
}

void Button::updateState()
{
    const bool wantCursor = isEnabled() && (flags & (Hover | Pressed)) != 0;
    cursorCounter.setActive(wantCursor);
    int frameWanted = FrameDisabled;
    // Hover and Pressed add up: both give 1 + 1 = 2, the pressed frame, while a fire key held
    // without the pointer gives 0 + 1 = 1, the hover frame.
    if (isEnabled())
        frameWanted = ((flags & Hover) ? 1 : 0) + ((flags & Pressed) ? 1 : 0);
    // With three frames a disabled button wants 3 and gets 2; with none the index stays 0.
    if (image && frameWanted >= image->frames.count)
        frameWanted = std::max(0, image->frames.count - 1);
    setFrame(frameWanted);
}

bool Button::isFrameCountSupported(int count)
{
    return count >= 3;
}

void Button::setEnabled(bool on)
{
    setFlag(Disabled, !on);
}

void Button::setFlag(int bits, bool on)
{
    // Falling through to the return keeps repeated mouse moves over the button from refreshing the
    // frame and cursor each time.
    if (on && (flags & bits) != bits)
        flags |= bits;
    else if (!on && (flags & bits) == bits && bits != 0)
        flags &= ~bits;
    else
        return;
    updateState();
}

void Button::playSound(const std::string& event)
{
    const auto name = sounds.find(event);
    const auto section = sounds.find("section");
    if (name == sounds.end() || section == sounds.end() || !ResourceManager::instance)
        return;
    ResourceObject* resource = ResourceManager::instance->getResource(name->second, section->second);
    if (!resource)
        return;
    BaseObject* data = resource->getData();
    if (data && data->isKindOf(types::Sound))
        static_cast<Sound*>(data)->play(1.0f, 0.0f, 1.0f, false);
}

bool Button::isFireKey(const KeyboardMessageData* data) const
{
    if (!data)
        return false;
    return std::find(fireKeys.begin(), fireKeys.end(), data->character) != fireKeys.end();
}

// --- input ---------------------------------------------------------------------------

bool Button::onMouseMove(MouseMessageData* data)
{
    if (!data)
        return false;
    const bool hit = hitTest(data->x, data->y);
    // A drag begun elsewhere with the left button held does not light the button; one begun on it,
    // with Pressed still set, lights it again on return.
    const bool hovered = ((flags & Pressed) || !(data->buttons & MouseMessageData::LeftHeld)) && hit;
    // Only a pointer coming on is greeted: a click clears the hover look, and the
    // next small move on the button must not play the sound again.
    if (hovered && !pointerOn && !(flags & (Hover | Disabled)))
        playSound("over");
    pointerOn = hit;
    setFlag(Hover, hovered);
    return false;
}

bool Button::onMouseDown(MouseMessageData* data)
{
    if (!data)
        return false;
    const bool hit = hitTest(data->x, data->y);
    pointerOn = hit;
    bool handled = false;
    // A double click on a dialog is taken without setting Pressed, so the release after it fires
    // nothing.
    if (hit && data->doubleClick && isOnDialog()) {
        // A dialog's buttons answer, turn a page or confirm: a quick double click
        // means it once, and the second press must not act on what the first
        // brought up unseen.
        handled = true;
    } else if (hit && !isEnabled()) {
        playSound("disabled");
    } else if (hit) {
        playSound("click");
        setFlag(Pressed, true);
        handled = true;
    }
    setFlag(Hover, hit);
    return handled;
}

bool Button::isOnDialog() const
{
    // A scene is a kind of dialog too, but a button on the screen itself is not on one.
    for (const GameNode* node = parent; node; node = node->parent) {
        // Scene is asked first, as a scene would also pass the dialog test; the nearest of the two
        // decides.
        if (node->isKindOf(types::Scene))
            return false;
        if (node->isKindOf(types::Dialog))
            return true;
    }
    return false;
}

bool Button::onMouseUp(MouseMessageData* data)
{
    if (!data)
        return false;
    const bool hit = hitTest(data->x, data->y);
    pointerOn = hit;
    bool handled = false;
    // The call-back runs while Pressed is still set, and the flags are touched afterwards, so the
    // button must outlive its own call-back.
    if (hit && isEnabled() && isPressed()) {
        invokeIfSet(static_cast<Button*>(this));
        handled = true;
        setFlag(Hover, false);
    } else {
        setFlag(Hover, hit);
    }
    setFlag(Pressed, false);
    return handled;
}

bool Button::onKeyDown(KeyboardMessageData* data)
{
    if (!isEnabled() || !isFireKey(data))
        return false;
    setFlag(Pressed, true);
    return true;
}

bool Button::onKeyUp(KeyboardMessageData* data)
{
    if (!isEnabled() || !isFireKey(data))
        return false;
    invokeIfSet(static_cast<Button*>(this));
    setFlag(Pressed, false);
    return true;
}

void Button::resetInput()
{
    // Both bits go at once here, leaving a single updateState to choose the frame; Disabled is
    // kept.
    flags &= ~(Hover | Pressed);
    pointerOn = false;
    cursorCounter.setActive(false);
    updateState();
}

} // namespace QZ2
