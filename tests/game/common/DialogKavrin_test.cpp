// The game dialog base in a running scene: the fade in, the burst and the fading
// close frame by frame, the close order, input while fading, the darkened
// background read back from the screen, and dialogs that outlive nothing.
#include <gtest/gtest.h>

#include "framework/gui/Button.h"
#include "framework/render/Image.h"
#include "framework/render/ImageData.h"
#include "framework/render/ImageFrame.h"
#include "game/common/DialogKavrin.h"
#include "tests/game/common/DialogTestSupport.h"

namespace {

using namespace QZ2;
using kv::test::GameDialogTest;

// Notes how often a close call-back ran and whether the dialog was still in the scene at that
// moment. The flag starts as true, so a call-back that never ran cannot pass for one that came
// after the scene's close.
struct Calls {
    int count = 0;
    bool shownWhenCalled = true;
    SceneKavrin* scene = nullptr;
    static void record(void* object, void*)
    {
        auto* calls = static_cast<Calls*>(object);
        ++calls->count;
        calls->shownWhenCalled = calls->scene && calls->scene->isDialogShown("DLG");
    }
};

// Gives each test a blueprint for the dialog "DLG". It stands at 10,8 and its button at 2,2 inside
// it, so the button covers 12 to 20 across and 10 to 18 down: a click at 14,12 hits the button and
// one at 2,2 misses the dialog altogether.
class DialogKavrinTest : public GameDialogTest {
protected:
    void SetUp() override
    {
        GameDialogTest::SetUp();
        // A fatal failure in the base set-up returns from that function alone, so it has to be
        // asked for here before the scene is used.
        if (HasFatalFailure())
            return;
        dialogBlueprint(R"(<DialogKavrin id="DLG" x="10" y="8" width="20" height="12">
            <Vector id="components"><Button id="b" name="BUTTON_X" x="2" y="2" width="8" height="8"/></Vector>
        </DialogKavrin>)");
    }

    // Gets the dialog from the scene and shows it, without starting a fade or burst; tests that
    // want one call it themselves afterwards.
    DialogKavrin* open()
    {
        Dialog* made = scene->getDialog("DLG");
        EXPECT_NE(made, nullptr);
        EXPECT_TRUE(made && made->isKindOf(kv::types::DialogKavrin));
        auto* dialog = static_cast<DialogKavrin*>(made);
        scene->showDialog(dialog);
        return dialog;
    }
};

TEST_F(DialogKavrinTest, FadeInAndBurstInFrameByFrame)
{
    struct Row {
        int ms;
        int alpha;
        bool input;
        bool buffered;
    };
    DialogKavrin* fading = open();
    EXPECT_EQ(takePlayed(), std::vector<std::string>{"SOUND_UI_DIALOG_OPEN"});
    fading->fadeIn();
    int at = 0;
    // Alpha follows 255 x ms / 300: 100 ms gives 85 and 280 ms gives 238. Input, buffer mode and
    // the visible components all switch together at 300 ms, not gradually.
    for (const Row& row : {Row{0, 0, false, true}, Row{100, 85, false, true}, Row{280, 238, false, true},
                           Row{300, 255, true, false}, Row{400, 255, true, false}}) {
        // The rows hold times since the start of the fade, so just the difference to the previous
        // row is run.
        run(row.ms - at);
        at = row.ms;
        EXPECT_EQ(fading->alpha, row.alpha) << row.ms;
        EXPECT_EQ(fading->enabled, row.input) << row.ms;
        EXPECT_EQ(fading->recurseChildren, row.input) << row.ms;
        EXPECT_EQ(fading->useBuffer, row.buffered) << row.ms;
        EXPECT_EQ(fading->componentContainer->visible, !row.buffered) << row.ms;
    }

    // A burst of 301 ms fades in over 150 ms and scales without buffer mode.
    properties().setInt("DIALOG_BURST_TIME", 301);
    // The last 101 of the 301 ms are the shrink back to normal size, which leaves 200 ms for the
    // growth.
    properties().setInt("DIALOG_BURST_LAST_BIT", 101);
    scene->closeDialog("DLG");
    DialogKavrin* bursting = open();
    bursting->burstIn();
    EXPECT_FALSE(bursting->enabled);
    EXPECT_FALSE(bursting->useBuffer);
    // At 140 ms an even growth stands at 0.5 + 0.7 x 140 / 200 = 0.99, and the 150 ms fade is not
    // quite done.
    run(140);
    EXPECT_LT(bursting->alpha, 255);
    EXPECT_GT(bursting->scaleX, 0.9f) << "growing from 0.5 towards 1.2 over 200 ms";
    EXPECT_LT(bursting->scaleX, 1.2f);
    run(20);
    EXPECT_EQ(bursting->alpha, 255) << "150 ms of fade";
    EXPECT_FALSE(bursting->enabled);
    // 280 ms in, the dialog is 80 ms into its shrink from 1.2 to 1, so it is still a little too
    // large and takes no input.
    run(120);
    EXPECT_FALSE(bursting->enabled) << "the last shrink is still running";
    EXPECT_GT(bursting->scaleX, 1.0f);
    run(60);
    EXPECT_TRUE(bursting->enabled);
    EXPECT_FLOAT_EQ(bursting->scaleX, 1.0f);
    EXPECT_FLOAT_EQ(bursting->scaleY, 1.0f);
}

// The burst grows the dialog about its own middle: every frame of it shows the dialog
// centred where it settles, never pinned at its top-left corner.
TEST_F(DialogKavrinTest, TheBurstGrowsAndShrinksAboutTheDialogsMiddle)
{
    properties().setInt("DIALOG_BURST_TIME", 301);
    properties().setInt("DIALOG_BURST_LAST_BIT", 101);
    DialogKavrin* bursting = open();
    const float w = bursting->getWidth(), h = bursting->getHeight();
    // The middle is taken before the burst starts, because the scale of a running burst goes into
    // localToGlobal.
    const Point_t<float> middle = bursting->localToGlobal(w / 2, h / 2);
    bursting->burstIn();
    // The steps add up to 1, 41, 141, 241 and 341 ms: three looks at the growth, one at the shrink
    // and one after the end.
    for (int ms : {1, 40, 100, 100, 100}) {
        run(ms);
        const Point_t<float> a = bursting->localToGlobal(0, 0);
        const Point_t<float> b = bursting->localToGlobal(w, h);
        EXPECT_NEAR((a.x + b.x) / 2, middle.x, 0.01f) << "scale " << bursting->scaleX;
        EXPECT_NEAR((a.y + b.y) / 2, middle.y, 0.01f) << "scale " << bursting->scaleX;
        // The width has to follow the scale too; otherwise a dialog that never scaled would pass
        // the two checks of the middle.
        EXPECT_NEAR(b.x - a.x, w * bursting->scaleX, 0.01f);
    }
    EXPECT_FLOAT_EQ(bursting->scaleX, 1.0f);
    EXPECT_EQ(bursting->localToGlobal(0, 0), Point_t<float>(10, 8)) << "settled where the blueprint puts it";
}

TEST_F(DialogKavrinTest, CloseFadesThenLeavesTheSceneThenCallsBackOnceAndSoundsAtOnce)
{
    DialogKavrin* dialog = open();
    run(40);
    // Throws away the opening sound, so that the next look finds the closing one alone.
    takePlayed();
    Calls calls{0, true, scene.get()};
    dialog->object = &calls;
    dialog->function = &Calls::record;
    dialog->close();
    dialog->close(); // a second close changes nothing
    EXPECT_EQ(takePlayed(), std::vector<std::string>{"SOUND_UI_DIALOG_CLOSE"}) << "the sound plays at once";
    EXPECT_TRUE(dialog->useBuffer);
    EXPECT_FALSE(dialog->enabled);
    // The fade out takes 300 ms: at 280 the dialog is still shown and nothing has been called, and
    // 20 ms later both have changed.
    run(280);
    EXPECT_TRUE(scene->isDialogShown("DLG"));
    EXPECT_EQ(calls.count, 0);
    run(20);
    EXPECT_EQ(calls.count, 1);
    EXPECT_FALSE(calls.shownWhenCalled) << "the scene closed the dialog before the call-back";
    // The cache has let go of the dialog as well, so the next open() asks the scene for it anew.
    EXPECT_EQ(scene->dialogCache.count("DLG"), 0u);
    run(200);
    EXPECT_EQ(calls.count, 1);
    EXPECT_TRUE(takePlayed().empty());

    // Without a function: only the fade, the scene's close and the sound.
    DialogKavrin* plain = open();
    takePlayed();
    plain->close();
    run(320);
    EXPECT_FALSE(scene->isDialogShown("DLG"));
    EXPECT_EQ(takePlayed(), std::vector<std::string>{"SOUND_UI_DIALOG_CLOSE"});

    // Switched off, neither sound plays.
    DialogKavrin* silent = static_cast<DialogKavrin*>(scene->getDialog("DLG"));
    // The opening sound is played by showDialog, so the switch has to be set between getting and
    // showing the dialog; open() would be too late.
    silent->playSounds = false;
    scene->showDialog(silent);
    silent->close();
    run(320);
    EXPECT_TRUE(takePlayed().empty());
}

TEST_F(DialogKavrinTest, CloseSelfKeepsTheFunctionAndMakesTheDialogItsObject)
{
    DialogKavrin* dialog = open();
    // A lambda without captures can become a plain function pointer, and it can still reach a
    // static local. The assignment below resets it, since the initialiser runs just once per
    // process.
    static void* seen = nullptr;
    seen = nullptr;
    dialog->object = &seen;
    dialog->function = [](void* object, void*) { seen = object; };
    dialog->setComponentCallback("BUTTON_X", dialog, &DialogKavrin::closeSelf);
    click(14, 12);
    // closeSelf puts the dialog in place of the object set above as soon as the button is clicked,
    // while the function stays and receives the dialog when the fade ends.
    EXPECT_EQ(dialog->object, dialog);
    run(320);
    EXPECT_EQ(seen, static_cast<void*>(dialog));
}

TEST_F(DialogKavrinTest, ClicksWhileFadingDoNothing)
{
    // The button under the dialog covers 64 by 48, so it would count any click that the dialog
    // lets through, on its own area or beside it.
    int below = 0;
    auto* under = new Button(kv::test::xmlNode(R"(<Button x="0" y="0" width="64" height="48"/>)").get());
    under->object = &below;
    under->function = [](void* count, void*) { ++*static_cast<int*>(count); };
    scene->addComponent(under, false);
    DialogKavrin* dialog = open();
    int pressed = 0;
    dialog->setComponentCallback("BUTTON_X", &pressed, [](void* count, void*) { ++*static_cast<int*>(count); });
    dialog->fadeIn();
    click(14, 12);
    click(2, 2);
    EXPECT_EQ(pressed + below, 0) << "fading in";
    run(300);
    click(14, 12);
    EXPECT_EQ(pressed, 1);
    dialog->close();
    // The dialog is still in the scene while it fades out: its own button is deaf, and the click
    // beside it does not reach the button below either.
    click(14, 12);
    click(2, 2);
    EXPECT_EQ(pressed, 1) << "fading out";
    EXPECT_EQ(below, 0);
    run(320);
    click(2, 2);
    EXPECT_EQ(below, 1) << "closed, the dialog no longer cuts the scene off";
}

TEST_F(DialogKavrinTest, DarkenFlagFromData)
{
    struct Case {
        const char* attribute;
        bool darkens;
    };
    // Just a missing or empty attribute and the word "false" leave the background alone. Any other
    // text given here darkens it, even "0".
    for (const Case& c : {Case{"", false}, Case{R"(dodarkenbackground="")", false},
                          Case{R"(dodarkenbackground="false")", false}, Case{R"(dodarkenbackground="0")", true},
                          Case{R"(dodarkenbackground="true")", true}, Case{R"(dodarkenbackground="yes")", true}}) {
        SmartPtr<PropertyNode> node = kv::test::xmlNode(std::string("<DialogKavrin ") + c.attribute + "/>");
        SmartPtr<DialogKavrin> dialog(new DialogKavrin(node.get()));
        EXPECT_EQ(dialog->darkenBackground, c.darkens) << c.attribute;
        EXPECT_TRUE(dialog->playSounds);
    }
    // Without a node the dialog hands out the one shared empty node; comparing addresses shows
    // that it is not a copy.
    SmartPtr<DialogKavrin> bare(new DialogKavrin(nullptr));
    EXPECT_EQ(&bare->data(), &emptyPropertyNode());
}

TEST_F(DialogKavrinTest, TheDarkenedBackgroundUsesTheLowByteOfTheAlpha)
{
    // 384 is 0x180, whose low byte is 0x80 = 128. White under black at that alpha leaves 255 - 128
    // = 127.
    properties().setInt("DIALOG_BACKGROUND_ALPHA", 384);
    for (bool framed : {true, false}) {
        SmartPtr<PropertyNode> node = kv::test::xmlNode(
            R"(<DialogKavrin dodarkenbackground="true" x="20" y="10" width="16" height="12" movable="true"/>)");
        auto* dialog = new DialogKavrin(node.get());
        dialog->name = "DARK";
        // The dialog has no blueprint, so it is put into the cache by hand under the name that
        // closeDialog is given below.
        scene->dialogCache["DARK"] = dialog;
        if (framed)
            dialog->setLayer(solidLayer(16, 12, 0xFFFF0000).get());
        scene->showDialog(dialog);
        // The data asks for a movable dialog, but darkening overrides that. The dialog itself goes
        // to 0 and its component container takes over the 20, so the contents keep their place on
        // the screen.
        EXPECT_FALSE(dialog->movable);
        EXPECT_EQ(dialog->getX(), 0.0f);
        EXPECT_EQ(dialog->componentContainer->getX(), 20.0f);
        EXPECT_EQ(dialog->frameImage != nullptr, framed);
        const kv::test::Picture picture = draw(0xFFFFFF);
        const uint32_t outside = rgbAt(picture, 4, 4);
        EXPECT_NEAR(int(outside & 0xFF), 127, 2) << framed << ": white under black at alpha 128";
        if (framed) {
            EXPECT_EQ(rgbAt(picture, 26, 15), 0xFF0000u) << "the frame where the dialog stood";
        }
        scene->closeDialog("DARK");
        frame();
    }
    // With both dialogs closed the corner is plain white again, so no darkening is left behind.
    const kv::test::Picture clear = draw(0xFFFFFF);
    EXPECT_EQ(rgbAt(clear, 4, 4), 0xFFFFFFu);
}

// The notice board lifts its box above a newer dialog by showing it again: the
// box must stay where it stood, its components on its frame.
TEST_F(DialogKavrinTest, ADarkenedDialogShownAgainStaysWhereItWas)
{
    SmartPtr<PropertyNode> node =
        kv::test::xmlNode(R"(<DialogKavrin dodarkenbackground="true" x="20" y="10" width="16" height="12">
            <Vector id="components"><Button id="b" name="BUTTON_X" x="2" y="2" width="8" height="8"/></Vector>
        </DialogKavrin>)");
    auto* dialog = new DialogKavrin(node.get());
    dialog->name = "DARK";
    scene->dialogCache["DARK"] = dialog;
    dialog->setLayer(solidLayer(16, 12, 0xFFFF0000).get());
    auto* button = static_cast<Button*>(dialog->findComponent("BUTTON_X"));
    ASSERT_NE(button, nullptr);
    button->setImage(solidLayer(8, 8, 0xFF0000FF).get());
    int clicks = 0;
    button->object = &clicks;
    button->function = [](void* count, void*) { ++*static_cast<int*>(count); };
    // Showing moves the position from the dialog to its container. A second show that did so again
    // would lose the 20,10 or add it twice, so the place is checked after three shows.
    for (int shown = 1; shown <= 3; ++shown) {
        SCOPED_TRACE(shown);
        scene->showDialog(dialog);
        frame();
        EXPECT_EQ(dialog->getX(), 0.0f);
        EXPECT_EQ(dialog->componentContainer->getX(), 20.0f);
        EXPECT_EQ(dialog->componentContainer->getY(), 10.0f);
        const kv::test::Picture picture = draw(0xFFFFFF);
        // The frame covers 20 to 36 across and 10 to 22 down, the button 22 to 30 and 12 to 20. So
        // 34,20 is bare frame, 25,15 is button and 4,4 is outside both.
        EXPECT_EQ(rgbAt(picture, 34, 20), 0xFF0000u) << "the frame where the dialog stood";
        EXPECT_EQ(rgbAt(picture, 25, 15), 0x0000FFu) << "the button on its frame";
        EXPECT_NEAR(int(rgbAt(picture, 4, 4) & 0xFF), 127, 2) << "the darkening, not the frame, at the corner";
        click(25, 15);
        // The count rises by exactly one per round, so showing again must not make the button
        // answer a click twice.
        EXPECT_EQ(clicks, shown) << "the button takes its clicks where it shows";
    }
}

TEST_F(DialogKavrinTest, ADialogMidFadeGoesWithItsScene)
{
    // The close call-back's object is the scene itself, as the level scene does.
    static int called = 0;
    called = 0;
    auto* doomed = new SceneKavrin(kv::test::xmlNode(R"(<SceneKavrin id="SCENE_DOOMED"/>)").get());
    manager->addScene("SCENE_DOOMED", doomed);
    manager->activateScene("SCENE_DOOMED");
    frame();
    auto* closing = static_cast<DialogKavrin*>(doomed->getDialog("DLG"));
    doomed->showDialog(closing);
    closing->object = doomed;
    closing->function = [](void*, void*) { ++called; };
    closing->close();
    // The second name gives another dialog from the same blueprint, so one scene holds a closing
    // fade and a burst at the same time.
    auto* bursting = static_cast<DialogKavrin*>(doomed->getDialog("DLG", "OTHER"));
    doomed->showDialog(bursting);
    bursting->burstIn();
    // 60 ms into the 300 ms fade, the close call-back is still pending when the scene is taken
    // away.
    run(60);

    manager->activateScene("SCENE_TEST");
    frame();
    doomed->setObsolete(true);
    manager->eraseScene("SCENE_DOOMED");
    // Runs well past the time when the fade would have ended. An animation that outlived its scene
    // would now reach for the dialog, or call back with a scene that is gone.
    run(1000);
    EXPECT_EQ(called, 0);
}

} // namespace

namespace {

// The game asks for a fading dialog again half way through its fade (getDialog
// hides it, showDialog shows it anew): it fades in once more from where a fresh
// fade starts, only brightening, and takes input once that fade is done, not
// after an old fade that jumps back to nothing.
TEST_F(DialogKavrinTest, AFadingDialogShownAgainFadesInOnceWithoutAFlash)
{
    DialogKavrin* dialog = open();
    dialog->fadeIn();
    // Half of the 300 ms fade, so the old fade would have another 150 ms to go when the new one
    // starts.
    run(150);
    ASSERT_GT(dialog->alpha, 0);
    ASSERT_LT(dialog->alpha, 255);
    Dialog* again = scene->getDialog("DLG");
    ASSERT_EQ(again, dialog);
    scene->showDialog(dialog);
    dialog->fadeIn();
    // Taken after the new fadeIn, so the step back to the start of a fresh fade does not count as
    // darkening.
    int last = dialog->alpha;
    int inputAt = -1;
    // Goes frame by frame because a flash may last a single frame, and up to 700 ms to pass the
    // ends of both the old and the new fade.
    for (int ms = kFrameMs; ms <= 700; ms += kFrameMs) {
        frame();
        EXPECT_GE(dialog->alpha, last) << ms << " ms after showing again: the dialog only brightens";
        last = dialog->alpha;
        // Keeps the first frame that takes input. Had the old fade switched it on, that would be
        // about 150 ms and fail the lower bound below.
        if (inputAt < 0 && dialog->enabled)
            inputAt = ms;
    }
    EXPECT_EQ(dialog->alpha, 255);
    EXPECT_GE(inputAt, 300) << "input comes with the end of the new fade (300 ms here)";
    EXPECT_LE(inputAt, 300 + kFrameMs);
}

} // namespace

namespace {

// The game asks for a dialog again while it fades out after a close: it comes
// back up and stays, whole and listening; the close it superseded neither takes
// it out of the scene afterwards nor calls back.
TEST_F(DialogKavrinTest, ADialogShownAgainWhileItClosesStaysUp)
{
    DialogKavrin* dialog = open();
    run(40);
    Calls calls{0, true, scene.get()};
    dialog->object = &calls;
    dialog->function = &Calls::record;
    dialog->close();
    run(140);
    ASSERT_TRUE(scene->isDialogShown("DLG"));
    // The closing dialog is still in the cache, so the scene gives back the same object and not a
    // second one.
    ASSERT_EQ(scene->getDialog("DLG"), dialog);
    // No fadeIn follows, so showing alone has to bring back the full alpha and the input that
    // close() had taken away.
    scene->showDialog(dialog);
    // The old close had 160 ms left. 600 ms lets it come due, so a removal or call-back that was
    // still pending would show up here.
    run(600);
    EXPECT_TRUE(scene->isDialogShown("DLG"));
    EXPECT_EQ(scene->dialogCache.count("DLG"), 1u);
    EXPECT_EQ(dialog->alpha, 255);
    EXPECT_TRUE(dialog->enabled);
    EXPECT_TRUE(dialog->recurseChildren);
    EXPECT_EQ(calls.count, 0);
}

} // namespace
