// Buttons: keys, the state and frame table, clicks through press, move and
// release, fire keys, the link cursor and the web-link button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/gui/Button.h"
#include "framework/gui/ButtonURL.h"
#include "host/ShellOpen.h"
#include "tests/framework/gui/GuiTestSupport.h"
#include "tests/framework/scene/SceneTestSupport.h"

namespace {

using namespace QZ2;
using guitest::key;
using guitest::mouse;
using guitest::parseNode;

// Records each call-back with its argument.
struct Clicks {
    // Keeps one entry for each firing, in order, so a test can check both how often the call-back
    // ran and which sender it was given.
    std::vector<void*> senders;
    // The first argument is whatever the test stored in the button's object, and the cast back is
    // unchecked, so object must point to a Clicks whenever function is this one.
    static void record(void* self, void* sender) { static_cast<Clicks*>(self)->senders.push_back(sender); }
};

// A 20 x 10 button at (10, 10) showing a `frames`-frame image, its call-back recording.
SmartPtr<Button> makeButton(Clicks& clicks, int frames = 4, const std::string& keys = "")
{
    // The keys are pasted in as raw attributes, so a caller passes them already quoted, as in
    // firekey="10, 32, 65".
    SmartPtr<Button> button(new Button(parseNode("<Button id=\"b\" x=\"10\" y=\"10\" " + keys + "/>").get()));
    // The node gives no size, so the image gives the button its area: x 10 to 30 and y 10 to 20.
    // That is why the tests use (15, 15) as a hit and (50, 50) as a miss.
    button->setImage(scenetest::imageOf(20, 10, frames).get());
    // The button gets the bare address of the caller's Clicks. Callers declare the Clicks before
    // the button, so it is destroyed after it.
    button->object = &clicks;
    button->function = &Clicks::record;
    return button;
}

TEST(Button, ReadsEnabledSoundsAndFireKeys)
{
    SmartPtr<Button> button(new Button(
        parseNode(R"(<Button enabled="" clicksound="c" oversound="o" disabledsound="" soundsection="s" firekey=" 10, 0x20,,#41"/>)")
            .get()));
    // An attribute that is present but empty switches the button off, while a missing one leaves
    // it on, as the plain button below shows.
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->sounds.at("click"), "c");
    EXPECT_EQ(button->sounds.at("over"), "o");
    // An empty sound name leaves no entry at all, rather than an entry with an empty text.
    EXPECT_EQ(button->sounds.count("disabled"), 0u);
    EXPECT_EQ(button->sounds.at("section"), "s");
    // The list mixes notations: 10 is decimal, 0x20 is 32 and #41 is hexadecimal for 65. Blanks
    // are ignored and the empty entry between the two commas is dropped.
    EXPECT_EQ(std::vector<int>(button->fireKeys.begin(), button->fireKeys.end()), (std::vector<int>{10, 32, 0x41}));

    SmartPtr<Button> plain(new Button(nullptr));
    EXPECT_TRUE(plain->isEnabled());
    EXPECT_TRUE(plain->sounds.empty());
    // The qualified name picks the member inherited from the listener interface. A button listens
    // from the start but is not exclusive, so unlike a dialog it does not cut off other listeners.
    EXPECT_TRUE(plain->iInputListener::enabled);
    EXPECT_FALSE(plain->exclusive);
}

// One row of the table: the number of frames in the image, the flag bits set together, and the
// frame index that must result.
struct FrameCase {
    int frames;
    int flags;
    int frame;
};

class ButtonFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(ButtonFrames, FollowTheFlagsAndStayWithinTheImage)
{
    const FrameCase& c = GetParam();
    Clicks clicks;
    SmartPtr<Button> button = makeButton(clicks, c.frames);
    button->setFlag(c.flags, true);
    EXPECT_EQ(button->getFrameIndex(), c.frame);
    // The index is computed from the flags, so the frame the button holds is compared as well, to
    // show that it was switched along with them.
    EXPECT_EQ(button->frame, button->image->frames[c.frame].get());
}

// Hover and Pressed give frame 1 each and frame 2 together, and Disabled gives 3 whatever else is
// set. The result is then capped at the last frame: Disabled shows 2 of three frames and 0 of one,
// and Hover with Pressed shows 1 of two.
const FrameCase kFrameCases[] = {
    {4, 0, 0},
    {4, Button::Hover, 1},
    {4, Button::Pressed, 1},
    {4, Button::Hover | Button::Pressed, 2},
    {4, Button::Disabled, 3},
    {4, Button::Disabled | Button::Hover | Button::Pressed, 3},
    {3, Button::Disabled, 2},
    {2, Button::Hover | Button::Pressed, 1},
    {1, Button::Disabled, 0},
};
INSTANTIATE_TEST_SUITE_P(Table, ButtonFrames, ::testing::ValuesIn(kFrameCases));

TEST(Button, FrameCountsOfThreeOrMoreAreSupported)
{
    SmartPtr<Button> button(new Button(nullptr));
    // Two frames are not a supported count, yet the table above shows that a button with such an
    // image still picks a frame within it.
    EXPECT_FALSE(button->isFrameCountSupported(2));
    EXPECT_TRUE(button->isFrameCountSupported(3));
    EXPECT_TRUE(button->isFrameCountSupported(8));
}

TEST(Button, PressMoveOffMoveBackReleaseFiresOnce)
{
    Clicks clicks;
    SmartPtr<Button> button = makeButton(clicks);
    std::vector<int> frames;
    // Moves made during a press pass true as the third argument; plain hovering, as in the link
    // cursor test, leaves it out.
    auto down = mouse(15, 15), off = mouse(50, 50, true), back = mouse(15, 15, true), up = mouse(15, 15);
    EXPECT_TRUE(button->onMouseDown(&down));
    frames.push_back(button->getFrameIndex());
    // A move is not claimed even while the button is pressed, although it changes the frame.
    EXPECT_FALSE(button->onMouseMove(&off));
    frames.push_back(button->getFrameIndex());
    EXPECT_FALSE(button->onMouseMove(&back));
    frames.push_back(button->getFrameIndex());
    EXPECT_TRUE(button->onMouseUp(&up));
    frames.push_back(button->getFrameIndex());
    // The frames follow the flags: 2 when pressed under the mouse, 1 when dragged off with the
    // press kept, 2 when dragged back, and 0 after the release, which clears hover along with the
    // press.
    EXPECT_EQ(frames, (std::vector<int>{2, 1, 2, 0}));
    ASSERT_EQ(clicks.senders.size(), 1u);
    EXPECT_EQ(clicks.senders[0], static_cast<void*>(button.get()));
}

TEST(Button, PressOutsideThenDragOntoItNeitherHoversNorFires)
{
    Clicks clicks;
    SmartPtr<Button> button = makeButton(clicks);
    auto down = mouse(50, 50), onto = mouse(15, 15, true), up = mouse(15, 15);
    EXPECT_FALSE(button->onMouseDown(&down));
    button->onMouseMove(&onto);
    EXPECT_FALSE(button->isHovered());
    // The release is not claimed because the press was not the button's own.
    EXPECT_FALSE(button->onMouseUp(&up));
    EXPECT_TRUE(clicks.senders.empty());
    EXPECT_TRUE(button->isHovered()); // released over it: hovering from now on
}

TEST(Button, DisabledButtonShowsItsFrameAndNeverFires)
{
    Clicks clicks;
    SmartPtr<Button> button = makeButton(clicks);
    button->setEnabled(false);
    auto over = mouse(15, 15), down = mouse(15, 15), up = mouse(15, 15);
    button->onMouseMove(&over);
    EXPECT_FALSE(button->onMouseDown(&down));
    EXPECT_FALSE(button->onMouseUp(&up));
    EXPECT_EQ(button->getFrameIndex(), 3);
    EXPECT_TRUE(clicks.senders.empty());
    auto press = key(32);
    // Keys can be added after construction. This one would fire if the button were enabled, so the
    // refusals below come from the disabled state.
    button->fireKeys.pushBack(32);
    EXPECT_FALSE(button->onKeyDown(&press));
    EXPECT_FALSE(button->onKeyUp(&press));
    EXPECT_TRUE(clicks.senders.empty());
}

TEST(Button, FireKeysPressOnDownAndFireOnUp)
{
    Clicks clicks;
    SmartPtr<Button> button = makeButton(clicks, 4, "firekey=\"10, 32, 65\"");
    for (int character : {10, 32, 65}) {
        auto k = key(character);
        EXPECT_TRUE(button->onKeyDown(&k)) << character;
        EXPECT_EQ(button->getFrameIndex(), 1) << "pressed while the mouse is elsewhere";
        EXPECT_TRUE(button->onKeyUp(&k));
        EXPECT_EQ(button->getFrameIndex(), 0);
    }
    // Each down and up pair fires once, on the up, which makes three for the three keys.
    EXPECT_EQ(clicks.senders.size(), 3u);
    auto other = key(66);
    EXPECT_FALSE(button->onKeyDown(&other));
    EXPECT_FALSE(button->onKeyUp(&other));
    // A key-up fires even when its key-down went elsewhere.
    auto space = key(32);
    EXPECT_TRUE(button->onKeyUp(&space));
    EXPECT_EQ(clicks.senders.size(), 4u);
}

TEST(Button, WithoutFunctionNothingFiresButTheClickIsHandled)
{
    Clicks clicks;
    SmartPtr<Button> button = makeButton(clicks);
    button->function = nullptr;
    auto down = mouse(15, 15), up = mouse(15, 15);
    button->onMouseDown(&down);
    // The press decides whether the release is claimed; a missing function only leaves out the
    // call.
    EXPECT_TRUE(button->onMouseUp(&up));
    EXPECT_TRUE(clicks.senders.empty());
}

TEST(Button, AsksForTheLinkCursorWhileHoveredOrPressedAndEnabled)
{
    // The request count is shared by the whole process, so the test compares with the value found
    // at the start and not with zero.
    const int before = MouseCursorCounter::requestCount(MouseCursorCounter::Link);
    {
        Clicks clicks;
        SmartPtr<Button> button = makeButton(clicks);
        auto over = mouse(15, 15), away = mouse(50, 50);
        button->onMouseMove(&over);
        EXPECT_EQ(MouseCursorCounter::requestCount(MouseCursorCounter::Link), before + 1);
        button->setEnabled(false);
        // Disabling withdraws the request but keeps the hover, so enabling again restores the
        // request without another mouse move.
        EXPECT_EQ(MouseCursorCounter::requestCount(MouseCursorCounter::Link), before);
        button->setEnabled(true);
        EXPECT_EQ(MouseCursorCounter::requestCount(MouseCursorCounter::Link), before + 1);
        button->onMouseMove(&away);
        EXPECT_EQ(MouseCursorCounter::requestCount(MouseCursorCounter::Link), before);
        button->onMouseMove(&over);
        button->resetInput();
        EXPECT_EQ(MouseCursorCounter::requestCount(MouseCursorCounter::Link), before);
        EXPECT_FALSE(button->isHovered());
        // Hovers once more so that the button still holds a request when the block ends and its
        // destructor has one to give back.
        button->onMouseMove(&over);
    }
    EXPECT_EQ(MouseCursorCounter::requestCount(MouseCursorCounter::Link), before) << "given back when destroyed";
}

TEST(Button, HitTestNeedsAShape)
{
    SmartPtr<Button> button(new Button(nullptr));
    // With a size of zero even the button's own corner is no hit.
    EXPECT_FALSE(button->hitTest(0, 0));
    button->setSize(10, 10);
    EXPECT_TRUE(button->hitTest(5, 5));
    EXPECT_FALSE(button->hitTest(12, 5));
}

TEST(Button, WithAThresholdOnlyOpaquePixelsHit)
{
    // 10 x 10, the left half opaque, the right half transparent.
    SmartPtr<Image> image = scenetest::imageOf(10, 10, 1);
    // The cast holds because imageOf keeps its pixels in memory. They lie row by row, so pixel (x,
    // y) of this image is at y * 10 + x.
    auto* data = static_cast<scenetest::MemoryImageData*>(image->getFirstFrame()->imageData.get());
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 5; ++x)
            data->pixels[size_t(y * 10 + x)] = 0xFF000000u;
    SmartPtr<Button> masked(new Button(parseNode(R"(<Button x="20" y="20" hitmaskthreshold="128"/>)").get()));
    masked->setImage(image.get());
    // Points are taken relative to the button at (20, 20): 22 is column 2 with alpha 255, above
    // the threshold of 128; 28 is column 8 with alpha 0; and 35 lies beyond the image.
    EXPECT_TRUE(masked->hitTest(22, 25));
    EXPECT_FALSE(masked->hitTest(28, 25));
    EXPECT_FALSE(masked->hitTest(35, 25));
    SmartPtr<Button> plain(new Button(parseNode(R"(<Button x="20" y="20"/>)").get()));
    plain->setImage(image.get());
    EXPECT_TRUE(plain->hitTest(28, 25)) << "without a threshold the shape alone counts";
    EXPECT_EQ(masked->getMaskFrame(), image->getFirstFrame());
    SmartPtr<Button> bare(new Button(nullptr));
    EXPECT_EQ(bare->getMaskFrame(), nullptr);
}

TEST(Button, AnswersItsInterfaces)
{
    SmartPtr<Button> button(new Button(nullptr));
    // With several bases the interface pointer can differ from the button's own address, so each
    // answer is compared with the matching cast.
    EXPECT_EQ(button->queryInterface<iInputListener>(), static_cast<iInputListener*>(button.get()));
    EXPECT_EQ(button->queryInterface<iGuiMethod>(), static_cast<iGuiMethod*>(button.get()));
    EXPECT_EQ(button->queryInterface<iHitMask>(), static_cast<iHitMask*>(button.get()));
    EXPECT_EQ(button->queryInterface<iRenderable>(), static_cast<iRenderable*>(button.get()));
    EXPECT_TRUE(button->isKindOf(types::iGuiMethod));
}

TEST(ButtonURL, OpensOnlyWhenACallBackIsSetAndStillCallsIt)
{
    // An opener that does not exist: the shell call fails quietly.
    const std::string previous = kv::host::setShellOpener("/nonexistent/opener");
    SmartPtr<ButtonURL> button(new ButtonURL(parseNode(R"(<ButtonURL url="https://example.org/" width="10" height="10"/>)").get()));
    EXPECT_EQ(button->url, "https://example.org/");
    Clicks clicks;
    auto down = mouse(5, 5), up = mouse(5, 5);
    button->onMouseDown(&down);
    EXPECT_TRUE(button->onMouseUp(&up));
    EXPECT_TRUE(clicks.senders.empty());
    button->object = &clicks;
    button->function = &Clicks::record;
    button->onMouseDown(&down);
    button->onMouseUp(&up);
    EXPECT_EQ(clicks.senders.size(), 1u);
    // The opener is a process-wide setting, so the previous one is put back for later tests.
    kv::host::setShellOpener(previous);
}

TEST(ButtonURL, AFileThatDoesNotLoadKeepsTheSpriteImage)
{
    SmartPtr<ButtonURL> button(new ButtonURL(parseNode(R"(<ButtonURL file="missing/none.png" width="10" height="10"/>)").get()));
    // No sprite image was set before the failed load, so there is still none, and the size from
    // the data stands.
    EXPECT_EQ(button->getImage(), nullptr);
    EXPECT_EQ(button->getWidth(), 10);
}

} // namespace
