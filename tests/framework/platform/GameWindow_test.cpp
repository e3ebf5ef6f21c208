/*
 * Feeds host events straight into a window object that has no host window and compares the
 * messages it sends, written as short texts, with the expected ones. The fixture makes the window
 * the shared instance, puts a recorder on its bus and resets the key state and running flag, which
 * outlive a single test. Further tests cover cursor requests counted across all holders, listeners
 * destroyed with and without a window, and the reading of a screen side from a property.
 */
#include "framework/platform/GameWindowWin32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/platform/RunningFlag.h"
#include "tests/support/DebugCapture.h"
#include "host/Keyboard.h"

namespace {

using namespace QZ2;
using kv::host::Event;
using kv::host::EventType;
using kv::host::MouseButton;
namespace vk = kv::host::vk;

// What a listener saw of one message, as text: "kind" plus the payload's fields.
std::string describeMessage(const Message& m)
{
    // A message whose payload is none of the types below stays a bare number, such as "1537".
    std::string s = std::to_string(m.kind);
    if (auto* mouse = m.dataAs<MouseMessageData>()) {
        s += " x" + std::to_string(int(mouse->x)) + " y" + std::to_string(int(mouse->y)) + " b" +
             std::to_string(mouse->buttons) + (mouse->doubleClick ? " dbl" : "");
    } else if (auto* key = m.dataAs<KeyboardMessageData>()) {
        s += " c" + std::to_string(key->character) + " k" + std::to_string(key->keyCode) + " s" +
             std::to_string(key->side) + " sk" + std::to_string(key->specificKeyCode) + (key->repeat ? " rep" : "");
    } else if (auto* wheel = m.dataAs<ScrollMessageData>()) {
        // Four characters are kept: -2.0 prints as "-2.000000" and is cut to "-2.0", while 2.0
        // would read "2.00".
        s += " d" + std::to_string(wheel->delta).substr(0, 4);
    } else if (auto* drop = dynamic_cast<DragDropMessageData*>(m.data.get())) {
        for (const std::string& p : drop->value)
            s += " " + p;
    } else if (auto* flag = m.dataAs<BoolMessageData>()) {
        s += flag->value ? " true" : " false";
    }
    return s;
}

// Stores texts rather than message pointers, so the results can still be compared after the
// message is gone.
struct Recorder : iMessageListener {
    bool handleMessage(Message* m) override
    {
        seen.push_back(describeMessage(*m));
        return true;
    }
    std::vector<std::string> seen;
};

// The window object without a host window: the translation needs none.
class Translation : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = new GameWindowWin32("t", 0, nullptr);
        // The fixture holds this reference until TearDown releases it.
        window->addRef();
        window->width = 800;
        window->height = 600;
        // A listener's destructor looks for the bus through this pointer, so it has to be set for
        // the tests that destroy listeners.
        GameWindow::instance = window;
        window->messageHandler.addListener(&recorder);
        kv::host::clearKeyState();
        RunningFlag::running = true;
    }
    void TearDown() override
    {
        // Cleared before the release: the recorder is a member and is destroyed only after
        // TearDown, and its destructor must then find no window to unregister from.
        GameWindow::instance = nullptr;
        window->release();
        kv::host::clearKeyState();
        RunningFlag::running = true;
    }
    std::vector<std::string> feed(const Event& e)
    {
        // Emptied first, so the result holds the messages of this one event. What it caused also
        // stays in the recorder for checks made without another feed.
        recorder.seen.clear();
        window->processEvent(e);
        return recorder.seen;
    }

    GameWindowWin32* window = nullptr;
    Recorder recorder;
};

// `buttons` is the mask of buttons held, separate from the button that changed: a left release
// passes Left with mask 0.
Event mouse(EventType type, MouseButton button, float x, float y, int buttons, bool dbl = false)
{
    Event e;
    e.type = type;
    e.button = button;
    e.x = x;
    e.y = y;
    e.buttons = buttons;
    e.doubleClick = dbl;
    return e;
}

// `right` matters for keys that come in pairs. With it false, Control reports side 1, while F1
// reports side 0.
Event key(EventType type, int virtualKey, bool right = false, bool repeat = false)
{
    Event e;
    e.type = type;
    e.virtualKey = virtualKey;
    e.rightSide = right;
    e.repeat = repeat;
    return e;
}

Event simple(EventType type, int w = 0, int h = 0)
{
    Event e;
    e.type = type;
    e.width = w;
    e.height = h;
    return e;
}

// One event and the messages it must cause, in order; an empty list means that it sends nothing.
// `what` names the row when a check fails.
struct Case {
    const char* what;
    Event event;
    std::vector<std::string> expected;
};

TEST_F(Translation, MouseEvents)
{
    // Positions outside the 800 by 600 window are pinned just past its edge: x -3 becomes -1, x
    // 900 becomes 800 and y 700 becomes 600, while y 599 is inside and stays. The button mask
    // passes through unchanged, so 2 | 16 arrives as 18.
    const Case cases[] = {
        {"move", mouse(EventType::MouseMove, MouseButton::None, 10, 20, 0), {"1 x10 y20 b0"}},
        {"left down", mouse(EventType::MouseDown, MouseButton::Left, 5, 6, 1), {"2 x5 y6 b1"}},
        {"left double", mouse(EventType::MouseDown, MouseButton::Left, 5, 6, 1, true), {"2 x5 y6 b1 dbl"}},
        {"left up", mouse(EventType::MouseUp, MouseButton::Left, 5, 6, 0), {"3 x5 y6 b0"}},
        {"middle", mouse(EventType::MouseDown, MouseButton::Middle, 1, 1, 4), {"4 x1 y1 b4"}},
        {"middle up", mouse(EventType::MouseUp, MouseButton::Middle, 1, 1, 0), {"5 x1 y1 b0"}},
        {"right", mouse(EventType::MouseDown, MouseButton::Right, 1, 1, 2 | 16), {"6 x1 y1 b18"}},
        {"right double", mouse(EventType::MouseDown, MouseButton::Right, 1, 1, 2, true), {"6 x1 y1 b2 dbl"}},
        {"right up", mouse(EventType::MouseUp, MouseButton::Right, 1, 1, 8), {"7 x1 y1 b8"}},
        {"left of screen", mouse(EventType::MouseMove, MouseButton::None, -3, 700, 1), {"1 x-1 y600 b1"}},
        {"right of screen", mouse(EventType::MouseMove, MouseButton::None, 900, 599, 1), {"1 x800 y599 b1"}},
        {"unknown button", mouse(EventType::MouseDown, MouseButton::None, 1, 1, 0), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(feed(c.event), c.expected) << c.what;

    Event wheel;
    wheel.type = EventType::MouseWheel;
    wheel.wheel = -2.0f;
    EXPECT_EQ(feed(wheel), (std::vector<std::string>{"8 d-2.0"}));
}

TEST_F(Translation, KeyEvents)
{
    Event text;
    text.type = EventType::Text;
    text.character = 0xE9;
    // A paired key has a shared code and one for its side: right shift gives k6, s2 and sk8. For
    // other keys both codes are equal. Letters and digits carry only a character, and keypad 3
    // carries both, 51 for '3' and key code 36. A key with neither sends no message.
    const Case cases[] = {
        {"F1", key(EventType::KeyDown, vk::F1), {"258 c0 k53 s0 sk53"}},
        {"letter", key(EventType::KeyDown, 'A'), {"258 c65 k0 s0 sk0"}},
        {"digit up", key(EventType::KeyUp, '5'), {"260 c53 k0 s0 sk0"}},
        {"backspace", key(EventType::KeyDown, vk::Back), {"258 c8 k1 s0 sk1"}},
        {"keypad 3", key(EventType::KeyDown, vk::Numpad0 + 3), {"258 c51 k36 s0 sk36"}},
        {"keypad separator", key(EventType::KeyDown, vk::NumpadSeparator), {"258 c10 k45 s0 sk45"}},
        {"delete", key(EventType::KeyDown, vk::Delete), {"258 c127 k4 s0 sk4"}},
        {"right shift", key(EventType::KeyDown, vk::Shift, true), {"258 c0 k6 s2 sk8"}},
        {"left control", key(EventType::KeyUp, vk::Control), {"260 c0 k9 s1 sk10"}},
        {"right alt", key(EventType::KeyDown, vk::Alt, true), {"258 c0 k12 s2 sk14"}},
        {"left meta", key(EventType::KeyDown, vk::LeftMeta), {"258 c0 k26 s1 sk27"}},
        {"right meta", key(EventType::KeyDown, vk::RightMeta, true), {"258 c0 k26 s2 sk28"}},
        {"repeat", key(EventType::KeyDown, vk::Left, false, true), {"258 c0 k20 s0 sk20 rep"}},
        {"unnamed", key(EventType::KeyDown, vk::Semicolon), {}},
        {"no key", key(EventType::KeyDown, 0), {}},
        {"text", text, {"261 c233 k0 s0 sk0"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(feed(c.event), c.expected) << c.what;
}

TEST_F(Translation, ControlPSendsPauseBeforeItsKey)
{
    EXPECT_EQ(feed(key(EventType::KeyDown, 'P')), (std::vector<std::string>{"258 c80 k0 s0 sk0"}));
    // Control is read from the shared key state, not from the event, so it has to be set here.
    // TearDown clears it again.
    kv::host::setVirtualKeyDown({vk::Control, true}, true);
    EXPECT_EQ(feed(key(EventType::KeyDown, 'P')), (std::vector<std::string>{"1537", "258 c80 k0 s0 sk0"}));
    // Control is still held, but the release sends no pause: only the key-down does.
    EXPECT_EQ(feed(key(EventType::KeyUp, 'P')), (std::vector<std::string>{"260 c80 k0 s0 sk0"}));
}

TEST_F(Translation, EscapeLeavesFullScreenBeforeItsKey)
{
    // Set directly rather than through setFullscreen, so no message is sent for it.
    window->fullScreen = true;
    EXPECT_EQ(feed(key(EventType::KeyDown, vk::Escape)), (std::vector<std::string>{"514 false", "258 c27 k16 s0 sk16"}));
    EXPECT_FALSE(window->fullScreen);
    // Now windowed, Escape is an ordinary key and no mode change comes before it.
    EXPECT_EQ(feed(key(EventType::KeyDown, vk::Escape)), (std::vector<std::string>{"258 c27 k16 s0 sk16"}));
}

TEST_F(Translation, WindowStateEvents)
{
    // A new window already counts as focused, so gaining focus changes nothing and is not
    // announced.
    EXPECT_EQ(feed(simple(EventType::FocusGained)), std::vector<std::string>{});
    EXPECT_EQ(feed(simple(EventType::FocusLost)), (std::vector<std::string>{"518 false"}));
    EXPECT_FALSE(window->minimised);
    EXPECT_EQ(feed(simple(EventType::FocusGained)), (std::vector<std::string>{"518 true"}));

    window->fullScreen = true;
    // Losing focus in full screen also minimises the window, and the focus message goes first. In
    // windowed mode above, the same event left `minimised` false.
    EXPECT_EQ(feed(simple(EventType::FocusLost)), (std::vector<std::string>{"518 false", "517 true"}));
    EXPECT_TRUE(window->minimised);
    // The window already counts as minimised, so the desktop's own event for it adds nothing. The
    // second Restored below is silent for the same reason.
    EXPECT_EQ(feed(simple(EventType::Minimised)), std::vector<std::string>{});
    EXPECT_EQ(feed(simple(EventType::Restored)), (std::vector<std::string>{"517 false"}));
    EXPECT_EQ(feed(simple(EventType::Restored)), std::vector<std::string>{});
    EXPECT_EQ(feed(simple(EventType::Minimised)), (std::vector<std::string>{"517 true"}));

    // Compared with the 800 by 600 set in SetUp: an equal size is silent, and a change of width
    // alone is enough for a message.
    EXPECT_EQ(feed(simple(EventType::Resized, 800, 600)), std::vector<std::string>{});
    EXPECT_EQ(feed(simple(EventType::Resized, 1024, 600)), (std::vector<std::string>{"769"}));
}

TEST_F(Translation, MaximiseSwitchesToFullScreenWhenAllowed)
{
    window->fullScreenAllowed = false;
    EXPECT_EQ(feed(simple(EventType::Maximised)), std::vector<std::string>{});
    window->fullScreenAllowed = true;
    EXPECT_EQ(feed(simple(EventType::Maximised)), (std::vector<std::string>{"514 true"}));
    EXPECT_TRUE(window->fullScreen);
    // Called without feed, so the recorder still holds the one "514 true" from above; a second
    // message would make the count 2.
    window->setFullscreen(true);
    EXPECT_EQ(recorder.seen.size(), 1u); // no change, no message
}

TEST_F(Translation, CloseAndQuitRequestEndTheRun)
{
    EXPECT_EQ(feed(simple(EventType::Close)), std::vector<std::string>{});
    EXPECT_FALSE(RunningFlag::running);
    // Raised again so that the next check can pass only if the quit request itself clears the
    // flag.
    RunningFlag::running = true;
    // The window listens on its own bus, which is how a message sent there reaches it.
    window->messageHandler.send(Message(nullptr, MessageType::QuitRequest));
    EXPECT_FALSE(RunningFlag::running);
}

TEST_F(Translation, DroppedFilesOnlyWhenAccepted)
{
    Event drop;
    drop.type = EventType::DropFiles;
    drop.x = 30;
    drop.y = 40;
    drop.paths = {"/tmp/a.png", "/tmp/b c.txt"};
    EXPECT_EQ(feed(drop), std::vector<std::string>{});
    window->setAcceptFiles(true);
    // The texts are joined by spaces, so "/tmp/b c.txt" is one path that contains a space.
    EXPECT_EQ(feed(drop), (std::vector<std::string>{"1281 /tmp/a.png /tmp/b c.txt"}));
}

TEST_F(Translation, DestroyedListenersLeaveTheWindowsBus)
{
    {
        // The inner block ends this listener's life while the window is still the shared instance;
        // its destructor takes it off the bus.
        Recorder temporary;
        window->messageHandler.addListener(&temporary);
        EXPECT_TRUE(window->messageHandler.hasListener(&temporary));
    }
    EXPECT_EQ(window->messageHandler.listenerCount(), 2); // the window itself and the recorder
    // The window comes first because it was on its bus before SetUp added the recorder.
    EXPECT_EQ(window->messageHandler.listeners[0], window);
}

TEST(GameWindowCursor, HighestRequestWins)
{
    auto* window = new GameWindowWin32("t", 0, nullptr);
    window->addRef();
    {
        // The second argument switches the request on at once; `wait` below starts switched off.
        MouseCursorCounter hand(MouseCursorCounter::Hand, true);
        MouseCursorCounter wait(MouseCursorCounter::Wait);
        wait.setActive(true);
        wait.setActive(true); // no double count
        window->updateCursor();
        // Both requests are on, and Wait, kind 4, wins over Hand, kind 1.
        EXPECT_EQ(window->cursorKind, 4);
        // One switch-off is enough after two switch-ons. Had the second been counted, Wait would
        // stay at 1 and still be shown.
        wait.setActive(false);
        window->updateCursor();
        EXPECT_EQ(window->cursorKind, 1);
        EXPECT_EQ(MouseCursorCounter::requestCount(MouseCursorCounter::Wait), 0);
    }
    // The block's end destroyed `hand`, which withdrew its request, so the cursor falls back to
    // kind 0.
    window->updateCursor();
    EXPECT_EQ(window->cursorKind, 0);
    window->release();
}

// A holder that switches its request on for the plain arrow (which is not counted),
// or changes the kind while the request is on, still leaves the counts balanced.
TEST(GameWindowCursor, RequestsStayBalancedAcrossKindChanges)
{
    auto* window = new GameWindowWin32("t", 0, nullptr);
    window->addRef();
    for (const int before : {int(MouseCursorCounter::Arrow), int(MouseCursorCounter::Link)}) {
        SCOPED_TRACE(before);
        {
            MouseCursorCounter request(before);
            request.setActive(true);
            EXPECT_TRUE(request.isActive());
            // Off, another kind, on again: the new kind is shown.
            request.setActive(false);
            EXPECT_FALSE(request.isActive());
            request.kind = MouseCursorCounter::Hand;
            request.setActive(true);
            window->updateCursor();
            EXPECT_EQ(window->cursorKind, int(MouseCursorCounter::Hand));
            // The kind changed while on: switching off withdraws what was counted.
            request.kind = MouseCursorCounter::Wait;
            // The request was counted as Hand. Taking it off the current kind instead would leave
            // Hand at 1 and Wait at -1.
            request.setActive(false);
            EXPECT_EQ(MouseCursorCounter::requestCount(MouseCursorCounter::Hand), 0);
            EXPECT_EQ(MouseCursorCounter::requestCount(MouseCursorCounter::Wait), 0);
            // Counted as Wait, then the kind becomes the uncounted arrow. The destructor still has
            // to withdraw the Wait.
            request.setActive(true);
            request.kind = MouseCursorCounter::Arrow;
        } // the holder goes while on
        // Starts at 1 because kind 0, the arrow, has no count.
        for (int kind = 1; kind < MouseCursorCounter::KindCount; ++kind)
            EXPECT_EQ(MouseCursorCounter::requestCount(kind), 0) << kind;
        // Another holder's hand is shown as usual.
        MouseCursorCounter button(MouseCursorCounter::Hand, true);
        // A Wait left over from the first holder would win over this hand, so the check also shows
        // that nothing stayed behind.
        window->updateCursor();
        EXPECT_EQ(window->cursorKind, int(MouseCursorCounter::Hand));
    }
    window->release();
}

TEST(GameWindowWithoutWindow, ListenerDestructionTouchesNoBus)
{
    // The counts below mean something only with no shared window, so the tests that set the
    // instance have to clear it again.
    ASSERT_EQ(GameWindow::instance, nullptr);
    MessageHandler bus;
    auto* r = new Recorder();
    bus.addListener(r);
    delete r; // no window: nothing is unregistered anywhere
    // The entry is still counted although its listener is gone, so nothing may be sent on this bus
    // from here on.
    EXPECT_EQ(bus.listeners.count, 1);
}

} // namespace

TEST(ScreenSide, AWholeNumberOfPixelsIsTakenAnythingElseIsRefusedByName)
{
    struct Case {
        const char* text; // null: the key is absent
        int side;         // 0: refused
    };
    // Hexadecimal is taken with either prefix: 0x320 is 3 * 256 + 2 * 16 = 800. Both ends of the
    // range, 1 and 16384, are taken and their neighbours 0 and 16385 refused. Trailing letters and
    // a prefix without digits are refused as well.
    const Case cases[] = {
        {"800", 800}, {"0x320", 800}, {"#320", 800}, {"1", 1}, {"16384", 16384},
        {"0", 0}, {"-600", 0}, {"800px", 0}, {"16385", 0}, {"", 0}, {"0x", 0}, {"123456789", 0}, {nullptr, 0},
    };
    for (const Case& c : cases) {
        PropertyNode entry("gamewindow", "Command");
        if (c.text)
            entry.add(new PropertyValue("width", "Integer", c.text));
        // Starts after the entry is built and ends before the checks, so it holds only what
        // readScreenSide writes.
        kv::test::DebugCapture debug;
        int side = -1;
        const bool taken = readScreenSide(entry, "width", "setup/start.xml", side);
        debug.end();
        // An absent key is reported like an empty one, with nothing between the quotes.
        const std::string text = c.text ? c.text : "";
        EXPECT_EQ(taken, c.side != 0) << text;
        if (taken) {
            EXPECT_EQ(side, c.side) << text;
            EXPECT_EQ(debug.text(), "") << text;
        } else {
            // A refusal writes exactly one line, naming the file, the property and the text as it
            // was given.
            EXPECT_EQ(debug.text(), "Error: setup/start.xml: \"width\" is \"" + text +
                                    "\"; it must be a whole number of pixels from 1 to 16384\n")
                << text;
        }
    }
}
