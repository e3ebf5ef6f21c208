// The text-entry field: keys and typed characters pushed through the host window
// and the input handler as the game receives them, selection by keys, mouse,
// drag and double click, the clipboard, limits, call-backs, focus, the cursor
// sprite and the selection box as drawn.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/Platform.h"
#include "framework/core/UTF8String.h"
#include "framework/gui/Label.h"
#include "framework/gui/LabelInput.h"
#include "framework/platform/GameWindowWin32.h"
#include "framework/platform/MouseCursorCounter.h"
#include "framework/platform/RunningFlag.h"
#include "framework/scene/InputHandler.h"
#include "framework/scene/ModifierBlink.h"
#include "host/Keyboard.h"
#include "host/System.h"
#include "tests/framework/gui/GuiTestSupport.h"
#include "tests/framework/gui/WindowEvents.h"
#include "tests/framework/scene/SceneTestSupport.h"
#include "tests/support/MemoryFont.h"

namespace {

using namespace QZ2;
namespace vk = kv::host::vk;
using guitest::parseNode;

constexpr float kAdvance = 8.0f; // every character of the test font
// The label sits at x 0 inside the field, so this is also the screen x where the text starts.
// Every click position in the tests is counted from here.
constexpr float kLeft = 100.0f;  // the field's x
constexpr float kTop = 50.0f;

// Records the field's call-backs in the order they come. The functions are static because the
// field stores a plain function pointer and an object pointer apart; the fixture passes its
// `calls` member as that object, and it comes back here as `self`.
struct Calls {
    std::vector<std::string> log;
    static void changed(void* self, void* field)
    {
        // The text is read from the field at the moment of the call, so the entry shows the text
        // after the edit: typing "abc" logs "changed:a", "changed:ab" and "changed:abc", not three
        // equal lines.
        static_cast<Calls*>(self)->log.push_back("changed:" + static_cast<LabelInput*>(field)->text.text);
    }
    static void returned(void* self, void*) { static_cast<Calls*>(self)->log.push_back("return"); }
    static void escaped(void* self, void*) { static_cast<Calls*>(self)->log.push_back("escape"); }
    static void tabbed(void* self, void*) { static_cast<Calls*>(self)->log.push_back("tab"); }
};

// A field at (100, 50), 200 x 20, whose label uses an 8-pixel monospace font and
// whose cursor is a 2 x 12 picture; input arrives as host events through an
// unopened game window and an input handler on a small tree.
class LabelInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Key state and clipboard belong to the host, not to the fixture. They are cleared before
        // and after each test, or a modifier left down in one test would turn the next one's keys
        // into shortcuts.
        kv::host::clearKeyState();
        kv::host::setClipboardText("");
        window->width = 800;
        window->height = 600;
        // Input reaches the tree only through this registration: the window turns host events into
        // messages, its message handler passes them to the input handler, and the field gets them
        // as a child of the root.
        window->messageHandler.addListener(handler.get());
        field = makeField("");
        GameNode::addChild(field.get(), root.get());
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order, so the input handler goes before the window. It
        // is taken off the window's list here, while both still exist.
        window->messageHandler.removeListener(handler.get());
        // The separators are shared by the whole program through a reference, so they are put back
        // to a default string for the next test.
        UTF8String::wordSeparators() = UTF8String();
        kv::host::clearKeyState();
        kv::host::setClipboardText("");
    }

    // Builds a field with extra XML attributes and wires it to `calls`. It does not join the tree:
    // a caller that wants window input for it must add it to `root`, while the others call its
    // methods directly.
    SmartPtr<LabelInput> makeField(const std::string& attributes)
    {
        // The node returned by parseNode is a temporary that lives until the end of this full
        // expression, which is long enough for the constructor to read it.
        SmartPtr<LabelInput> made(new LabelInput(
            parseNode(R"(<LabelInput x="100" y="50" width="200" height="20" )" + attributes +
                      R"(><Label id="label" width="200" height="20"/></LabelInput>)")
                .get()));
        // An ASSERT cannot be used in a function that returns a value, so the check only records
        // the failure and the `if` below keeps a missing label from crashing the test.
        EXPECT_NE(made->label, nullptr);
        if (made->label) {
            made->label->setFont(font.get());
            // The constructor took the text from the attributes before the label had this font, so
            // it is applied again now that its characters can be measured.
            made->applyText(made->text);
        }
        made->setCursorImage(scenetest::imageOf(2, 12, 1).get());
        // The call-backs are attached after the text is applied, so building a field leaves no
        // entry in the log.
        made->object = &calls;
        made->function = &Calls::changed;
        made->returnCallback.object = made->escapeCallback.object = made->tabCallback.object = &calls;
        made->returnCallback.function = &Calls::returned;
        made->escapeCallback.function = &Calls::escaped;
        made->tabCallback.function = &Calls::tabbed;
        return made;
    }

    // Only queues the event. Nothing reaches the field until frame() runs, so a test must call
    // frame() before it checks a result. Key events use `virtualKey`, Text events use `character`.
    void push(kv::host::EventType type, int virtualKey = 0, char32_t character = 0)
    {
        kv::host::Event e;
        e.type = type;
        e.virtualKey = virtualKey;
        e.character = character;
        window->hostWindow().pushEvent(e);
    }
    void keyDown(int virtualKey) { push(kv::host::EventType::KeyDown, virtualKey); }
    void keyUp(int virtualKey) { push(kv::host::EventType::KeyUp, virtualKey); }
    // Sends both halves of the stroke, since some keys act when pressed and others, like
    // backspace, when released.
    void press(int virtualKey)
    {
        keyDown(virtualKey);
        keyUp(virtualKey);
    }
    // A modifier goes down or up in a frame of its own: listeners read the key
    // state when the frame's messages are delivered, as a held key is in play.
    void modifier(int virtualKey, bool down)
    {
        // This first frame delivers what was queued earlier under the old key state. Without it,
        // keys pushed before the modifier would be read as if it had been held.
        frame();
        push(down ? kv::host::EventType::KeyDown : kv::host::EventType::KeyUp, virtualKey);
        frame();
    }
    // A shortcut with Ctrl (or another modifier) held around it.
    void chord(int held, int virtualKey)
    {
        modifier(held, true);
        press(virtualKey);
        // Letting go of the modifier starts with a frame, and that frame delivers the key pressed
        // above while the modifier is still down.
        modifier(held, false);
    }
    void type(const std::string& utf8)
    {
        // One Text event goes out for each code point, not for each byte: "\xC3\xA9" arrives as
        // the single character U+00E9.
        UTF8String s(utf8);
        for (UTF8Iterator it(s); !it.atEnd(); ++it)
            push(kv::host::EventType::Text, 0, it.codePoint());
    }
    void mouse(kv::host::EventType type, float x, float y, bool doubleClick = false)
    {
        kv::host::Event e;
        e.type = type;
        e.button = kv::host::MouseButton::Left;
        e.x = x;
        e.y = y;
        e.doubleClick = doubleClick;
        window->hostWindow().pushEvent(e);
    }
    // Only the press carries the double-click mark; the release is an ordinary one.
    void click(float x, float y, bool doubleClick = false)
    {
        mouse(kv::host::EventType::MouseDown, x, y, doubleClick);
        mouse(kv::host::EventType::MouseUp, x, y);
    }
    // The screen x of the boundary before character n.
    static float boundary(int n) { return kLeft + kAdvance * float(n); }
    // Dispatches every pushed event and delivers the frame's messages.
    void frame()
    {
        // The queue is emptied before the update because dispatching is what hands the messages to
        // the input handler. The other way round, input would show its effect one frame late.
        while (window->dispatchPendingEvent()) {
        }
        handler->update(16);
    }
    std::string selection() const { return field->getSelectedText().text; }

    SmartPtr<FontBitmap> font = kv::test::monospaceFont(kAdvance, 12, false);
    // The window is never opened, so the tests need no desktop; events are pushed straight into
    // its host window.
    SmartPtr<GameWindowWin32> window{new GameWindowWin32("text entry", 0, nullptr)};
    SmartPtr<GameNode> root{new GameNode("root")};
    // Declared after `root` because it is built from the root pointer, and members are initialised
    // in order of declaration.
    SmartPtr<InputHandler> handler{new InputHandler(root.get())};
    SmartPtr<LabelInput> field;
    Calls calls;
};

TEST_F(LabelInputTest, TypingNeedsFocusAndAClickGivesIt)
{
    // Text that comes before any click must be dropped, not kept and inserted once the field gains
    // focus; the later text is "abc", not "ababc".
    type("ab");
    frame();
    EXPECT_EQ(field->text.text, "");
    click(kLeft + 5, kTop + 5);
    // Click and text are queued for the same frame. They are handled in order, so the field
    // already has focus when the first character arrives.
    type("abc");
    frame();
    EXPECT_TRUE(field->hasFocus);
    EXPECT_EQ(field->text.text, "abc");
    EXPECT_EQ(field->label->getText(), "abc");
    EXPECT_EQ(field->cursor, 3);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"changed:a", "changed:ab", "changed:abc"}));
    EXPECT_FLOAT_EQ(field->cursorSprite->getX(), 3 * kAdvance) << "cursor after the text in the label";
    EXPECT_TRUE(field->cursorSprite->visible);
    EXPECT_FALSE(field->cursorSprite->suspended);
}

TEST_F(LabelInputTest, ShiftLeftSelectsAndTypingReplacesTheSelection)
{
    click(kLeft + 5, kTop + 5);
    type("abc");
    modifier(vk::Shift, true);
    // The cursor stands at 3 after "abc". Two steps left with Shift take it to 1 while the other
    // end stays at 3, so characters 1 and 2, "bc", are selected.
    press(vk::Left);
    press(vk::Left);
    modifier(vk::Shift, false);
    frame();
    EXPECT_EQ(selection(), "bc");
    // The ends in pixels count from the start of the text, not from the screen's edge: 1 * 8 = 8
    // and 3 * 8 = 24.
    EXPECT_FLOAT_EQ(field->selStartX, kAdvance);
    EXPECT_FLOAT_EQ(field->selEndX, 3 * kAdvance);
    type("x");
    frame();
    EXPECT_EQ(field->text.text, "ax");
    EXPECT_EQ(field->cursor, 2);
    EXPECT_EQ(field->selStart, field->selEnd);
}

TEST_F(LabelInputTest, EditingKeysMoveDeleteAndJump)
{
    click(kLeft + 5, kTop + 5);
    type("hello");
    press(vk::Home);
    press(vk::Delete);   // "ello"
    // The cursor goes to 1 in "ello", so backspace removes the "e" and leaves it at 0 in "llo".
    // End and Left then take it to 3 and back to 2.
    press(vk::Right);
    press(vk::Back);     // "llo": backspace acts on its release
    press(vk::End);
    press(vk::Left);
    frame();
    EXPECT_EQ(field->text.text, "llo");
    EXPECT_EQ(field->cursor, 2);
    modifier(vk::Shift, true);
    press(vk::Home);
    modifier(vk::Shift, false);
    frame();
    EXPECT_EQ(selection(), "ll");
    // With a selection, Delete removes the selected "ll" and not the character after the cursor,
    // which leaves "o".
    press(vk::Delete);
    frame();
    EXPECT_EQ(field->text.text, "o");

    // Backspace at the start and Delete at the end change nothing.
    calls.log.clear();
    press(vk::Home);
    press(vk::Back);
    press(vk::End);
    press(vk::Delete);
    frame();
    EXPECT_EQ(field->text.text, "o");
    EXPECT_TRUE(calls.log.empty()) << "no change, no call-back";
}

TEST_F(LabelInputTest, ClipboardShortcutsCopyCutAndPaste)
{
    click(kLeft + 5, kTop + 5);
    type("one two");
    chord(vk::Control, 'C');
    frame();
    EXPECT_EQ(kv::host::clipboardText(), "one two") << "nothing selected copies everything";

    chord(vk::Control, 'A');
    frame();
    EXPECT_EQ(selection(), "one two");
    EXPECT_EQ(field->cursor, 7);
    // Home without Shift drops the selection made by Ctrl+A and puts the cursor at 0, so the three
    // Shift+Right steps below select 0 to 3, "one".
    press(vk::Home);
    modifier(vk::Shift, true);
    press(vk::Right);
    press(vk::Right);
    press(vk::Right);
    modifier(vk::Shift, false);
    chord(vk::Control, 'X');
    frame();
    EXPECT_EQ(kv::host::clipboardText(), "one");
    EXPECT_EQ(field->text.text, " two");
    // The cut left the cursor at the start of " two". End moves it to 4, and pasting three
    // characters there takes it to 7.
    press(vk::End);
    chord(vk::Control, 'V');
    frame();
    EXPECT_EQ(field->text.text, " twoone");
    EXPECT_EQ(field->cursor, 7);

    // Ctrl+X without a selection empties the field and keeps the whole text.
    chord(vk::Control, 'X');
    frame();
    EXPECT_EQ(field->text.text, "");
    EXPECT_EQ(kv::host::clipboardText(), " twoone");
}

TEST_F(LabelInputTest, PastedTextLosesControlCharactersAndBrokenBytes)
{
    click(kLeft + 5, kTop + 5);
    // The literal is split after \x01 because a hex escape takes every hex digit that follows, and
    // "e" is one. The bytes \xC3\xA9 are a valid e-acute and stay, though the font has no glyph
    // for it. \xFF is never valid, \xC0\xAF is an overlong form and \xED\xA0\x80 encodes a
    // surrogate, so those are dropped with the control characters.
    kv::host::setClipboardText("Ann\n\tB\x01" "e\xC3" "\xA9\xFF\xC0\xAF\xED\xA0\x80" "x\r");
    chord(vk::Control, 'V');
    frame();
    EXPECT_EQ(field->text.text, "AnnBe\xC3\xA9x");
    // \x7F is the delete character, \xC2\x85 is the valid encoding of a control character above
    // ASCII, and \xE2\x82 is a three-byte sequence cut short at the end of the text.
    EXPECT_EQ(LabelInput::printableText("\x7F\xC2\x85ok\xE2\x82"), "ok");
}

TEST_F(LabelInputTest, LimitsRefuseInputWhole)
{
    SmartPtr<LabelInput> limited = makeField(R"(maxlength="3" text="abc")");
    GameNode::addChild(limited.get(), root.get());
    limited->setX(kLeft);
    // Moved 100 pixels down so that it does not overlap the fixture's own field, and the click
    // below reaches this one alone.
    limited->setY(kTop + 100);
    click(kLeft + 5, kTop + 105);
    type("d");
    frame();
    EXPECT_EQ(limited->text.text, "abc");
    // Pasting "de" over the selected "b" would give 4 characters: refused, nothing changes.
    limited->selStart = 1;
    // The selection is set directly, without mouse or keys. The paste would make 3 - 1 + 2 = 4
    // characters against a limit of 3, and a refused paste must leave the selection as well as the
    // text.
    limited->selEnd = 2;
    kv::host::setClipboardText("de");
    chord(vk::Control, 'V');
    frame();
    EXPECT_EQ(limited->text.text, "abc");
    EXPECT_EQ(limited->selStart, 1);
    EXPECT_EQ(limited->selEnd, 2);

    // Width: 4 characters of 8 pixels fit in 35, a fifth does not; a paste is not cut to fit.
    SmartPtr<LabelInput> narrow = makeField(R"(maxwidth="35")");
    // This field is in no tree, so focus is set by hand and the insert methods are called
    // directly.
    narrow->hasFocus = true;
    for (int c : {'a', 'b', 'c', 'd', 'e'})
        narrow->insertChar(c);
    // Four characters take 4 * 8 = 32 pixels, within 35; the fifth would need 40 and is refused.
    EXPECT_EQ(narrow->text.text, "abcd");
    narrow->insertText("xy");
    EXPECT_EQ(narrow->text.text, "abcd");
    // Text set from outside is cut to the width.
    narrow->applyText("123456");
    // Six characters would take 48 pixels. Unlike typed or pasted input, this text is shortened to
    // the four that fit instead of being refused.
    EXPECT_EQ(narrow->text.text, "1234");
}

TEST_F(LabelInputTest, AllowedCharactersAndGlyphlessOnesAreFiltered)
{
    field->allowedChars = "0123456789";
    click(kLeft + 5, kTop + 5);
    // The literal is split before "3" because \xA93 would be read as one hex escape.
    type("a1b2\xC3\xA9" "3");
    frame();
    EXPECT_EQ(field->text.text, "123");
    // With the list reset, letters pass again, as "z" shows. What still stops the e-acute is the
    // missing glyph.
    field->allowedChars = UTF8String();
    type("\xC3\xA9z"); // the test font has no e-acute
    frame();
    EXPECT_EQ(field->text.text, "123z");
}

TEST_F(LabelInputTest, ClicksPlaceTheCursorAtTheNearerBoundary)
{
    field->applyText("abcdef");
    struct Case {
        float x;
        int index;
    } cases[] = {
        {kLeft - 30, 0},           {kLeft + 1, 0},  {boundary(2) + 3, 2}, {boundary(2) + 4, 3} /* tie: the later */,
        {boundary(2) + 5, 3},     {boundary(6) - 1, 6}, {boundary(6) + 40, 6},
    };
    // charIndexAt takes a screen x and picks the nearer boundary. Boundary 2 lies at 116: x 119 is
    // 3 pixels from it and 5 from the next, so it gives 2, while 120 is 4 from both and gives 3.
    // Positions beyond the text are held to 0 and 6.
    for (const Case& c : cases)
        EXPECT_EQ(field->charIndexAt(c.x), c.index) << c.x;

    // A label placed inside the field's margin moves the boundaries with it.
    field->label->setX(10);
    EXPECT_EQ(field->charIndexAt(boundary(2) + 10), 2);
    field->updateCursorPosition();
    field->moveCursor(2, false, true);
    // The sprite's x counts from the field, not from the label, so the label's offset is added: 10
    // + 16 = 26.
    EXPECT_FLOAT_EQ(field->cursorSprite->getX(), 10 + 2 * kAdvance);

    UTF8String empty;
    field->applyText(empty);
    // With no text there is one boundary, so any x gives index 0.
    EXPECT_EQ(field->charIndexAt(boundary(3)), 0);
}

TEST_F(LabelInputTest, DoubleClicksSelectWords)
{
    field->applyText("hello, world and.more");
    struct Case {
        int at;
        const char* selected;
    } cases[] = {
        {2, "hello"},      // the comma is left out
        {9, "world "},     // a following space is taken along
        {19, "more"},      // the last word runs to the end
        {14, "and"},       // the period is left out
    };
    for (const Case& c : cases) {
        // An ordinary click comes first, as on a desktop, where the second press of a pair carries
        // the double-click mark. The extra pixel puts the pointer on character `at` itself, in its
        // left half.
        click(boundary(c.at) + 1, kTop + 5, false);
        mouse(kv::host::EventType::MouseDown, boundary(c.at) + 1, kTop + 5, true);
        mouse(kv::host::EventType::MouseUp, boundary(c.at) + 1, kTop + 5);
        frame();
        EXPECT_EQ(selection(), c.selected) << c.at;
        EXPECT_EQ(field->cursor, field->selEnd);
        EXPECT_TRUE(field->wordSelected);
    }
}

// A double click selects what lies under the pointer: the word (with one blank after it),
// the run of full stops and commas, or the run of blanks; anywhere on a character, on
// either side of the text, and never with the start after the end.
TEST_F(LabelInputTest, DoubleClicksSelectTheWordOrRunUnderThePointer)
{
    const float leftHalf = 1;
    // Seven pixels into a character the nearest boundary is already the next one. These rows prove
    // that the choice goes by the character under the pointer: on the right half of the comma at 5
    // the nearest boundary is 6, yet 5 to 6 is selected.
    const float rightHalf = kAdvance - 1;
    struct Case {
        const char* what;
        const char* text;
        float x; // screen x
        int start;
        int end;
    } cases[] = {
        {"a letter", "hello, world", boundary(1) + leftHalf, 0, 5},
        {"a word's last letter, right half", "hello, world", boundary(4) + rightHalf, 0, 5},
        {"a comma", "hello, world", boundary(5) + leftHalf, 5, 6},
        {"a comma, right half", "hello, world", boundary(5) + rightHalf, 5, 6},
        {"a run of full stops", "wait... what", boundary(5) + leftHalf, 4, 7},
        {"a full stop before a blank", "hi. there", boundary(2) + rightHalf, 2, 3},
        {"a blank", "hello, world", boundary(6) + leftHalf, 6, 7},
        {"a run of blanks", "ab  \tcd", boundary(3) + rightHalf, 2, 5},
        {"the field's left edge", "hello world", kLeft, 0, 6},
        {"the first letter", "hello world", boundary(0) + leftHalf, 0, 6},
        {"right of the text, after a word", "hello world", boundary(11) + 40, 6, 11},
        {"right of the text, after a full stop", "the end.", boundary(8) + 40, 7, 8},
        {"the last character, a full stop", "the end.", boundary(7) + rightHalf, 7, 8},
        {"empty text", "", boundary(0) + 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        field->applyText(c.text);
        click(c.x, kTop + 5, false);
        mouse(kv::host::EventType::MouseDown, c.x, kTop + 5, true);
        mouse(kv::host::EventType::MouseUp, c.x, kTop + 5);
        frame();
        EXPECT_LE(field->selStart, field->selEnd);
        // The end is exclusive. In "ab  \tcd" the two spaces and the tab fill places 2 to 4,
        // giving 2 to 5. A pointer right of the text counts as being on the last character, so
        // "the end." gives only its full stop, 7 to 8.
        EXPECT_EQ(field->selStart, c.start);
        EXPECT_EQ(field->selEnd, c.end);
        EXPECT_LE(field->selStartX, field->selEndX);
        EXPECT_EQ(field->cursor, field->selEnd);
        // Holds for the empty text too, where the selection is 0 to 0.
        EXPECT_TRUE(field->wordSelected);
    }
}

TEST_F(LabelInputTest, DraggingSelectsAndLeavingDropsTheIBeam)
{
    field->applyText("abcdef");
    mouse(kv::host::EventType::MouseMove, boundary(1), kTop + 5);
    frame();
    EXPECT_TRUE(field->cursorCounter.isActive()) << "I-beam over the field";
    mouse(kv::host::EventType::MouseDown, boundary(1) + 1, kTop + 5);
    // The pointer is now far below the field, yet the drag still follows its x. The press at 109
    // gave index 1 and 133 gives index 4, so "bcd" is selected.
    mouse(kv::host::EventType::MouseMove, boundary(4) + 1, kTop + 300);
    frame();
    EXPECT_TRUE(field->dragging);
    EXPECT_EQ(selection(), "bcd");
    EXPECT_TRUE(field->cursorCounter.isActive()) << "kept while dragging outside";
    // The release counts as the last step of the drag: its x of 141 is nearest to boundary 5,
    // which adds the "e".
    mouse(kv::host::EventType::MouseUp, boundary(5) + 1, kTop + 300);
    frame();
    EXPECT_EQ(selection(), "bcde");
    EXPECT_FALSE(field->dragging);
    EXPECT_TRUE(field->hasFocus) << "a drag's release outside keeps focus";
    mouse(kv::host::EventType::MouseMove, boundary(5), kTop + 300);
    frame();
    EXPECT_FALSE(field->cursorCounter.isActive());
    // The count is shared by all users of the text pointer. Zero means that the field gave back as
    // many requests as it made, so none is left over for later tests.
    EXPECT_EQ(MouseCursorCounter::requestCount(MouseCursorCounter::Text), 0);
}

TEST_F(LabelInputTest, AClickElsewhereTakesFocusAndHidesTheCursor)
{
    click(kLeft + 5, kTop + 5);
    type("abc");
    // The cursor is put at 0 first, so that its jump to the end when focus goes can be seen.
    press(vk::Home);
    frame();
    ASSERT_EQ(field->cursor, 0);
    click(10, 10);
    frame();
    EXPECT_FALSE(field->hasFocus);
    EXPECT_FALSE(field->cursorSprite->visible);
    EXPECT_TRUE(field->cursorSprite->suspended);
    EXPECT_EQ(field->cursor, 3) << "the cursor goes to the end";
    type("d");
    frame();
    EXPECT_EQ(field->text.text, "abc");
}

TEST_F(LabelInputTest, KeysHeldWhenFocusGoesStopActing)
{
    click(kLeft + 5, kTop + 5);
    type("abcdef");
    press(vk::Home);
    // Delete is pressed without a release, and stays down in this test until its end. Further
    // KeyDown events for the same key stand for the keyboard's own repeats.
    keyDown(vk::Delete);
    frame();
    EXPECT_EQ(field->text.text, "bcdef");
    // Focus goes while Delete is still down; its repeats must not edit any more.
    click(10, 10);
    keyDown(vk::Delete);
    keyDown(vk::Delete);
    frame();
    EXPECT_FALSE(field->deleteHeld);
    EXPECT_EQ(field->text.text, "bcdef");
    // Taken again, the field edits only for keys pressed since.
    click(kLeft + 5, kTop + 5);
    // Delete has still not been released here. Regaining focus must not revive it: Left is taken
    // as held, and the text stays as it was.
    keyDown(vk::Left);
    frame();
    EXPECT_EQ(field->text.text, "bcdef");
    EXPECT_TRUE(field->leftHeld);
    keyUp(vk::Left);
    keyUp(vk::Delete);
    frame();
    EXPECT_FALSE(field->leftHeld);
}

TEST_F(LabelInputTest, ReturnEscapeAndTabEndFocusAndCallBack)
{
    struct Case {
        int key;
        const char* call;
    } cases[] = {{vk::Return, "return"}, {vk::Escape, "escape"}, {vk::Tab, "tab"}};
    for (const Case& c : cases) {
        // Cleared for each row so that the last entry comes from this row's key. Typing "x" logs a
        // change first, which is why the check below looks at the end of the log.
        calls.log.clear();
        click(kLeft + 5, kTop + 5);
        type("x");
        press(vk::Home);
        frame();
        ASSERT_TRUE(field->hasFocus);
        press(c.key);
        frame();
        EXPECT_FALSE(field->hasFocus) << c.call;
        EXPECT_FALSE(field->cursorSprite->visible);
        // The field keeps its text between rows, so it grows by one "x" each time and the cursor
        // is compared with the current length.
        EXPECT_EQ(field->cursor, field->text.length());
        ASSERT_FALSE(calls.log.empty());
        EXPECT_EQ(calls.log.back(), c.call);
        if (c.key == vk::Escape) {
            EXPECT_FALSE(field->cursorCounter.isActive()) << "Escape gives the I-beam back";
        }
    }
}

TEST_F(LabelInputTest, TheKeyIsConsumedOnlyWithFocus)
{
    KeyboardMessageData returnKey(10, KeyCodes::Return, false, 0, KeyCodes::Return);
    // The handlers are called directly, and their result says whether the field used up the key.
    // Without focus it must refuse both halves of the stroke.
    EXPECT_FALSE(field->onKeyUp(&returnKey));
    EXPECT_FALSE(field->onKeyDown(&returnKey));
    field->hasFocus = true;
    field->refreshCursor();
    EXPECT_TRUE(field->onKeyDown(&returnKey));
    EXPECT_TRUE(field->onKeyUp(&returnKey));
    EXPECT_FALSE(field->hasFocus);
}

TEST_F(LabelInputTest, TheOwnerSetsFocusThroughRefreshCursor)
{
    field->applyText("Name");
    // hasFocus is a plain variable, so setting it changes nothing else. An owner must call
    // refreshCursor() afterwards to bring the sprite, the cursor position and the held keys into
    // line.
    field->hasFocus = true;
    field->refreshCursor();
    EXPECT_TRUE(field->cursorSprite->visible);
    field->moveCursor(1, false, true);
    // Set as if the key were down. Losing focus has to clear it, or the field would take the key
    // as still held when focus returns.
    field->leftHeld = true;
    field->hasFocus = false;
    field->refreshCursor();
    EXPECT_FALSE(field->cursorSprite->visible);
    EXPECT_TRUE(field->cursorSprite->suspended);
    EXPECT_EQ(field->cursor, 4);
    EXPECT_FALSE(field->leftHeld);
    EXPECT_FLOAT_EQ(field->cursorSprite->getX(), 4 * kAdvance);
}

TEST_F(LabelInputTest, ARunningRepeatStepsTheHeldKeyAfterItsDelay)
{
    field->applyText("abcdef");
    field->hasFocus = true;
    field->refreshCursor();
    field->moveCursor(6, false, true);
    field->leftHeld = true;
    // A held key alone does not repeat while repeatCount is 0, and this second is not saved up:
    // the next 400 ms still cause no step.
    field->update(1000);
    EXPECT_EQ(field->cursor, 6) << "no repeat runs until one is counted";
    field->repeatCount = 1;
    field->update(400);
    EXPECT_EQ(field->cursor, 6);
    // 400 + 101 = 501 ms passes the first delay of 500, so the cursor takes one step and the delay
    // drops to 100 for the steps that follow.
    field->update(101);
    EXPECT_EQ(field->cursor, 5) << "past the 500 ms delay";
    EXPECT_EQ(field->repeatDelay, 100);
    field->update(101);
    EXPECT_EQ(field->cursor, 4) << "then every 100 ms";
    field->hasFocus = false;
    field->update(101);
    EXPECT_EQ(field->cursor, 4) << "never without focus";
    KeyboardMessageData up(0, KeyCodes::Left, false, 0, KeyCodes::Left);
    // The release puts delay and count back to their starting values even though the field no
    // longer has focus; otherwise the next held key would begin at the fast rate.
    field->onKeyUp(&up);
    EXPECT_EQ(field->repeatDelay, 500);
    EXPECT_EQ(field->repeatCount, 0);
}

TEST_F(LabelInputTest, TheCursorBlinksWithTheGivenTimes)
{
    SmartPtr<LabelInput> made = makeField(R"(durationon="300")");
    ASSERT_NE(made->blink, nullptr);
    // Only durationon was given, and the time off takes the same value.
    EXPECT_EQ(made->blinkOff, 300);
    EXPECT_EQ(made->blink->highHold, 300);
    EXPECT_EQ(made->blink->lowHold, 300);
    EXPECT_EQ(made->cursorSprite->modifierQueue.size(), 1u);
    EXPECT_EQ(made->cursorSprite->modifierQueue.front(), made->blink);
    Sprite* first = made->cursorSprite;
    made->setCursorImage(scenetest::imageOf(3, 12, 1).get());
    EXPECT_TRUE(first->obsolete) << "the old cursor leaves the tree";
    EXPECT_NE(made->cursorSprite, first);
    // Without a picture there is neither a sprite nor a blink, so code that uses them must allow
    // for null.
    made->setCursorImage(nullptr);
    EXPECT_EQ(made->cursorSprite, nullptr);
    EXPECT_EQ(made->blink, nullptr);
}

TEST_F(LabelInputTest, KeysOfTheData)
{
    SmartPtr<LabelInput> made(new LabelInput(parseNode(
        R"(<LabelInput width="120" height="30" maxlength="0x10" text="hi" cursorx="2" cursory="3" maxwidth="90"
             selcolor="0x112233" selbordercolor="#445566" selalpha="64" selborderalpha="200" topoffset="1.5"
             bottomoffset="2" durationon="250" durationoff="750"/>)")
                                                 .get()));
    EXPECT_FLOAT_EQ(made->getWidth(), 120);
    // Numbers may be written in hex: 0x10 is 16. The colours are accepted with either 0x or # in
    // front.
    EXPECT_EQ(made->maxLength, 16);
    EXPECT_EQ(made->text.text, "hi");
    EXPECT_FLOAT_EQ(made->cursorOffsetX, 2);
    EXPECT_FLOAT_EQ(made->cursorOffsetY, 3);
    EXPECT_EQ(made->maxWidth, 90);
    EXPECT_EQ(made->selColor, 0x112233);
    EXPECT_EQ(made->selBorderColor, 0x445566);
    EXPECT_EQ(made->selAlpha, 64);
    EXPECT_EQ(made->selBorderAlpha, 200);
    EXPECT_FLOAT_EQ(made->topOffset, 1.5f);
    EXPECT_FLOAT_EQ(made->bottomOffset, 2);
    EXPECT_EQ(made->blinkOn, 250);
    EXPECT_EQ(made->blinkOff, 750);
    // The data has no label child and no cursor picture was set, so both pointers stay null.
    EXPECT_EQ(made->label, nullptr);
    EXPECT_EQ(made->cursorSprite, nullptr);

    // A "label" child of a class that is no label is skipped; a null node builds an empty field.
    SmartPtr<LabelInput> odd(new LabelInput(parseNode(R"(<LabelInput><Sprite id="label"/></LabelInput>)").get()));
    EXPECT_EQ(odd->label, nullptr);
    // The child that is no label is not kept as an ordinary child either.
    EXPECT_EQ(odd->firstChild, nullptr);
    SmartPtr<LabelInput> bare(new LabelInput(nullptr));
    bare->hasFocus = true;
    bare->insertChar('a');
    EXPECT_EQ(bare->text.text, "") << "no label, no font, no glyph";
    // Converting to a base class can change the address when there are several bases, so the
    // result is compared with the static_cast pointer and not with the object's own.
    EXPECT_EQ(bare->queryInterface<iInputListener>(), static_cast<iInputListener*>(bare.get()));
    EXPECT_EQ(bare->queryInterface<iGuiMethod>(), static_cast<iGuiMethod*>(bare.get()));
}

// The same field behind a real window: SDL's own events, as the desktop sends them.
TEST(LabelInputWindow, SdlTextAndKeyEventsReachTheField)
{
    guitest::PlayWindow window("text entry");
    if (!window.open())
        GTEST_SKIP() << "no window here";
    SmartPtr<FontBitmap> font = kv::test::monospaceFont(kAdvance, 12, false);
    SmartPtr<GameNode> root(new GameNode("root"));
    SmartPtr<InputHandler> handler(new InputHandler(root.get()));
    // The tree holds the field once it is added below, so this plain pointer is good only until
    // `root` is released.
    auto* field = new LabelInput(
        parseNode(R"(<LabelInput x="100" y="50" width="200" height="20"><Label id="label"/></LabelInput>)").get());
    GameNode::addChild(field, root.get());
    field->label->setFont(font.get());

    // Events carry the window's id, which SDL uses to say which window they belong to. The helpers
    // below copy it by value.
    const Uint32 id = window.id;
    auto pushMouse = [id](Uint32 type, int x, int y) { guitest::pushMouseButton(id, type, x, y); };
    auto pushKey = [id](Uint32 type, SDL_Keycode sym, SDL_Scancode code) { guitest::pushKey(id, type, sym, code); };
    auto pushText = [id](const char* utf8) { guitest::pushText(id, utf8); };
    auto frame = [&] {
        window.pump();
        handler->update(16);
    };

    pushMouse(SDL_MOUSEBUTTONDOWN, 110, 55);
    pushMouse(SDL_MOUSEBUTTONUP, 110, 55);
    pushText("Zo\xC3\xAB!"); // one event, four characters; the font has no e-diaeresis
    frame();
    EXPECT_TRUE(field->hasFocus);
    EXPECT_EQ(field->text.text, "Zo!");

    pushKey(SDL_KEYDOWN, SDLK_LCTRL, SDL_SCANCODE_LCTRL);
    // Ctrl gets a frame of its own so that it counts as held when the A and C strokes are
    // delivered.
    frame();
    pushKey(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A);
    pushKey(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A);
    pushKey(SDL_KEYDOWN, SDLK_c, SDL_SCANCODE_C);
    pushKey(SDL_KEYUP, SDLK_c, SDL_SCANCODE_C);
    frame();
    pushKey(SDL_KEYUP, SDLK_LCTRL, SDL_SCANCODE_LCTRL);
    // Ctrl is released earlier in the same frame, so this is a plain backspace. Copying left the
    // selection in place, and the whole text goes at once.
    pushKey(SDL_KEYDOWN, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
    pushKey(SDL_KEYUP, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
    frame();
    EXPECT_EQ(Platform::getClipboardText(), "Zo!");
    EXPECT_EQ(field->text.text, "") << "backspace removes the selected text";

    // The input handler was built on the tree, so it is released first. The clipboard outlives the
    // test and is emptied last.
    handler = nullptr;
    root = nullptr;
    kv::host::setClipboardText("");
}

// The selection box under the text, drawn on the GL device.
class LabelInputDrawing : public guitest::DrawingTest {};

TEST_F(LabelInputDrawing, TheSelectionIsAFilledBoxWithAnOutline)
{
    SmartPtr<FontBitmap> font = kv::test::monospaceFont(kAdvance, 12, false);
    SmartPtr<LabelInput> field(new LabelInput(
        parseNode(R"(<LabelInput x="4" y="4" width="56" height="20" selcolor="0x0000ff" selalpha="255"
                     selbordercolor="0xff0000"><Label id="label" width="56" height="20"/></LabelInput>)")
            .get()));
    ASSERT_NE(field->label, nullptr);
    field->label->setFont(font.get());
    field->applyText("abcdef");
    // Setting the indices directly does not update the pixel positions, so those are measured by
    // hand below: 1 * 8 = 8 and 4 * 8 = 32.
    field->selStart = 1;
    field->selEnd = 4;
    field->selStartX = field->measure(field->text, 1, Font::MeasureTrimmedRight);
    field->selEndX = field->measure(field->text, 4, Font::MeasureTrimmedRight);
    // The points tested below lie up to 4 pixels under the top of the box, so it has to be taller
    // than that for them to mean anything.
    ASSERT_GT(field->label->textHeight, 4.0f);

    kv::test::Picture picture = draw(field.get());
    // The field stands at x 4, so the fill runs from 4 + 8 = 12 to 4 + 32 = 36.
    const int top = 4, left = 4 + int(kAdvance), right = 4 + 4 * int(kAdvance);
    // The fill's alpha is 255, so the pixel has exactly the given colour, with nothing of the
    // black background mixed in.
    EXPECT_EQ(rgbAt(picture, left + 4, top + 4), 0x0000FFu) << "fill";
    EXPECT_EQ(rgbAt(picture, right - 2, top + 2), 0x0000FFu);
    // Three pixels away, to keep clear of the outline around the fill.
    EXPECT_EQ(rgbAt(picture, left - 3, top + 4), 0x000000u) << "left of the box";
    EXPECT_EQ(rgbAt(picture, right + 3, top + 4), 0x000000u) << "right of the box";
    // The outline lies one pixel outside the fill.
    EXPECT_EQ(rgbAt(picture, left - 1, top + 4), 0xFF0000u);

    // Only the index changes; selStartX and selEndX still hold 8 and 32. The indices therefore
    // decide whether a box is drawn.
    field->selEnd = field->selStart;
    picture = draw(field.get());
    EXPECT_EQ(rgbAt(picture, left + 4, top + 4), 0x000000u) << "no selection, no box";
}

} // namespace
