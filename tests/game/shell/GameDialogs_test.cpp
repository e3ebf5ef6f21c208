// The shell's dialogs in a running scene: the pause's silence and its cancelled
// mute, the in-game menu's stop question, help pages, high-score rows, credits,
// and the settings dialog over the registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "framework/app/HighScoreTable.h"
#include "framework/core/Platform.h"
#include "framework/gui/Button.h"
#include "framework/gui/Label.h"
#include "framework/gui/Slider.h"
#include "framework/gui/Switch.h"
#include "framework/platform/GameWindow.h"
#include "framework/platform/Message.h"
#include "framework/resources/ResourceSection.h"
#include "game/common/KavrinScoreEntry.h"
#include "game/shell/DialogCredits.h"
#include "game/shell/DialogHelp.h"
#include "game/shell/DialogHighScore.h"
#include "game/shell/DialogMenu.h"
#include "game/shell/DialogPause.h"
#include "game/shell/DialogSettings.h"
#include "host/Clock.h"
#include "tests/game/shell/ShellDialogsSupport.h"
#include "tests/support/MemoryFont.h"

namespace {

using namespace QZ2;
using kv::test::ShellDialogTest;

std::string labelText(Dialog& dialog, const char* name)
{
    Sprite* found = dialog.findComponent(name);
    return found && found->isKindOf(types::Label) ? static_cast<Label*>(found)->getText() : "<none>";
}

// False covers three cases: no such component, one that is not a button, and a disabled button. A
// false expectation alone therefore does not prove that the button exists. The help test also
// expects true for both of its names on other pages, which does.
bool buttonEnabled(Dialog& dialog, const char* name)
{
    Sprite* found = dialog.findComponent(name);
    return found && found->isKindOf(types::Button) && static_cast<Button*>(found)->isEnabled();
}

// --- pause ---------------------------------------------------------------------------

class PauseTest : public ShellDialogTest {
protected:
    void SetUp() override
    {
        ShellDialogTest::SetUp();
        // A fatal assertion leaves only the function it stands in, so a failure inside the base
        // SetUp returns here as if nothing had happened. Without this check the fixture would go
        // on building over a half-made scene.
        if (HasFatalFailure())
            return;
        // The button covers x and y from 2 to 11, while the tests click at (30, 30). The resume
        // they see therefore comes from a click on the dialog's own area, not from this button.
        dialogBlueprint(R"(<DialogPause id="DIALOG_PAUSE" x="0" y="0" width="64" height="48">
            <Vector id="components"><Button id="r" name="BUTTON_RESUME" x="2" y="2" width="10" height="10"/></Vector>
            </DialogPause>)");
        song = music("song.wav", 441000);
        // Looped, so the song cannot reach its end while the tests step through the fades and read
        // its fadeVolume.
        ASSERT_TRUE(SoundManager::instance->playStream(song, nullptr, SoundManager::STREAM_LOOPED));
    }
    SmartPtr<SoundStream> song;
};

TEST_F(PauseTest, MusicFadesThenEverythingIsSilentAndAReleaseBringsItBack)
{
    auto* pause = showOn<DialogPause>(scene, "DIALOG_PAUSE");
    ASSERT_NE(pause, nullptr);
    // The whole list is compared, so an additional sound would fail the check as well as a missing
    // one. Taking the sounds also empties the record: the later comparison expects the resume
    // sound alone.
    EXPECT_EQ(takePlayed(), std::vector<std::string>{"SOUND_UI_PAUSE"}) << "no dialog open sound";
    click(30, 30);
    EXPECT_TRUE(scene->isDialogShown("DIALOG_PAUSE")) << "clicks while fading in do nothing";
    run(180);
    EXPECT_NEAR(song->fadeVolume, 0.0f, 0.01f) << "the music is silent 200 ms after show";
    // The two checks around the mute bracket its moment: not yet muted at 360 ms, muted at 400 ms.
    // The running totals count 20 ms more than the run calls add up to, because 180 + 160 + 40 is
    // 380.
    run(160); // 360 ms
    EXPECT_FALSE(SoundManager::instance->muted);
    run(40); // 400 ms: fade (300) + 100, to the frame
    EXPECT_TRUE(SoundManager::instance->muted);

    // The same click that was ignored during the fade-in now counts. The mute lifts and the resume
    // sound plays at once, while the dialog needs its own fade to go and the music takes longer
    // still to return to full volume.
    click(30, 30);
    EXPECT_FALSE(SoundManager::instance->muted);
    EXPECT_EQ(takePlayed(), std::vector<std::string>{"SOUND_UI_RESUME"});
    run(320);
    EXPECT_FALSE(scene->isDialogShown("DIALOG_PAUSE"));
    run(200);
    EXPECT_NEAR(song->fadeVolume, 1.0f, 0.01f);
}

TEST_F(PauseTest, ItsCloseResumesTheLevelUnderIt)
{
    SceneGame* day = startLevel(2, 3);
    // showOn puts the dialog up directly, not by way of the level's own menu or pause handling, so
    // the test sets both flags by hand. The scene and its container each carry one, and the close
    // has to clear both.
    day->paused = true;
    day->getContainer()->paused = true;
    ASSERT_NE(showOn<DialogPause>(day, "DIALOG_PAUSE"), nullptr);
    run(420);
    click(30, 30);
    EXPECT_TRUE(day->paused) << "until the pause has gone";
    run(320);
    EXPECT_FALSE(day->isDialogShown("DIALOG_PAUSE"));
    EXPECT_FALSE(day->paused);
    EXPECT_FALSE(day->getContainer()->paused);
}

// The resume hands the level scene to the pause's close call-back, which runs once
// the pause has faded out, and only once.
TEST_F(PauseTest, TheResumeGivesTheCloseCallbackTheLevelUnderIt)
{
    SceneGame* day = startLevel(2, 3);
    day->paused = true;
    day->getContainer()->paused = true;
    auto* pause = showOn<DialogPause>(day, "DIALOG_PAUSE");
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->closeCallback().function, nullptr) << "empty until the resume";
    run(420);
    click(30, 30);
    // The callback holds its target as an untyped pointer, so the level is compared as void*.
    // Object and function are both set by the click, although the call itself waits until the
    // dialog has faded out.
    EXPECT_EQ(pause->closeCallback().object, static_cast<void*>(day));
    EXPECT_NE(pause->closeCallback().function, nullptr);
    EXPECT_TRUE(day->paused) << "not before the fade";
    run(320);
    EXPECT_FALSE(day->isDialogShown("DIALOG_PAUSE"));
    EXPECT_FALSE(day->paused);
    // Paused again by hand so that a second run of the callback would be noticed: it would clear
    // the flag during the next 320 ms.
    day->paused = true;
    run(320);
    EXPECT_TRUE(day->paused) << "it ran once";
}

TEST_F(PauseTest, AResumeBeforeTheMuteCancelsIt)
{
    auto* pause = showOn<DialogPause>(scene, "DIALOG_PAUSE");
    run(320); // faded in; the mute is 80 ms away
    click(30, 30);
    EXPECT_TRUE(pause->resumed);
    // Runs well past the moment at which the mute was due, so that the queued call has had its
    // turn. Checking right after the click would prove nothing about it.
    run(600);
    EXPECT_FALSE(SoundManager::instance->muted) << "the queued mute ran after the resume and did nothing";
    EXPECT_FALSE(scene->isDialogShown("DIALOG_PAUSE"));
}

// --- in-game menu --------------------------------------------------------------------

TEST_F(ShellDialogTest, TheMenusStopQuestionSetsTheReturnSceneWhateverTheAnswer)
{
    yesNoBlueprint();
    // The buttons are 10 wide with gaps of 2, so the clicks at x 5, 17 and 29 fall into 0..9,
    // 12..21 and 24..33: main menu, map and resume in that order.
    dialogBlueprint(R"(<DialogMenu id="DIALOG_MENU" x="0" y="0" width="64" height="48">
        <Vector id="components">
          <Button id="a" name="BUTTON_MAIN" x="0" y="0" width="10" height="10"/>
          <Button id="b" name="BUTTON_MAPSCREEN" x="12" y="0" width="10" height="10"/>
          <Button id="c" name="BUTTON_RESUME" x="24" y="0" width="10" height="10"/>
        </Vector></DialogMenu>)");
    SceneGame* day = startLevel(2, 3);
    // Set to true beforehand so that the map button's clearing of it can be seen further down.
    replayDay = true;
    auto* menu = showOn<DialogMenu>(day, "DIALOG_MENU");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->useBuffer) << "the menu fades in";
    run(320);
    click(5, 5);
    EXPECT_TRUE(day->isDialogShown("TEXT_MENU_STOP"));
    // The destination is written when the button is pressed, before any answer. A no does not take
    // it back, which the repeated check after clickNo confirms, so the name by itself does not
    // mean that the level is being left.
    EXPECT_EQ(returnSceneName, "SCENE_SELECTION");
    run(320); // the question fades in
    clickNo(); // the question fades out, the menu stays
    run(320);
    EXPECT_FALSE(day->isDialogShown("TEXT_MENU_STOP"));
    EXPECT_TRUE(day->isDialogShown("DIALOG_MENU"));
    EXPECT_EQ(returnSceneName, "SCENE_SELECTION");

    click(17, 5);
    EXPECT_EQ(returnSceneName, "SCENE_MAP");
    EXPECT_FALSE(replayDay);
    // The second question is closed from code and gets no answer, which leaves the menu free to
    // take the resume click. The frame lets the closing take effect before that click arrives.
    day->closeDialog("TEXT_MENU_STOP");
    frame();
    click(29, 5);
    run(320);
    EXPECT_FALSE(day->isDialogShown("DIALOG_MENU")) << "resume closes the menu";
}

TEST_F(ShellDialogTest, TheSecondClickOfADoubleClickOnAStopButtonDoesNotAnswerTheQuestion)
{
    // BUTTON_MAPSCREEN lies where the question's yes comes up.
    yesNoBlueprint();
    // The button covers x 14..29 and y 34..43, around the point that clickYes presses. The same
    // helper can thus play both halves of the double click without moving the mouse.
    dialogBlueprint(R"(<DialogMenu id="DIALOG_MENU" x="0" y="0" width="64" height="48">
        <Vector id="components">
          <Button id="b" name="BUTTON_MAPSCREEN" x="14" y="34" width="16" height="10"/>
        </Vector></DialogMenu>)");
    SceneGame* day = startLevel(2, 3);
    ASSERT_NE(showOn<DialogMenu>(day, "DIALOG_MENU"), nullptr);
    run(320);
    clickYes(); // on the map button: the question comes up
    ASSERT_TRUE(day->isDialogShown("TEXT_MENU_STOP"));
    clickYes(); // the double click's second press, a frame on
    EXPECT_FALSE(day->suspended) << "the click that asked the question answered it";
    EXPECT_TRUE(day->isDialogShown("TEXT_MENU_STOP"));
    // The wait and the third click are needed for the test to mean something. A question that
    // never took a yes would pass the checks above, so the same press must work once the fade-in
    // is over.
    run(320);
    clickYes(); // a deliberate yes once the question is up
    EXPECT_TRUE(day->suspended);
}

// The menu as the level opens it: over a paused day, its resume and its stop
// question reaching the level.
class LevelMenuTest : public ShellDialogTest {
protected:
    void SetUp() override
    {
        ShellDialogTest::SetUp();
        if (HasFatalFailure())
            return;
        yesNoBlueprint();
        dialogBlueprint(R"(<DialogMenu id="DIALOG_MENU" x="0" y="0" width="64" height="48">
            <Vector id="components">
              <Button id="a" name="BUTTON_MAIN" x="0" y="0" width="10" height="10"/>
              <Button id="h" name="BUTTON_HELP" x="36" y="0" width="10" height="10"/>
              <Button id="c" name="BUTTON_RESUME" x="24" y="0" width="10" height="10"/>
            </Vector></DialogMenu>)");
        // The main menu button names this scene as its destination, so it has to be registered
        // before a yes can make it the manager's next scene. A bare SceneKavrin is enough, since
        // the tests only compare its pointer.
        manager->addScene("SCENE_SELECTION", new SceneKavrin(kv::test::xmlNode("<SceneKavrin/>").get()));
        day = startLevel(2, 3);
        day->state = SceneGame::StatePlaying;
        // Opens the menu through the level itself, so the pause flags the tests read are set by
        // the level and not by the fixture. After the single frame the menu is shown but still
        // fading in, which is why the tests begin with run(320).
        day->onMenuButton();
        frame();
    }
    SceneGame* day = nullptr;
};

TEST_F(LevelMenuTest, TheMenuPausesTheDayAndResumeRunsItAgain)
{
    ASSERT_TRUE(day->isDialogShown("DIALOG_MENU"));
    EXPECT_TRUE(day->paused);
    EXPECT_TRUE(day->getContainer()->paused);
    run(320);
    click(29, 5);
    // Closing has two stages: the click starts the menu's fade, and the day runs again only when
    // the menu is gone. Clearing the flags at the click would let the game move on behind a menu
    // that is still visible.
    EXPECT_TRUE(day->paused) << "until the menu has gone";
    run(320);
    EXPECT_FALSE(day->isDialogShown("DIALOG_MENU"));
    EXPECT_FALSE(day->paused);
    EXPECT_FALSE(day->getContainer()->paused);
}

TEST_F(LevelMenuTest, YesToTheStopQuestionLeavesTheDay)
{
    run(320);
    click(5, 5);
    ASSERT_TRUE(day->isDialogShown("TEXT_MENU_STOP"));
    run(320); // the question fades in
    clickYes();
    EXPECT_TRUE(day->suspended);
    // The level being left is kept as world 2, day 3, the pair given to startLevel in the fixture.
    // The destination is read from nextScene, the manager's record of the scene to change to.
    EXPECT_EQ(pendingWorld, 2);
    EXPECT_EQ(pendingDay, 3);
    EXPECT_EQ(manager->nextScene.get(), manager->getScene("SCENE_SELECTION"));
}

// Main menu and resume clicked in one frame, in either order: the first one
// answers, and the menu it left (asking, or fading out) takes the other no more.
TEST_F(LevelMenuTest, OfTwoButtonsClickedInOneFrameOnlyTheFirstCounts)
{
    auto* menu = static_cast<DialogMenu*>(day->dialogCache["DIALOG_MENU"].get());
    run(320);
    // mouse() only hands the message over and the frames are run separately, so all four messages
    // are waiting when the single frame() below handles them. Using click() here would give each
    // button its own chance to change the menu first.
    mouse(5, 5, MessageType::LeftDown);
    mouse(5, 5, MessageType::LeftUp);
    mouse(29, 5, MessageType::LeftDown);
    mouse(29, 5, MessageType::LeftUp);
    frame();
    EXPECT_TRUE(day->isDialogShown("TEXT_MENU_STOP"));
    EXPECT_FALSE(menu->closing) << "resume came after the question";
    run(320);
    EXPECT_TRUE(day->isDialogShown("DIALOG_MENU"));
    EXPECT_TRUE(day->paused);
    // A no gives the menu back to the player. The test then requires it to be enabled again,
    // because the reverse order below needs a menu that takes clicks; otherwise its missing
    // question would prove nothing.
    clickNo();
    run(320);

    // Resume first: the menu goes and asks nothing.
    ASSERT_TRUE(menu->enabled);
    mouse(29, 5, MessageType::LeftDown);
    mouse(29, 5, MessageType::LeftUp);
    mouse(5, 5, MessageType::LeftDown);
    mouse(5, 5, MessageType::LeftUp);
    frame();
    EXPECT_FALSE(day->isDialogShown("TEXT_MENU_STOP"));
    run(320);
    EXPECT_FALSE(day->isDialogShown("DIALOG_MENU"));
    EXPECT_FALSE(day->paused);
}

// The window loses its focus (or the pause key comes) while the menu fades out
// after Resume: the player is away, so the day must not run on without them.
TEST_F(LevelMenuTest, TheFocusLostWhileTheMenuFadesOutBringsItBack)
{
    // Both messages are tried in turn on the same level. The second pass depends on the first
    // having brought the menu back, and the assertion at the top of the loop stops the test if it
    // has not.
    for (const bool focusMessage : {true, false}) {
        SCOPED_TRACE(focusMessage ? "the focus lost" : "the pause key");
        ASSERT_TRUE(day->isDialogShown("DIALOG_MENU"));
        run(320);
        click(29, 5); // resume: the menu fades out
        // Stops partway through the fade-out, for which the other tests allow 320 ms. The message
        // therefore arrives while the menu is closing and the day has not yet been resumed.
        run(100);
        const SmartPtr<Message> away(focusMessage ? new Message(new BoolMessageData(false), MessageType::Focus)
                                                  : new Message(nullptr, MessageType::Pause));
        day->handleMessage(away.get());
        // Twice the usual 320 ms, enough for the rest of the fade-out and a complete fade-in. A
        // resume still pending from the first close would have run by then and cleared the pause
        // flags.
        run(640);
        EXPECT_TRUE(day->isDialogShown("DIALOG_MENU")) << "the menu is up again";
        EXPECT_TRUE(day->paused);
        EXPECT_TRUE(day->getContainer()->paused);
    }
}

TEST_F(LevelMenuTest, HelpWaitsForItsSectionBeforeItOpens)
{
    // A plain dialog stands under the help's id, since this test is about the loading that comes
    // before the dialog and not about its pages.
    dialogBlueprint(R"(<DialogKavrin id="DIALOG_HELP" x="0" y="0" width="20" height="20"/>)");
    auto* help = new ResourceSection("help", false);
    sections.push_back(help);
    resources->registerSection(help);
    addImage("help", "HELP_SCREEN1", 8, 8);
    ResourceObject* screen = help->findResource("HELP_SCREEN1");
    ASSERT_NE(screen, nullptr);
    // Without this check, a resource that was loaded from the start would make the later
    // expectation pass whether or not the click had loaded the section.
    ASSERT_FALSE(screen->isLoaded());
    run(320);
    click(41, 5);
    EXPECT_TRUE(screen->isLoaded()) << "the section was loaded before the dialog";
    EXPECT_TRUE(day->isDialogShown("DIALOG_HELP"));
}

// --- help ----------------------------------------------------------------------------

TEST_F(ShellDialogTest, HelpPagesEnableTheirButtonsAndEveryShowStartsAtPageOne)
{
    // Three headers for four pages, on purpose: page 4 finds no entry in the vector and has to
    // show an empty header.
    SmartPtr<PropertyVector> headers(new PropertyVector("HELP_HEADERS"));
    for (const char* header : {"Dig", "Feed", "Sift"})
        headers->add(new PropertyValue("", header, true));
    properties().setVector("HELP_HEADERS", headers.get());
    dialogBlueprint(R"(<DialogHelp id="DIALOG_HELP" x="0" y="0" width="64" height="48">
        <Vector id="components">
          <Label id="h" name="LABEL_HEADER" x="0" y="0" width="60" height="8"/>
          <Sprite id="s" name="HELP_SCREEN" x="0" y="10" width="20" height="20"/>
          <Button id="p" name="BUTTON_PREV" x="0" y="36" width="10" height="10"/>
          <Button id="n" name="BUTTON_NEXT" x="20" y="36" width="10" height="10"/>
          <Button id="o" name="BUTTON_OK" x="40" y="36" width="10" height="10"/>
        </Vector></DialogHelp>)");
    auto* help = showOn<DialogHelp>(scene, "DIALOG_HELP");
    ASSERT_NE(help, nullptr);
    run(180);
    EXPECT_EQ(help->alpha, 0) << "transparent for 200 ms";
    run(340);
    EXPECT_EQ(help->alpha, 255);
    struct Page {
        int page;
        bool prev, next;
        const char* header;
    };
    // Each pass checks a page and then clicks next, whose button covers x 20..29 and y 36..45. The
    // fourth pass clicks it too, on page 4 where it is disabled, so the check after the loop still
    // expects page 4.
    for (const Page& expected : {Page{1, false, true, "Dig"}, Page{2, true, true, "Feed"},
                                 Page{3, true, true, "Sift"}, Page{4, true, false, ""}}) {
        EXPECT_EQ(help->page, expected.page);
        EXPECT_EQ(buttonEnabled(*help, "BUTTON_PREV"), expected.prev) << expected.page;
        EXPECT_EQ(buttonEnabled(*help, "BUTTON_NEXT"), expected.next) << expected.page;
        EXPECT_EQ(labelText(*help, "LABEL_HEADER"), expected.header) << expected.page;
        click(25, 41);
    }
    EXPECT_EQ(help->page, 4) << "a disabled next does nothing";
    click(5, 41);
    EXPECT_EQ(help->page, 3);
    // Hides and shows the same instance while it stands on page 3. The return to page 1 must
    // therefore come from the show itself, not from a newly built dialog.
    scene->hideDialog(help);
    scene->showDialog(help);
    EXPECT_EQ(help->page, 1);
}

TEST_F(ShellDialogTest, HelpShowsNothingAndTakesNoClickUntilItsFadeThenItsFrameOverTheDarkenedScreen)
{
    // Darkening with alpha 128 over white leaves 255 - 128 = 127 in each channel, the value
    // expected outside the dialog further down, with a tolerance of 2 for rounding.
    properties().setInt("DIALOG_BACKGROUND_ALPHA", 128);
    // A painted frame, as the game's dialogs have: the darkening bakes it into the screen buffer.
    dialogBlueprint(R"(<DialogHelp id="DIALOG_HELP" x="20" y="10" minwidth="16" minheight="12" dodarkenbackground="true">
        <DialogPainter id="painter" name="painter" centercolor="16711680" centeralpha="255"/>
        <Vector id="components"><Button id="o" name="BUTTON_OK" x="2" y="2" width="4" height="4"/></Vector>
        </DialogHelp>)");
    // Fetched without being shown, so that the button can be given a picture first. Placed at (20,
    // 10), the dialog puts the button at x 22..25, y 12..15: (23, 13) reads the button, (30, 18)
    // the painted frame and (4, 4) the screen outside.
    Dialog* made = scene->getDialog("DIALOG_HELP");
    ASSERT_NE(made, nullptr);
    Sprite* ok = made->findComponent("BUTTON_OK");
    ASSERT_NE(ok, nullptr);
    ok->setImage(solidLayer(4, 4, 0xFF00FF00).get());
    scene->showDialog(made);
    frame();
    const kv::test::Picture waiting = draw(0xFFFFFF);
    for (const auto& [x, y] : {std::pair{4, 4}, std::pair{30, 18}, std::pair{23, 13}})
        EXPECT_EQ(rgbAt(waiting, x, y), 0xFFFFFFu) << "nothing shows during the delay, at " << x << "," << y;
    click(23, 13);
    EXPECT_TRUE(scene->isDialogShown("DIALOG_HELP")) << "OK takes no click before the fade";
    run(1200);
    // The picture is drawn twice because the dialog goes through a buffer during its fade and is
    // drawn directly afterwards. Both ways must give the same pixels, so a difference between them
    // shows up as a failure of one pass only.
    for (int pass = 0; pass < 2; ++pass) { // at the fade's end, and after the buffer is left
        const kv::test::Picture shown = draw(0xFFFFFF);
        EXPECT_NEAR(int(rgbAt(shown, 4, 4) & 0xFF), 127, 2) << "darkened outside, pass " << pass;
        EXPECT_EQ(rgbAt(shown, 30, 18), 0xFF0000u) << "the frame where the dialog stands, pass " << pass;
        EXPECT_EQ(rgbAt(shown, 23, 13), 0x00FF00u) << "its button, pass " << pass;
        frame();
    }
}

// --- high scores ---------------------------------------------------------------------

class HighScoreTest : public ShellDialogTest {
protected:
    void SetUp() override
    {
        ShellDialogTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(HighScoreManager::createInstance("1"), nullptr);
        properties().setString("TEXT_HIGHSCORES_TOTAL", "$%d");
        // The blueprint describes a single row. The dialog repeats the panel for each of its rows,
        // 10 further down each time: row 0 at y 20, row 1 at y 30. The row labels are reached
        // through rowLabels, not by name.
        dialogBlueprint(R"(<DialogHighScore id="DIALOG_HIGHSCORES" x="0" y="0" width="64" height="48">
            <Panel id="panel" y="20" width="60" height="10">
              <Vector id="panelcomponents">
                <Label id="a" name="LABEL_NAME" x="0" y="0" width="20" height="8"/>
                <Label id="b" name="LABEL_SCORE" x="20" y="0" width="20" height="8"/>
                <Label id="c" name="LABEL_EXTRA" x="40" y="0" width="20" height="8"/>
              </Vector></Panel>
            <Vector id="components"><Button id="o" name="BUTTON_OK" x="0" y="0" width="10" height="10"/></Vector>
            </DialogHighScore>)");
    }
    void fill(int entries)
    {
        // Entries are appended directly, so their order is the order of this loop and entry i is
        // expected in row i. Names, extra texts and scores differ in form ("P0", "W0", 1000), so a
        // text in the wrong column is recognised. Setting "default" replaces the table of an
        // earlier call.
        SmartPtr<HighScoreTable> table(new HighScoreTable(true, 0));
        for (int i = 0; i < entries; ++i) {
            SmartPtr<KavrinScoreEntry> entry(new KavrinScoreEntry(1000 - i, "W" + std::to_string(i)));
            entry->name = "P" + std::to_string(i);
            table->entries.pushBack(SmartPtr<HighScoreEntry>(entry.get()));
        }
        HighScoreManager::instance->tables.set("default", table.get());
    }
};

TEST_F(HighScoreTest, TenRowsWithTheSwappedLabelsAndDashesPastTheEntries)
{
    // Three sizes for three cases: 0 never calls fill, so the dialog meets no table put there by
    // the test; 3 leaves dashes in the remaining rows; 12 is more than the dialog has rows, and
    // the surplus must be left out.
    for (int entries : {0, 3, 12}) {
        if (entries > 0)
            fill(entries);
        auto* dialog = showOn<DialogHighScore>(scene, "DIALOG_HIGHSCORES");
        ASSERT_NE(dialog, nullptr);
        for (int row = 0; row < DialogHighScore::kRows; ++row) {
            Label* const* labels = dialog->rowLabels[row];
            ASSERT_TRUE(labels[0] && labels[1] && labels[2]);
            EXPECT_FLOAT_EQ(labels[0]->parent->parent->getY(), 20.0f + 10.0f * row);
            if (row < entries) {
                EXPECT_EQ(labels[0]->getText(), "P" + std::to_string(row));
                EXPECT_EQ(labels[1]->getText(), "W" + std::to_string(row)) << "LABEL_SCORE shows the extra";
                EXPECT_EQ(labels[2]->getText(), "$" + std::to_string(1000 - row)) << "LABEL_EXTRA the score";
            } else {
                for (int column = 0; column < 3; ++column)
                    EXPECT_EQ(labels[column]->getText(), "-") << entries << " " << row;
            }
        }
        // This holds in the first pass too, where fill was skipped: by the time the dialog has
        // been shown, a default table must exist.
        EXPECT_NE(HighScoreManager::instance->tables.find("default"), nullptr);
        EXPECT_FALSE(dialog->highlightNewEntry);
        scene->closeDialog("DIALOG_HIGHSCORES");
    }
}

// The names in the table are the players' own texts: shown as typed, after a round
// trip through the scores file.
TEST_F(HighScoreTest, NamesAreShownAsTheyWereTyped)
{
    // Each name holds something that a careless step would change: backslash sequences for
    // escaping, tags, an entity and a percent specifier for markup or formatting, multi-byte UTF-8
    // for character handling, and 300 letters for a length limit.
    const std::vector<std::string> names = {"C:\\new\\name", "[b]Ann[/b] <i>&amp; %s", "Zo\xC3\xAB \xE5\xB1\xB1\xE7\x94\xB0",
                                            std::string(300, 'w')};
    SmartPtr<HighScoreTable> table(new HighScoreTable(true, 0));
    for (size_t i = 0; i < names.size(); ++i) {
        SmartPtr<KavrinScoreEntry> entry(new KavrinScoreEntry(int(1000 - i), "Greece Day 1"));
        entry->name = names[i];
        table->entries.pushBack(SmartPtr<HighScoreEntry>(entry.get()));
    }
    HighScoreManager::instance->tables.set("default", table.get());
    ASSERT_TRUE(HighScoreManager::instance->save());
    // Emptied before the load so that the names compared below can only have come from the file,
    // not from the table still in memory.
    HighScoreManager::instance->tables.clear();
    HighScoreManager::instance->load();

    auto* dialog = showOn<DialogHighScore>(scene, "DIALOG_HIGHSCORES");
    ASSERT_NE(dialog, nullptr);
    for (size_t row = 0; row < names.size(); ++row) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(dialog->rowLabels[row][0]);
        EXPECT_EQ(dialog->rowLabels[row][0]->getText(), names[row]);
    }
}

TEST_F(HighScoreTest, AHostileTotalFormatIsFilledSafely)
{
    fill(1);
    // The format comes from the game's texts and may hold more than the one %d it needs. The score
    // 1000 must still appear in the result, and the width of 99999 must not be honoured, which the
    // limit of 300 characters checks.
    properties().setString("TEXT_HIGHSCORES_TOTAL", "%s%n%99999d%d");
    auto* dialog = showOn<DialogHighScore>(scene, "DIALOG_HIGHSCORES");
    const std::string text = dialog->rowLabels[0][DialogHighScore::ExtraColumn]->getText();
    EXPECT_NE(text.find("1000"), std::string::npos) << text;
    EXPECT_LT(text.size(), 300u);
}

// A hand-edited score file can hold a name or an extra text of any length: each
// is cut to its column with an ellipsis and nothing is drawn past the column.
TEST_F(HighScoreTest, LongNamesAndExtraTextsAreCutToTheirColumns)
{
    // Every letter is 4 pixels wide, so a column of 20 holds exactly five. The third test row has
    // six letters, 24 pixels, and is the smallest text that must be cut.
    SmartPtr<FontBitmap> font = kv::test::monospaceFont(4, 6, true);
    ASSERT_TRUE(kv::test::addSolidLayer(*font, *render->renderer, 0xFFFFFF));
    const struct {
        std::string name;
        std::string extra;
    } rows[] = {
        {std::string(300, 'W'), "Greece Day 1"},
        {"Ann-Marie " + std::string(30, 'a'), "Greece Day 1 " + std::string(200, 'x')},
        {std::string(6, 'n'), std::string(6, 'e')}, // 24 px: one character past each column
    };
    SmartPtr<HighScoreTable> table(new HighScoreTable(true, 0));
    for (const auto& row : rows) {
        SmartPtr<KavrinScoreEntry> entry(new KavrinScoreEntry(7, row.extra));
        entry->name = row.name;
        table->entries.pushBack(SmartPtr<HighScoreEntry>(entry.get()));
    }
    HighScoreManager::instance->tables.set("default", table.get());
    // Fetched rather than shown at once, because the rows already exist here and must have the
    // measured font and their colours before the show. Otherwise the texts could be fitted to the
    // width of another font.
    Dialog* made = scene->getDialog("DIALOG_HIGHSCORES");
    ASSERT_TRUE(made && made->isKindOf(kv::types::DialogHighScore));
    auto* dialog = static_cast<DialogHighScore*>(made);
    // Each column in a colour of its own, so a letter drawn over the next column is told apart.
    const uint32_t colours[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    for (int row = 0; row < DialogHighScore::kRows; ++row)
        for (int column = 0; column < 3; ++column) {
            ASSERT_NE(dialog->rowLabels[row][column], nullptr);
            dialog->rowLabels[row][column]->setFont(font.get());
            dialog->rowLabels[row][column]->setColor(colours[column], 0);
        }
    scene->showDialog(dialog);
    run(400);

    const kv::test::Picture picture = draw(0x000000);
    // With three rows this asks for a height of 18 + 30 = 48. The last line read below is y 47,
    // the end of row 2, so the pixel loop stays inside the picture.
    ASSERT_GE(picture.height, 18 + 10 * int(std::size(rows))); // every row's letters
    // Columns of the blueprint: the name 0..19, the extra text 20..39, the score 40..59.
    for (int row = 0; row < int(std::size(rows)); ++row) {
        SCOPED_TRACE(row);
        // The starting values stand for "nothing found". If a column draws no letters, its last
        // position stays at -1 and the lower limits at the end of the loop fail, so an empty label
        // cannot pass as a well-cut one.
        int lastName = -1;
        int firstExtra = picture.width, lastExtra = -1;
        for (int y = 20 + 10 * row; y < 28 + 10 * row; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const uint32_t rgb = rgbAt(picture, x, y);
                if (rgb == colours[0]) {
                    lastName = std::max(lastName, x);
                } else if (rgb == colours[1]) {
                    firstExtra = std::min(firstExtra, x);
                    lastExtra = std::max(lastExtra, x);
                }
            }
        // The upper limits are the column edges. The lower ones, 12 and 32, are where the fourth
        // of a column's five letter cells begins, counted from 0 and from 20, so a text cut much
        // too short fails as well.
        EXPECT_LT(lastName, 20) << "the name past its column";
        EXPECT_GE(firstExtra, 20) << "the extra text before its column";
        EXPECT_LT(lastExtra, 40) << "the extra text past its column";
        // Cut, not emptied: the letters and the ellipsis reach the column's last character.
        EXPECT_GE(lastName, 12);
        EXPECT_GE(lastExtra, 32);
    }
}

TEST_F(HighScoreTest, SwitchedOnTheNewEntrysRowBlinks)
{
    fill(3);
    // The index of the row to blink, counted from 0. Row 0 is sampled as well and must stay at
    // 255, which shows that the blinking is confined to the new entry.
    defaultHighScoreTable()->lastScore = 1;
    Dialog* made = scene->getDialog("DIALOG_HIGHSCORES");
    ASSERT_TRUE(made && made->isKindOf(kv::types::DialogHighScore));
    auto* dialog = static_cast<DialogHighScore*>(made);
    // Off by default, as the row test checks, and therefore switched on before the show.
    dialog->highlightNewEntry = true;
    scene->showDialog(dialog);
    // Keeps the lowest alpha seen over a second of frames. The samples fall on frames and may miss
    // the turning point at 128, so the check allows up to 140.
    int lowest[2] = {255, 255}; // rows 0 and 1
    for (int t = 0; t < 1000; t += kFrameMs) {
        frame();
        for (int row = 0; row < 2; ++row)
            for (Label* label : dialog->rowLabels[row])
                lowest[row] = std::min(lowest[row], int(label->alpha));
    }
    EXPECT_EQ(lowest[0], 255);
    EXPECT_LE(lowest[1], 140) << "down towards 128 and back";
}

// --- credits -------------------------------------------------------------------------

TEST_F(ShellDialogTest, CreditsSwallowPressesAndCloseWithOk)
{
    // The blueprint asks for a movable dialog, yet the press must be consumed without starting a
    // drag. The check that x is still 0 after the click depends on this attribute to mean
    // anything.
    dialogBlueprint(R"(<DialogCredits id="DIALOG_CREDITS" x="0" y="0" width="64" height="48" movable="true">
        <Vector id="components">
          <Label id="v" name="VERSION" x="0" y="30" width="40" height="8"/>
          <Button id="o" name="BUTTON_OK" x="50" y="36" width="10" height="10"/>
        </Vector></DialogCredits>)");
    auto* credits = showOn<DialogCredits>(scene, "DIALOG_CREDITS");
    ASSERT_NE(credits, nullptr);
    EXPECT_EQ(labelText(*credits, "VERSION"), Platform::getVersionString().text);
    // Handed straight to the dialog to see its return value, which a click through the window
    // would not show. The point (20, 10) lies away from the OK button, which covers x 50..59 and y
    // 36..45.
    MouseMessageData press(20, 10, 1, false);
    EXPECT_TRUE(credits->onMouseDown(&press));
    click(20, 10);
    EXPECT_TRUE(scene->isDialogShown("DIALOG_CREDITS"));
    EXPECT_EQ(credits->getX(), 0.0f) << "never dragged";
    click(55, 41);
    run(320);
    EXPECT_FALSE(scene->isDialogShown("DIALOG_CREDITS"));
}

// --- settings ------------------------------------------------------------------------

class SettingsTest : public ShellDialogTest {
protected:
    void SetUp() override
    {
        ShellDialogTest::SetUp();
        if (HasFatalFailure())
            return;
        window = new QZ2::test::TestWindow(64, 48);
        // A plain pointer to the window that the fixture's member keeps alive. TearDown clears it
        // before releasing the window, so it is never left pointing at a destroyed object.
        GameWindow::instance = window.get();
        // Each track runs from 0 to 52 and its thumb is 8 wide, which fills the slider's 60. The
        // line explaining a refused full screen starts hidden, so a test that finds it visible
        // knows that the dialog turned it on.
        dialogBlueprint(R"(<DialogSettings id="DIALOG_SETTINGS" x="0" y="0" width="64" height="48">
            <Vector id="components">
              <Switch id="f" name="SWITCH_FULLSCREEN" x="0" y="0" width="10" height="10"/>
              <Sprite id="t" name="LABEL_FULLSCREEN" x="12" y="0" width="40" height="10"/>
              <Label id="w" name="LABEL_FULLSCREEN_WHY" x="12" y="10" width="40" height="4" visible="false"/>
              <Slider id="x" name="SLIDER_FXVOL" x="0" y="14" width="60" height="8" minx="0" maxx="52">
                <Button id="button" x="0" y="0" width="8" height="8"/></Slider>
              <Slider id="m" name="SLIDER_MUSICVOL" x="0" y="24" width="60" height="8" minx="0" maxx="52">
                <Button id="button" x="0" y="0" width="8" height="8"/></Slider>
              <Button id="o" name="BUTTON_OK" x="0" y="36" width="10" height="10"/>
              <Button id="c" name="BUTTON_CANCEL" x="20" y="36" width="10" height="10"/>
            </Vector></DialogSettings>)");
    }
    void TearDown() override
    {
        // Done first because the drag test installs a clock that lives on its own stack. That
        // clock is already gone when TearDown runs, and nothing after this line may read the time
        // from it.
        kv::host::setTimeSource(nullptr);
        GameWindow::instance = nullptr;
        window = nullptr;
        ShellDialogTest::TearDown();
    }
    static void storeVolumes(float fx, float music)
    {
        // The volumes are stored as text, 0.5 as "0.500000". Settings created afterwards read
        // them, so a test must call this before it creates the settings manager.
        auto key = kv::host::RegistryKey::create(getGameRegistryKey());
        ASSERT_TRUE(key);
        ASSERT_TRUE(key->setString("soundvolume", std::to_string(fx)));
        ASSERT_TRUE(key->setString("musicvolume", std::to_string(music)));
    }
    // Returns a copy, since the key is closed on return. A missing key and a missing value both
    // give an empty string; std::stof throws on that, so a volume that was never saved fails its
    // test instead of reading as 0.
    static std::string stored(const char* name)
    {
        const auto key = kv::host::RegistryKey::open(getGameRegistryKey());
        const kv::host::RegistryValue* value = key ? key->find(name) : nullptr;
        return value ? value->text() : std::string();
    }
    SmartPtr<QZ2::test::TestWindow> window;
};

TEST_F(SettingsTest, GameSettingsDefaultsAndTheMoreGamesValues)
{
    KavrinGameSettings defaults;
    EXPECT_TRUE(defaults.getFullscreen());
    EXPECT_FLOAT_EQ(defaults.getMusicVolume(), 0.2f);
    EXPECT_TRUE(defaults.showLink);
    // rfind with position 0 can match only at the very start, so a result of 0 means that the
    // address begins with this prefix.
    EXPECT_EQ(defaults.visitUrl.rfind("https://", 0), 0u);
    EXPECT_EQ(defaults.getTypeRecord(), &kv::types::KavrinGameSettings);

    struct Case {
        const char* text;
        bool number;
        bool shown;
    };
    // Of these four, only the texts "false" and "" hide the link. The text "0" leaves it shown,
    // and so does a number 0, which is not taken as text at all.
    for (const Case& c : {Case{"false", false, false}, Case{"", false, false}, Case{"0", false, true},
                          Case{"", true, true}}) {
        wipeRegistry();
        auto key = kv::host::RegistryKey::create(getGameRegistryKey());
        ASSERT_TRUE(key);
        ASSERT_TRUE(c.number ? key->setDword("SHOWLINK", 0) : key->setString("SHOWLINK", c.text));
        ASSERT_TRUE(key->setString("VISITURL", "https://example.org/x"));
        key.reset();
        ASSERT_NE(SettingsManager::createInstance(new KavrinGameSettings()), nullptr);
        auto* settings = static_cast<KavrinGameSettings*>(SettingsManager::instance->getSettings());
        EXPECT_EQ(settings->showLink, c.shown) << c.text << c.number;
        EXPECT_EQ(settings->visitUrl, "https://example.org/x");
        KavrinGameSettings copy;
        // Set to true so that copying would be noticed in the first two cases, where the source
        // holds false. In the other two both sides are true and the check cannot tell.
        copy.showLink = true;
        copy.copyFrom(*settings);
        EXPECT_TRUE(copy.showLink) << "never copied";
        // Released so that the next case can create its own instance from a wiped registry. The
        // stored text is read only after this, so anything written during the release would be
        // seen too.
        releaseInstance<SettingsManager>();
        if (!c.number) {
            EXPECT_EQ(stored("SHOWLINK"), c.text) << "never written over";
        }
    }
}

TEST_F(SettingsTest, VolumesAreHeardAtOnceCancelRestoresOkSaves)
{
    storeVolumes(0.5f, 0.25f);
    ASSERT_NE(SettingsManager::createInstance(new KavrinGameSettings()), nullptr);
    SoundManager::instance->setSoundVolume(0.5f);
    SoundManager::instance->setMusicVolume(0.25f);
    auto* dialog = showOn<DialogSettings>(scene, "DIALOG_SETTINGS");
    ASSERT_NE(dialog, nullptr);
    EXPECT_FLOAT_EQ(dialog->getSoundVolume(), 0.5f);
    EXPECT_FLOAT_EQ(dialog->getMusicVolume(), 0.25f);
    EXPECT_FALSE(dialog->getFullscreen()) << "the window's mode, whatever is stored";
    run(320);
    // The track ends at 52, so x 58 asks for the far end and must give nearly full volume. Both
    // sliders are moved, so the cancel below has two different values to bring back.
    click(58, 18); // the effects slider's far end
    click(58, 28);
    EXPECT_GT(SoundManager::instance->soundVolume, 0.9f);
    EXPECT_GT(SoundManager::instance->musicVolume, 0.9f);
    click(25, 41); // cancel
    EXPECT_FLOAT_EQ(SoundManager::instance->soundVolume, 0.5f);
    EXPECT_FLOAT_EQ(SoundManager::instance->musicVolume, 0.25f);
    run(320);
    EXPECT_FALSE(scene->isDialogShown("DIALOG_SETTINGS"));

    dialog = showOn<DialogSettings>(scene, "DIALOG_SETTINGS");
    run(320);
    // Only the effects slider is moved this time. The music volume saved by OK must still be 0.25,
    // which also shows that the cancelled change from the first showing left nothing behind.
    click(58, 18);
    click(5, 41); // OK
    EXPECT_GT(SoundManager::instance->soundVolume, 0.9f);
    EXPECT_GT(std::stof(stored("soundvolume")), 0.9f);
    EXPECT_FLOAT_EQ(std::stof(stored("musicvolume")), 0.25f);
}

// Each of the dialog's accessors reaches its widget, called by its own name and
// through the settings operation it stands for.
TEST_F(SettingsTest, EachAccessorReadsOrSetsItsWidget)
{
    auto* dialog = showOn<DialogSettings>(scene, "DIALOG_SETTINGS");
    ASSERT_NE(dialog, nullptr);
    auto* fx = static_cast<Slider*>(dialog->findComponent("SLIDER_FXVOL"));
    auto* music = static_cast<Slider*>(dialog->findComponent("SLIDER_MUSICVOL"));
    auto* modeSwitch = static_cast<Switch*>(dialog->findComponent("SWITCH_FULLSCREEN"));
    ASSERT_TRUE(fx && music && modeSwitch);
    EXPECT_FALSE(dialog->findComponent("LABEL_FULLSCREEN_WHY")->visible) << "offered: nothing to explain";
    // The dialog is itself a GameSettings. Calling through this reference takes the route of code
    // that knows only the settings interface, and the table below sets it beside the dialog's own
    // methods.
    GameSettings& settings = *dialog;

    struct Case {
        const char* what;
        std::function<void(float)> set;
        Slider* slider;
        std::function<float()> get;
    };
    const Case cases[] = {
        {"setFxSlider", [dialog](float v) { dialog->setFxSlider(v); }, fx, [dialog] { return dialog->fxSliderValue(); }},
        {"setSoundVolume", [&settings](float v) { settings.setSoundVolume(v); }, fx,
         [&settings] { return settings.getSoundVolume(); }},
        {"setMusicSlider", [dialog](float v) { dialog->setMusicSlider(v); }, music,
         [dialog] { return dialog->musicSliderValue(); }},
        {"setMusicVolume", [&settings](float v) { settings.setMusicVolume(v); }, music,
         [&settings] { return settings.getMusicVolume(); }},
    };
    for (const Case& c : cases) {
        // Both ends and one value between them, ordered so that each call has to change the
        // slider, also from one case to the next. On a track of 52 the value 0.25 puts the thumb
        // 13 from the start.
        for (float v : {0.0f, 1.0f, 0.25f}) {
            c.set(v);
            EXPECT_FLOAT_EQ(c.slider->value, v) << c.what;
            EXPECT_FLOAT_EQ(c.get(), v) << c.what;
            // The thumb stands where the value says: a quarter of the way along the track.
            const float along = c.slider->thumbHolder->getX() - c.slider->trackStart.x;
            EXPECT_NEAR(along, v * (c.slider->trackEnd.x - c.slider->trackStart.x), 0.5f) << c.what << " " << v;
        }
    }
    EXPECT_FLOAT_EQ(fx->value, 0.25f) << "each slider its own";

    // In the first pass the switch has to change to follow the window. In the next two it already
    // matches, because the previous pass ended on the opposite mode, and it must withstand being
    // given the wrong value. Flipping the window alone takes effect on the switch through
    // showWindowMode.
    for (const bool full : {true, false, true}) {
        window->fullScreen = full;
        settings.setFullscreen(!full); // the window decides, not the value given
        EXPECT_EQ(modeSwitch->isChecked(), full);
        EXPECT_EQ(dialog->isFullscreenSwitchOn(), full);
        EXPECT_EQ(settings.getFullscreen(), full);
        window->fullScreen = !full;
        dialog->showWindowMode();
        EXPECT_EQ(dialog->isFullscreenSwitchOn(), !full);
    }
}

TEST_F(SettingsTest, DraggingPlaysTheSampleAtMostEveryHalfSecond)
{
    // The clock and the frames are advanced by the same step, so the limit on the sample is
    // measured against known time and not against how fast the test runs.
    kv::host::ManualClock clock;
    kv::host::setTimeSource(&clock);
    auto* dialog = showOn<DialogSettings>(scene, "DIALOG_SETTINGS");
    ASSERT_NE(dialog, nullptr);
    run(320);
    // Throws away the sounds of opening the dialog, so that only those of the drag are left to
    // count.
    takePlayed();
    mouse(4, 18, MessageType::LeftDown);
    for (int ms = 0; ms < 2000; ms += kFrameMs) {
        // The position changes with every frame, wrapping within x 4..53, so there is always a
        // movement that could play the sample. Over 2000 ms a limit of one per half second allows
        // four; three is accepted because the first and last intervals need not line up with the
        // loop.
        mouse(4.0f + float(ms % 50), 18, MessageType::MouseMove);
        clock.advance(kFrameMs);
        frame();
    }
    mouse(30, 18, MessageType::LeftUp);
    frame();
    int drags = 0;
    for (const std::string& name : takePlayed())
        drags += name == "SOUND_UI_SLIDER_DRAG";
    EXPECT_GE(drags, 3);
    EXPECT_LE(drags, 4);
}

TEST_F(SettingsTest, AWindowThatCannotSwitchDisablesTheSwitch)
{
    // Set before the dialog is shown, since the show decides what to offer. Four things must
    // follow together: the switch is disabled, it is drawn in its disabled frame, its words are
    // faded and the reason appears.
    window->fullScreenAllowed = false;
    ASSERT_NE(SettingsManager::createInstance(new KavrinGameSettings()), nullptr);
    auto* dialog = showOn<DialogSettings>(scene, "DIALOG_SETTINGS");
    Sprite* modeSwitch = dialog->findComponent("SWITCH_FULLSCREEN");
    ASSERT_NE(modeSwitch, nullptr);
    EXPECT_FALSE(static_cast<Switch*>(modeSwitch)->isEnabled());
    EXPECT_EQ(modeSwitch->getFrameIndex(), Button::FrameDisabled) << "drawn in its grey frame";
    Sprite* words = dialog->findComponent("LABEL_FULLSCREEN");
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words->alpha, DialogSettings::kUnofferedAlpha) << "its words faded with it";
    Sprite* why = dialog->findComponent("LABEL_FULLSCREEN_WHY");
    ASSERT_NE(why, nullptr);
    EXPECT_TRUE(why->visible) << "the line that says why is shown";
    run(320);
    click(5, 41);
    EXPECT_FALSE(window->fullScreen) << "OK leaves the mode alone";
}

// A display of exactly the game's size runs it full screen with no way back to a
// window: the reason line says so, not that full screen is refused.
TEST_F(SettingsTest, TheReasonLineTellsTheModeTheGameIsHeldIn)
{
    // Two different texts, so that the label's content tells which reason was picked and not
    // merely that some reason is shown.
    properties().setString("TEXT_SETTINGS_NO_FULLSCREEN", "no full screen here");
    properties().setString("TEXT_SETTINGS_ONLY_FULLSCREEN", "no room for a window");
    ASSERT_NE(SettingsManager::createInstance(new KavrinGameSettings()), nullptr);
    window->fullScreenAllowed = false;
    for (const auto& [full, reason] : {std::pair{true, "no room for a window"}, {false, "no full screen here"}}) {
        // Full screen comes first here, with switching refused in both passes: the reason depends
        // on the mode the window is held in. The dialog is cancelled at the end of each pass, so
        // the next show has to choose its text again.
        window->fullScreen = full;
        auto* dialog = showOn<DialogSettings>(scene, "DIALOG_SETTINGS");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(static_cast<Switch*>(dialog->findComponent("SWITCH_FULLSCREEN"))->isChecked(), full);
        Sprite* why = dialog->findComponent("LABEL_FULLSCREEN_WHY");
        ASSERT_TRUE(why && why->isKindOf(types::Label));
        EXPECT_TRUE(why->visible);
        EXPECT_EQ(static_cast<Label*>(why)->getText(), reason) << (full ? "full screen" : "a window");
        run(320);
        click(25, 41); // Cancel
        run(320);
        EXPECT_EQ(window->fullScreen, full);
    }
}

} // namespace
