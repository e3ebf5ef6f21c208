// Buttons, switches and sliders played through a real window: SDL's own events
// go through the window's message bus and the input handler, as in the game.
// Situations out of the usual order: a press whose button hides before the
// release, the focus lost mid-press, two clicks in one frame.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/gui/Button.h"
#include "framework/gui/Label.h"
#include "framework/gui/LabelInput.h"
#include "framework/gui/Slider.h"
#include "framework/gui/Switch.h"
#include "framework/scene/InputHandler.h"
#include "tests/framework/gui/GuiTestSupport.h"
#include "tests/framework/gui/WindowEvents.h"
#include "tests/framework/scene/SceneTestSupport.h"
#include "tests/support/MemoryFont.h"

namespace {

using namespace QZ2;
using guitest::parseNode;

struct Clicks {
    int count = 0;
    static void record(void* self, void*) { ++static_cast<Clicks*>(self)->count; }
};

class GuiPlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!window.open())
            GTEST_SKIP() << "no window here";
        id = window.id;
    }

    // A 40 x 20 button at (100, 100) of four frames, counting its clicks.
    Button* addButton(Clicks& clicks)
    {
        auto* button = new Button(parseNode(R"(<Button id="b" x="100" y="100"/>)").get());
        button->setImage(scenetest::imageOf(40, 20, 4).get());
        button->object = &clicks;
        button->function = &Clicks::record;
        GameNode::addChild(button, root.get());
        return button;
    }

    void press(int x, int y) { guitest::pushMouseButton(id, SDL_MOUSEBUTTONDOWN, x, y); }
    void release(int x, int y) { guitest::pushMouseButton(id, SDL_MOUSEBUTTONUP, x, y); }
    void move(int x, int y, bool held = false) { guitest::pushMouseMotion(id, x, y, held); }
    void windowEvent(Uint8 what) { guitest::pushWindowEvent(id, what); }
    // A 200 x 20 text field at (100, 50) with the extra keys, its characters 8 pixels
    // wide (printable ASCII and the ellipsis).
    LabelInput* addField(const std::string& keys)
    {
        auto* field = new LabelInput(parseNode(R"(<LabelInput x="100" y="50" width="200" height="20" )" + keys +
                                               R"(><Label id="label"/></LabelInput>)")
                                         .get());
        GameNode::addChild(field, root.get());
        field->label->setFont(font.get());
        return field;
    }

    // A press off the button, dragged onto it and let go there: no click.
    void dragOntoTheButton()
    {
        press(300, 300);
        move(110, 110, true);
        release(110, 110);
        frame();
    }
    void frame()
    {
        window.pump();
        handler->update(16);
    }

    // The handler goes before the window whose bus it listens on.
    SmartPtr<FontBitmap> font = kv::test::monospaceFont(8, 12, true);
    guitest::PlayWindow window{"gui play"};
    Uint32 id = 0;
    SmartPtr<GameNode> root{new GameNode("root")};
    SmartPtr<InputHandler> handler{new InputHandler(root.get())};
};

// The button hides while held (its screen closes under the pointer); the release
// lands elsewhere. Hidden, it holds no hand cursor; shown again it looks and acts
// unpressed: a drag from elsewhere onto it is no click.
TEST_F(GuiPlay, AButtonHiddenMidPressForgetsThePress)
{
    Clicks clicks;
    Button* button = addButton(clicks);
    press(110, 110);
    frame();
    ASSERT_TRUE(button->isPressed());
    button->setVisible(false);
    release(400, 400);
    frame();
    EXPECT_FALSE(button->cursorCounter.isActive()) << "no hand cursor for a hidden button";
    button->setVisible(true);
    move(300, 300);
    frame();
    EXPECT_EQ(button->getFrameIndex(), Button::FrameNormal);
    dragOntoTheButton();
    EXPECT_EQ(clicks.count, 0);
}

// The window loses the focus while the button is held; the release happens in
// another program. Back in the game, the pointer over the button shows it hovered,
// not pressed, and a drag from elsewhere onto it is no click.
TEST_F(GuiPlay, TheFocusLostMidPressEndsThePress)
{
    Clicks clicks;
    Button* button = addButton(clicks);
    press(110, 110);
    frame();
    ASSERT_TRUE(button->isPressed());
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    frame();
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    move(115, 115);
    frame();
    EXPECT_FALSE(button->isPressed());
    EXPECT_EQ(button->getFrameIndex(), Button::FrameHover);
    dragOntoTheButton();
    EXPECT_EQ(clicks.count, 0);
}

// Press and release in one frame, twice: two clicks, each heard once.
TEST_F(GuiPlay, TwoClicksInOneFrameAreTwoClicks)
{
    Clicks clicks;
    addButton(clicks);
    press(110, 110);
    release(110, 110);
    frame();
    EXPECT_EQ(clicks.count, 1);

    Clicks toggles;
    auto* box = new Switch(parseNode(R"(<Switch x="200" y="100"/>)").get());
    box->setImage(scenetest::imageOf(20, 20, 8).get());
    box->object = &toggles;
    box->function = &Clicks::record;
    GameNode::addChild(box, root.get());
    for (int i = 0; i < 2; ++i) {
        press(210, 110);
        release(210, 110);
    }
    frame();
    EXPECT_EQ(toggles.count, 2);
    EXPECT_FALSE(box->isChecked());
}

// A slider dragged past both ends stops at them, and reports only values in range.
TEST_F(GuiPlay, ASliderDraggedPastItsEndsStopsThere)
{
    auto* slider = new Slider(parseNode(R"(<Slider x="100" y="300" width="220" height="20" minx="10" maxx="210" minvalue="2" maxvalue="12"><Button id="button" width="10" height="10"/></Slider>)")
                                  .get());
    GameNode::addChild(slider, root.get());
    struct Values {
        std::vector<float> seen;
        static void record(void* self, void* sender)
        {
            static_cast<Values*>(self)->seen.push_back(static_cast<Slider*>(sender)->value);
        }
    } values;
    slider->object = &values;
    slider->function = &Values::record;
    press(210, 305);
    move(700, 305, true);
    move(60, 305, true);
    move(0, 305, true);
    release(0, 305);
    frame();
    ASSERT_FALSE(values.seen.empty());
    for (float v : values.seen) {
        EXPECT_GE(v, 2.0f);
        EXPECT_LE(v, 12.0f);
    }
    EXPECT_FLOAT_EQ(values.seen.back(), 2.0f);
    EXPECT_FLOAT_EQ(slider->thumbHolder->getX(), 10.0f);
    EXPECT_FALSE(slider->thumb->isPressed());
}

} // namespace

// A text field pressed (a drag begins) and hidden before the release; shown again,
// the pointer moving without a button held selects nothing. The focus lost while
// Left is held: back in the game, the next key does not step the cursor again.
TEST_F(GuiPlay, ATextFieldForgetsItsDragAndHeldKeysWhenHiddenOrLeft)
{
    LabelInput* field = addField("");
    field->applyText("abcdef");

    press(100 + 3 * 8, 55);
    frame();
    ASSERT_TRUE(field->hasFocus);
    field->setVisible(false);
    release(500, 500);
    frame();
    field->setVisible(true);
    move(100 + 6 * 8, 55);
    frame();
    EXPECT_EQ(field->selStart, field->selEnd) << "a move without the button held selects nothing";
    EXPECT_EQ(field->cursor, 3);

    guitest::pushKey(id, SDL_KEYDOWN, SDLK_LEFT, SDL_SCANCODE_LEFT);
    frame();
    EXPECT_EQ(field->cursor, 2);
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    frame();
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    guitest::pushKey(id, SDL_KEYDOWN, SDLK_x, SDL_SCANCODE_X);
    frame();
    EXPECT_EQ(field->cursor, 2) << "Left was let go in another program";
}

// The focus lost mid-drag of a slider's thumb: back in the game, the pointer
// moving without a button held leaves the value alone.
TEST_F(GuiPlay, ASliderLeftMidDragByTheFocusStopsFollowingThePointer)
{
    auto* slider = new Slider(parseNode(R"(<Slider x="100" y="300" width="220" height="20" minx="10" maxx="210"><Button id="button" width="10" height="10"/></Slider>)")
                                  .get());
    GameNode::addChild(slider, root.get());
    press(210, 305);
    move(160, 305, true);
    frame();
    ASSERT_TRUE(slider->thumb->isPressed());
    const float value = slider->value;
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    frame();
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    move(300, 305);
    frame();
    EXPECT_FLOAT_EQ(slider->value, value);
    EXPECT_FALSE(slider->thumb->isPressed());
}

// A three-byte character typed into a field of four characters at most: it counts
// as one, the field fills to four and refuses a fifth, Backspace takes the
// character whole, and Left and Right step over it as one.
TEST_F(GuiPlay, AMultiByteCharacterIsOneCharacterOfTheLimit)
{
    LabelInput* field = addField(R"(maxlength="4")");
    press(105, 55);
    release(105, 55);
    guitest::pushText(id, "a\xE2\x80\xA6" "bc");
    frame();
    EXPECT_EQ(field->text.text, "a\xE2\x80\xA6" "bc");
    guitest::pushText(id, "d");
    frame();
    EXPECT_EQ(field->text.text, "a\xE2\x80\xA6" "bc") << "a fifth character is refused";
    for (int i = 0; i < 2; ++i) {
        guitest::pushKey(id, SDL_KEYDOWN, SDLK_LEFT, SDL_SCANCODE_LEFT);
        guitest::pushKey(id, SDL_KEYUP, SDLK_LEFT, SDL_SCANCODE_LEFT);
    }
    guitest::pushKey(id, SDL_KEYDOWN, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
    guitest::pushKey(id, SDL_KEYUP, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
    frame();
    EXPECT_EQ(field->text.text, "abc");
    EXPECT_EQ(field->cursor, 1);
    guitest::pushText(id, "\xE2\x80\xA6\xE2\x80\xA6"); // typed as two characters: the second is one too many
    frame();
    EXPECT_EQ(field->text.text, "a\xE2\x80\xA6" "bc");
    EXPECT_EQ(field->cursor, 2);
}

// Backspace held: the character before the cursor goes at the press, and one more
// with each repeat the desktop sends while the key is down, as Delete does.
TEST_F(GuiPlay, BackspaceDeletesAtThePressAndRepeatsWhileHeld)
{
    LabelInput* field = addField("");
    press(105, 55);
    release(105, 55);
    guitest::pushText(id, "abcdef");
    frame();
    ASSERT_EQ(field->text.text, "abcdef");
    guitest::pushKey(id, SDL_KEYDOWN, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
    frame();
    EXPECT_EQ(field->text.text, "abcde") << "gone at the press";
    for (int i = 0; i < 2; ++i) {
        guitest::pushKey(id, SDL_KEYDOWN, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, true);
        frame();
    }
    EXPECT_EQ(field->text.text, "abc") << "one more with each repeat";
    guitest::pushKey(id, SDL_KEYUP, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
    frame();
    EXPECT_EQ(field->text.text, "abc") << "the release deletes nothing";
}

namespace {

// A button on a screen (no dialog) taken out of the tree while held: the button
// itself made obsolete, or the panel it sits on. Out of the tree it holds no hand
// cursor and no press; put back, it looks and acts unpressed.
TEST_F(GuiPlay, AButtonTakenOutMidPressLetsGoOfThePress)
{
    for (const bool panelGoes : {false, true}) {
        SCOPED_TRACE(panelGoes ? "its panel made obsolete" : "the button made obsolete");
        Clicks clicks;
        SmartPtr<GameNode> panel(new GameNode("panel"));
        GameNode::addChild(panel, root.get());
        SmartPtr<Button> button(addButton(clicks));
        GameNode::addChild(button, panel);
        press(110, 110);
        frame();
        ASSERT_TRUE(button->isPressed());
        (panelGoes ? panel.get() : static_cast<GameNode*>(button.get()))->setObsolete(true);
        GameNode::purgeObsolete(root.get()); // the frame's purge, before the next input
        release(400, 400);
        frame();
        EXPECT_FALSE(button->isPressed());
        EXPECT_FALSE(button->cursorCounter.isActive()) << "no hand cursor for a button out of the tree";
        GameNode::addChild(button, panelGoes ? root.get() : panel.get());
        move(300, 300);
        frame();
        EXPECT_EQ(button->getFrameIndex(), Button::FrameNormal);
        dragOntoTheButton();
        EXPECT_EQ(clicks.count, 0);
        button->setObsolete(true);
        panel->setObsolete(true);
        GameNode::purgeObsolete(root.get());
    }
}

} // namespace
