#pragma once
// The push button: a sprite whose image frames show its state (0 normal, 1 hover,
// 2 pressed, 3 disabled; fewer frames show the last one for the higher states),
// which plays a sound on hover, press and disabled press, asks for the link
// cursor while the mouse is over it, tests hits against its shape and optional
// pixel mask, and fires its call-back when a click completes on it or one of its
// fire keys is released. The call-back fires only when a function is set.
//
// Ownership: built by the factory or by code; lives in the tree like any node.
// Holds its cursor request while hovered or pressed and gives it back when it
// goes. Main thread only.
#include <string>
#include <unordered_map>

#include "framework/core/QZVector.h"
#include "framework/platform/MouseCursorCounter.h"
#include "framework/scene/Sprite.h"
#include "framework/scene/iGuiMethod.h"
#include "framework/scene/iHitMask.h"
#include "framework/scene/iInputListener.h"

namespace QZ2 {

class Button : public Sprite, public iInputListener, public iGuiMethod, public iHitMask {
    QZ2_OBJECT(types::Button)
public:
    enum Flags : int { Hover = 1, Pressed = 2, Disabled = 4, Checked = 8 };
    enum Frames : int { FrameNormal = 0, FrameHover = 1, FramePressed = 2, FrameDisabled = 3 };

    // The sprite and hit-mask keys, then "enabled", the sound keys and "firekey".
    explicit Button(const PropertyNode* node);
    ~Button() override;

    void* queryInterface(const TypeRecord* record) override;
    using BaseObject::queryInterface;
    // Inside the shape and, with a mask threshold, on a set mask bit.
    bool hitTest(float gx, float gy) override;
    void setImage(Image* newImage) override;

    // Cursor request and frame from the flags.
    virtual void updateState();
    // Whether an image of `count` frames shows every state.
    virtual bool isFrameCountSupported(int count);
    virtual void setEnabled(bool enabled);
    // Sets or clears `bits`, then updates the state; nothing when already so.
    virtual void setFlag(int bits, bool on);

    // --- input --------------------------------------------------------------------
    bool onKeyDown(KeyboardMessageData* data) override;
    bool onKeyUp(KeyboardMessageData* data) override;
    bool onMouseMove(MouseMessageData* data) override;
    bool onMouseDown(MouseMessageData* data) override;
    bool onMouseUp(MouseMessageData* data) override;
    void resetInput() override;

    ImageFrame* getMaskFrame() override;

    // Plays the sound stored for the event ("over", "click", "disabled", "on",
    // "off") from the stored "section"; nothing when either is missing.
    void playSound(const std::string& event);
    [[nodiscard]] bool hasFlag(int bits) const { return (flags & bits) == bits; }
    [[nodiscard]] bool isEnabled() const { return (flags & Disabled) == 0; }
    [[nodiscard]] bool isPressed() const { return (flags & Pressed) != 0; }
    [[nodiscard]] bool isHovered() const { return (flags & Hover) != 0; }

    MouseCursorCounter cursorCounter{MouseCursorCounter::Link};
    int flags = 0;
    std::unordered_map<std::string, std::string> sounds;
    QZVector<int> fireKeys;
    bool pointerOn = false; // over the button at the last mouse message

protected:
    // Whether a dialog holds the button (the second press of a double click is then no click).
    [[nodiscard]] bool isOnDialog() const;
    // Stores `text` under `key` of the sounds; an empty text removes the entry.
    void setSound(const std::string& key, const std::string& text);
    [[nodiscard]] bool isFireKey(const KeyboardMessageData* data) const;
};

} // namespace QZ2
