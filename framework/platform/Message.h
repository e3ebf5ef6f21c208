#pragma once
// A message on the game window's bus: a kind and a shared payload.
//
// Messages are built on the sender's stack and copied by the bus; a copy retains
// the payload, so a payload lives as long as any queued copy. Receivers test the
// payload's class with the kind-of test before they cast it. Main thread only.
#include <string>

#include "framework/core/BaseObject.h"
#include "framework/core/Point.h"
#include "framework/core/QZVector.h"
#include "framework/core/SmartPtr.h"
#include "framework/core/TypeRecords.h"

namespace QZ2 {

// The kinds of messages; the complete list.
struct MessageType {
    enum : int {
        MouseMove = 1,
        LeftDown = 2,
        LeftUp = 3,
        MiddleDown = 4,
        MiddleUp = 5,
        RightDown = 6,
        RightUp = 7,
        Wheel = 8,
        KeyDown = 258,
        KeyUp = 260,
        Char = 261,
        FullScreenChanged = 514, // bool payload: the new state
        Minimised = 517,         // bool payload: true minimised, false restored
        Focus = 518,             // bool payload: true gained, false lost
        WorkstationLocked = 519,
        WorkstationUnlocked = 520,
        Resized = 769,
        QuitRequest = 1026,
        DroppedFiles = 1281,
        Pause = 1537,
    };
};

// The common base of payloads; it only gives them a type record.
class MessageData : public BaseObject {
    QZ2_OBJECT(types::MessageData)
};

class MouseMessageData : public MessageData {
    QZ2_OBJECT(types::MouseMessageData)
public:
    enum Buttons : int { LeftHeld = 1, RightHeld = 2, MiddleHeld = 4, ShiftHeld = 8, ControlHeld = 16 };

    MouseMessageData() = default;
    MouseMessageData(float x_, float y_, int buttons_, bool doubleClick_)
        : x(x_), y(y_), buttons(buttons_), doubleClick(doubleClick_)
    {
    }

    float x = 0.0f; // logical screen coordinates; -1 outside
    float y = 0.0f;
    int buttons = 0;
    bool doubleClick = false;
};

// A typed character: the UTF-16 unit (or code point) and the UTF-8 text of its lower-case form.
class KeyStroke {
public:
    KeyStroke() = default;
    explicit KeyStroke(int character_);
    virtual ~KeyStroke() = default;

    int character = 0;
    std::string text;
};

class KeyboardMessageData : public MessageData, public KeyStroke {
    QZ2_OBJECT(types::KeyboardMessageData)
public:
    KeyboardMessageData() = default;
    KeyboardMessageData(int character_, int keyCode_, bool repeat_, int side_, int specificKeyCode_)
        : KeyStroke(character_), keyCode(keyCode_), repeat(repeat_), side(side_), specificKeyCode(specificKeyCode_)
    {
    }

    int keyCode = 0;         // generic form: Shift 6, Ctrl 9, Alt 12, Windows 26
    bool repeat = false;     // an automatic repeat of a held key
    int side = 0;            // 0 none, 1 left, 2 right
    int specificKeyCode = 0; // side-specific form, else keyCode
};

class ScrollMessageData : public MessageData {
    QZ2_OBJECT(types::ScrollMessageData)
public:
    ScrollMessageData() = default;
    explicit ScrollMessageData(float delta_) : delta(delta_), magnitude(delta_ < 0 ? -delta_ : delta_), up(delta_ >= 0) {}

    float delta = 0.0f; // notches, positive away from the user
    float magnitude = 0.0f;
    bool up = true;
};

template <class T>
class TemplateMessageData : public MessageData {
    QZ2_TEMPLATE_OBJECT(TemplateMessageData, &types::MessageData)
public:
    TemplateMessageData() = default;
    explicit TemplateMessageData(T value_) : value(std::move(value_)) {}

    T value{};
};

using BoolMessageData = TemplateMessageData<bool>;

class DragDropMessageData : public TemplateMessageData<QZVector<std::string>> {
public:
    Point_t<float> position; // logical screen coordinates of the drop
};

class Message : public BaseObject {
    QZ2_OBJECT(types::Message)
public:
    Message(MessageData* data_, int kind_) : kind(kind_), data(data_) {}
    Message(const Message& other) : BaseObject(other), kind(other.kind), data(other.data) {}
    Message& operator=(const Message& other)
    {
        kind = other.kind;
        data = other.data;
        return *this;
    }
    ~Message() override = default;

    // The payload as T when its class is T or derives from it, else null.
    template <class T>
    T* dataAs() const
    {
        return data && data->isKindOf(*T::staticTypeRecord()) ? static_cast<T*>(data.get()) : nullptr;
    }

    int kind = 0;
    SmartPtr<MessageData> data;
};

} // namespace QZ2
