/*
 * A button with a checked state, where checking one member of a group clears the others. A mouse
 * release passes the hit test, then setChecked, which walks the shared list of switches, and last
 * the call-back and a sound. updateState shifts the button's frame into the checked or unchecked
 * half of the image.
 */
#include "framework/gui/Switch.h"

#include <algorithm>

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/platform/Message.h"
#include "framework/render/Image.h"

namespace QZ2 {

namespace {

const CreatorRegistration registration("Switch", &createFromNode<Switch>);

constexpr int kSixFrames = 6;

} // namespace

QZVector<Switch*>& Switch::switches()
{
    static QZVector<Switch*> list;
    return list;
}

Switch::Switch(const PropertyNode* node) : Button(node)
{
    if (node) {
        if (node->hasProperty("groupid"))
            groupId = node->getValue("groupid")->getInt();
        // The group number must be read first, as setChecked uses it. Switches built earlier are
        // already in the list, so when several of one group are marked checked, the last one built
        // stays checked.
        if (node->hasProperty("checked"))
            setChecked(node->getValue("checked")->getBool());
        if (node->hasProperty("onsound"))
            setSound("on", node->getString("onsound"));
        if (node->hasProperty("offsound"))
            setSound("off", node->getString("offsound"));
    }
    switches().pushBack(this);
}

Switch::~Switch()
{
    QZVector<Switch*>& list = switches();
    const auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end())
        list.remove(int(it - list.begin()));
}

bool Switch::hitTest(float gx, float gy)
{
    if (extraHitNode && extraHitNode->hitTest(gx, gy))
        return true;
    return Button::hitTest(gx, gy);
}

bool Switch::isFrameCountSupported(int count)
{
    return count == kSixFrames || count >= 8;
}

void Switch::updateState()
{
    Button::updateState();
    const int frames = image ? image->frames.count : 0;
    int chosen = frameIndex;
    // A six-frame image has no disabled look: its half's normal frame stands in.
    if (frames == kSixFrames && !isEnabled())
        chosen = FrameNormal;
    // Button frame 2 becomes 5 in a six-frame image and 6 in a longer one. An image too short for
    // the result shows its last frame.
    if (isChecked())
        chosen += frames == kSixFrames ? 3 : 4;
    if (image && chosen >= frames)
        chosen = std::max(0, frames - 1);
    setFrame(chosen);
}

void Switch::setChecked(bool on)
{
    if (isChecked() == on)
        return;
    if (on && groupId != -1) {
        // A member's setChecked(false) never touches the list, so walking it is safe.
        for (Switch* other : switches())
            if (other != this && other->groupId == groupId)
                other->setChecked(false);
    }
    setFlag(Checked, on);
}

bool Switch::onMouseUp(MouseMessageData* data)
{
    if (!data)
        return false;
    const bool hit = hitTest(data->x, data->y);
    pointerOn = hit;
    bool hover = false;
    bool handled = false;
    if (!hit) {
        hover = false;
    } else if (!isEnabled()) {
        playSound("disabled");
        hover = true;
    } else if (isPressed()) {
        // A checked group member without allowUncheck stays checked, with no call-back or sound,
        // yet the release counts as handled.
        if (groupId == -1 || !isChecked() || allowUncheck) {
            setChecked(!isChecked());
            // The call-back runs after the change, and the sound follows the state it leaves
            // behind.
            invokeIfSet(static_cast<Button*>(this));
            if (isChecked())
                playSound("on");
            else if (groupId == -1)
                playSound("off");
        }
        hover = false;
        handled = true;
    } else {
        hover = true;
    }
    setFlag(Hover, hover);
    setFlag(Pressed, false);
    return handled;
}

} // namespace QZ2
