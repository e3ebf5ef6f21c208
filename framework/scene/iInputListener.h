#pragma once
// The interface of objects that take mouse and keyboard messages.
//
// The input handler collects the listeners of the visible tree each frame and
// offers every message to them, last drawn first, through the operation of its
// kind; an operation answers true when it consumed the message, and the handler
// then stops offering it. A payload of another class than the operation expects
// arrives as null. Embedded in the implementing object (handed out through
// queryInterface); its destructor takes it off the handler's registered list.
// Main thread only.
#include "framework/core/BaseObject.h"
#include "framework/core/TypeRecords.h"

namespace QZ2 {

class KeyboardMessageData;
class MouseMessageData;
class ScrollMessageData;

class iInputListener : public Interface {
    QZ2_INTERFACE(types::iInputListener)
public:
    iInputListener() = default;
    iInputListener(const iInputListener&) = default;
    iInputListener& operator=(const iInputListener&) = default;
    ~iInputListener() override;

    virtual bool onKeyDown(KeyboardMessageData*) { return false; }
    virtual bool onKeyUp(KeyboardMessageData*) { return false; }
    virtual bool onChar(KeyboardMessageData*) { return false; }
    virtual bool onMouseMove(MouseMessageData*) { return false; }
    // Left button; double clicks arrive here too, flagged in the payload.
    virtual bool onMouseDown(MouseMessageData*) { return false; }
    virtual bool onMouseUp(MouseMessageData*) { return false; }
    virtual bool onMiddleMouseDown(MouseMessageData*) { return false; }
    virtual bool onMiddleMouseUp(MouseMessageData*) { return false; }
    virtual bool onRightMouseDown(MouseMessageData*) { return false; }
    virtual bool onRightMouseUp(MouseMessageData*) { return false; }
    virtual bool onMouseWheel(ScrollMessageData*) { return false; }
    // Forget hover, pressed and drag states.
    virtual void resetInput() {}

    bool enabled = true;         // collected and asked for messages
    bool recurseChildren = true; // the walk enters the object's children
    bool exclusive = false;      // drops every listener collected before it (modal)
};

} // namespace QZ2
