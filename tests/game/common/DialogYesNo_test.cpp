// The question box: one open question per message key, the default buttons that
// close at once and silently, and the one-button message form.
#include <gtest/gtest.h>

#include "framework/app/Application.h"
#include "framework/gui/Button.h"
#include "framework/gui/Label.h"
#include "framework/render/FontBitmap.h"
#include "game/common/DialogYesNo.h"
#include "tests/game/common/DialogTestSupport.h"
#include "tests/support/MemoryFont.h"

namespace {

using namespace QZ2;
using kv::test::GameDialogTest;

// Every test here starts from one blueprint for the question box and three texts, on top of the
// world the base fixture builds. The box stands at (4, 4), so a click on a button adds 4 to the
// button's own position in both directions: the middle of yes is (4 + 4 + 8, 4 + 24 + 5) = (16,
// 33) and the middle of no is (44, 33).
class DialogYesNoTest : public GameDialogTest {
protected:
    void SetUp() override
    {
        // A failed ASSERT in the base returns only from the base's own function. Without the check
        // after it, this one would run on with no data manager to add the blueprint to.
        GameDialogTest::SetUp();
        if (HasFatalFailure())
            return;
        // The layout numbers feed the expected values further down: the message ends at 12 + 8 =
        // 20, 4 px above the buttons at 24; the buttons end at 34, 6 px above the frame's bottom;
        // the 50 px message area leaves 6 px of the 56 px width beside it.
        dialogBlueprint(R"(<DialogYesNo id="DIALOG_YESNO" x="4" y="4" width="56" height="40">
            <Vector id="components">
              <Label id="h" name="HEADER" x="2" y="2" width="50" height="8"/>
              <Label id="m" name="MESSAGE" x="2" y="12" width="50" height="8"/>
              <Button id="y" name="BUTTON_YES" x="4" y="24" width="16" height="10"/>
              <Button id="n" name="BUTTON_NO" x="32" y="24" width="16" height="10"/>
            </Vector>
        </DialogYesNo>)");
        properties().setString("CTEXT_QUESTION_QUIT", "Leave the camp?");
        properties().setString("CTEXT_QUIT_HEADER", "Quit");
        properties().setString("TEXT_MENU_STOP", "Stop the day?");
    }
};

// Counts the answers given through the box's callbacks. The functions cast their first argument
// back without a check, so the object passed to `ask` along with them must be an Answers.
struct Answers {
    int yes = 0;
    int no = 0;
    static void onYes(void* object, void*) { ++static_cast<Answers*>(object)->yes; }
    static void onNo(void* object, void*) { ++static_cast<Answers*>(object)->no; }
};

TEST_F(DialogYesNoTest, TheSameKeyReplacesTheOpenQuestionAndOtherKeysStay)
{
    Answers answers;
    DialogYesNo* first = DialogYesNo::ask(scene, "CTEXT_QUESTION_QUIT", "CTEXT_QUIT_HEADER", &answers,
                                          &Answers::onYes, &answers, &Answers::onNo);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, "CTEXT_QUESTION_QUIT");
    EXPECT_EQ(first->messageLabel->getText(), "Leave the camp?");
    EXPECT_EQ(first->headerLabel->getText(), "Quit");
    EXPECT_EQ(first->parent, nullptr) << "not shown by ask";
    scene->showDialog(first);
    // Without functions of the caller's, this box gets the default buttons, which the end of the
    // test relies on.
    DialogYesNo* other = DialogYesNo::ask(scene, "TEXT_MENU_STOP", "", nullptr, nullptr, nullptr, nullptr);
    scene->showDialog(other);

    // Holds the first box across the next `ask`, which closes it and drops it from the cache. The
    // reads of `first` below need it alive, and while it lives the second box can't get the same
    // address.
    SmartPtr<DialogYesNo> keepFirst(first);
    DialogYesNo* second = DialogYesNo::ask(scene, "CTEXT_QUESTION_QUIT", "CTEXT_QUIT_HEADER", &answers,
                                           &Answers::onYes, &answers, &Answers::onNo);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_TRUE(first->obsolete) << "the open one was closed";
    // `ask` itself puts the new box into the cache: the second one is counted here although it is
    // shown only further down.
    EXPECT_EQ(scene->dialogCache.size(), 2u);
    EXPECT_EQ(scene->dialogCache["CTEXT_QUESTION_QUIT"].get(), second);
    EXPECT_TRUE(scene->isDialogShown("TEXT_MENU_STOP"));

    scene->showDialog(second);
    frame();
    // Both open boxes come from the same blueprint and cover the same spot, so this point lies on
    // two yes buttons and only the upper box may answer.
    click(4 + 4 + 8, 4 + 24 + 5);
    EXPECT_EQ(answers.yes, 1) << "the new question lies on top and answers first";
    click(4 + 32 + 8, 4 + 24 + 5);
    EXPECT_EQ(answers.no, 1);
    EXPECT_TRUE(scene->isDialogShown("CTEXT_QUESTION_QUIT")) << "the caller's functions close nothing";
    scene->closeDialog("CTEXT_QUESTION_QUIT");
    frame();
    EXPECT_TRUE(scene->isDialogShown("TEXT_MENU_STOP"));
    // The same point as the last click, but with the upper box closed it reaches the no button of
    // the box beneath. The count in `answers` must therefore stay at 1.
    click(4 + 32 + 8, 4 + 24 + 5);
    EXPECT_FALSE(scene->isDialogShown("TEXT_MENU_STOP")) << "its default no closes it";
    EXPECT_EQ(answers.no, 1);
    EXPECT_EQ(DialogYesNo::ask(nullptr, "CTEXT_QUESTION_QUIT", "", nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(DialogYesNoTest, DefaultButtonsCloseAtOnceWithoutSoundOrCallBack)
{
    for (const char* button : {"yes", "no"}) {
        DialogYesNo* dialog = DialogYesNo::ask(scene, "TEXT_MENU_STOP", "", nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(dialog, nullptr);
        int calls = 0;
        // A counter in the dialog's own callback, apart from the button functions, shows whether
        // closing through a default button runs it.
        dialog->object = &calls;
        dialog->function = [](void* count, void*) { ++*static_cast<int*>(count); };
        scene->showDialog(dialog);
        frame();
        // Throws away what was played up to here, so that the check after the click sees only
        // sounds from the closing.
        takePlayed();
        click(button[0] == 'y' ? 16 : 44, 33);
        EXPECT_FALSE(scene->isDialogShown("TEXT_MENU_STOP")) << button;
        EXPECT_EQ(scene->dialogCache.count("TEXT_MENU_STOP"), 0u) << button;
        // 25 frames of 20 ms, longer than the 300 ms fade time, so a sound or callback that came
        // late would still be caught.
        run(500);
        EXPECT_TRUE(takePlayed().empty()) << button << ": no close sound";
        EXPECT_EQ(calls, 0) << button;
    }
}

TEST_F(DialogYesNoTest, OkOnlyShowsOneCentredOkButtonThatRunsTheYesAction)
{
    DialogYesNo* dialog = DialogYesNo::ask(scene, "CTEXT_QUESTION_QUIT", "", nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    scene->showDialog(dialog);
    dialog->makeOkOnly();
    EXPECT_FALSE(dialog->noButton->visible);
    EXPECT_FALSE(dialog->noButton->isEnabled());
    EXPECT_EQ(dialog->yesButton->anchor.kind, AnchorPoint::Top);
    // With the anchor at the top centre, x is the button's middle: half of the box's 56 px. The 24
    // px wide image then covers 16 to 40.
    EXPECT_FLOAT_EQ(dialog->yesButton->getX(), 28.0f);
    EXPECT_EQ(dialog->yesButton->getImage(), resources->getImage("BUTTON_OK", "default"));
    EXPECT_FLOAT_EQ(dialog->yesButton->getWidth(), 24.0f);
    frame();
    // This is 26 inside the box, in the gap between the blueprint's yes (4 to 20) and no (32 to
    // 48), so only the moved and widened button can take the click.
    click(4 + 28 - 2, 4 + 24 + 5); // left of the centre: the OK button now
    EXPECT_FALSE(scene->isDialogShown("CTEXT_QUESTION_QUIT"));
}

TEST_F(DialogYesNoTest, TheQuitQuestionOpensOnceAndYesEndsTheRun)
{
    EXPECT_TRUE(scene->handleQuitRequest());
    ASSERT_TRUE(scene->isDialogShown("CTEXT_QUESTION_QUIT"));
    Dialog* question = scene->dialogCache["CTEXT_QUESTION_QUIT"].get();
    askQuit();
    EXPECT_EQ(scene->dialogCache["CTEXT_QUESTION_QUIT"].get(), question) << "asked while open: the same one";
    // The cache holds one box per key and would hide a duplicate, so the boxes still alive are
    // counted among the scene's children.
    int shown = 0;
    for (GameNode* child = scene->firstChild; child; child = child->nextSibling)
        shown += child->name == "CTEXT_QUESTION_QUIT" && !child->obsolete;
    EXPECT_EQ(shown, 1);
    frame();

    click(44, 33);
    EXPECT_FALSE(scene->isDialogShown("CTEXT_QUESTION_QUIT")) << "no closes it";
    // The running flag is global: it is set to true so that the change can be seen, and put back
    // afterwards for the tests that follow.
    const bool wasRunning = Application::running;
    Application::running = true;
    askQuit();
    frame();
    click(16, 33);
    EXPECT_FALSE(Application::running) << "yes, without a window, clears the running flag";
    Application::running = wasRunning;
}

} // namespace

namespace {

// The box sized to its words, with a font whose characters are 2 px wide and 4 high:
// the blueprint's message area (50 px) holds 25 of them a line.
class FittedBoxTest : public DialogYesNoTest {
protected:
    // Makes a box that is cached but not shown, fitted to the given words. Each call asks under
    // the same key and so replaces the box before it; don't use an earlier result after calling
    // again.
    DialogYesNo* boxWith(const std::string& message, const std::string& header = "Quit")
    {
        DialogYesNo* dialog = DialogYesNo::ask(scene, "CTEXT_QUESTION_QUIT", "", nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return nullptr;
        for (Label* label : {dialog->messageLabel.get(), dialog->headerLabel.get()}) {
            label->setFont(font.get());
            label->setWrapStyle(Label::WordWrap);
        }
        // Replaces the word wrap set in the loop: the header stays on one line and grows with its
        // text, which is how a long one can widen the box.
        dialog->headerLabel->setWrapStyle(Label::AutoWidth);
        dialog->headerLabel->setText(header);
        // Comes last because the fit measures the words with the font, wrapping and header set
        // above.
        dialog->setMessage(message);
        return dialog;
    }
    SmartPtr<FontBitmap> font = kv::test::monospaceFont(2, 4, true);
};

TEST_F(FittedBoxTest, TheButtonsStandBelowTheLastLineAndTheFrameRoundThem)
{
    struct Case {
        const char* what;
        std::string message;
        float width;
        float buttonY;
        float height;
    };
    const std::string line = "aaaa bbbb cccc dddd eeee "; // 25 characters: one full line
    // In the last case the widest piece is the 29 letters with their closing slash, 30 characters
    // or 60 px; with the 6 px beside the area that makes 66. The buttons at 28, 10 px high with 6
    // px under them, give the height 44.
    const Case cases[] = {
        {"one line keeps the blueprint's box", "short", 56, 24, 40},
        // Two lines end at 12 + 4 + 4 = 20: the blueprint's buttons (24) are below them.
        {"two lines still fit", line + "ffff", 56, 24, 40},
        // Five lines end at 12 + 4 + 4 * 4 = 32; the blueprint's 4 px gap puts the
        // buttons at 36 and its 6 px under them the frame's bottom at 52.
        {"more lines push the buttons and the frame down", line + line + line + line + "ffff", 56, 36, 52},
        // A folder name of 30 characters (60 px) widens the area, so it is never cut:
        // "in /", the name, "now" in three lines end at 24, the buttons at 28.
        {"a name wider than the area widens the box", "in /" + std::string(29, 'q') + "/ now", 66, 28, 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogYesNo* dialog = boxWith(c.message);
        ASSERT_NE(dialog, nullptr);
        EXPECT_FLOAT_EQ(dialog->getWidth(), c.width);
        EXPECT_FLOAT_EQ(dialog->yesButton->getY(), c.buttonY);
        EXPECT_FLOAT_EQ(dialog->noButton->getY(), c.buttonY);
        EXPECT_FLOAT_EQ(dialog->getHeight(), c.height);
        EXPECT_FLOAT_EQ(dialog->messageLabel->getAreaWidth(), c.width - 6);
        for (const FontLine& each : dialog->messageLabel->textBlock.lines)
            EXPECT_LE(each.width, dialog->messageLabel->getAreaWidth()) << each.text.text;
        // Each button moves by half of what the box gains: at 66 px the no button goes from 32 to
        // 37.
        EXPECT_FLOAT_EQ(dialog->noButton->getX(), 32 + (c.width - 56) / 2) << "the buttons stay centred";
    }
}

TEST_F(FittedBoxTest, AWideHeaderWidensTheBoxAndALongTextGetsWidthToStayOnTheScreen)
{
    DialogYesNo* wide = boxWith("short", std::string(40, 'H')); // 80 px and 6 px beside it
    ASSERT_NE(wide, nullptr);
    EXPECT_FLOAT_EQ(wide->getWidth(), 86);

    // 4000 characters: at the blueprint's width 160 lines, far past the screen's
    // height; the box widens until its words fit the screen, and never past its side.
    std::string longText;
    for (int i = 0; i < 800; ++i)
        longText += "word ";
    // 160 lines of 4 px would be 640 px of text. From here on `wide` has been replaced and is not
    // read again.
    DialogYesNo* tall = boxWith(longText);
    ASSERT_NE(tall, nullptr);
    EXPECT_LE(tall->getWidth(), DialogKavrin::kScreenWidth - 2 * DialogYesNo::kScreenMargin);
    EXPECT_LE(tall->getHeight(), DialogKavrin::kScreenHeight - 2 * DialogYesNo::kScreenMargin);
    EXPECT_GT(tall->getWidth(), 56);
    // Makes sure the height limit isn't met by letting the buttons slide up over the text.
    EXPECT_GE(tall->yesButton->getY(), 12 + tall->messageLabel->getHeight());
}

// OK-only, the one button stands in the middle of the widened box.
TEST_F(FittedBoxTest, TheOkButtonStaysInTheMiddleOfAWidenedBox)
{
    DialogYesNo* dialog = boxWith("in /" + std::string(29, 'q') + "/ now");
    ASSERT_NE(dialog, nullptr);
    // Called after the fit, so the middle has to come from the box's present width: 66 / 2 = 33,
    // not the 28 of the blueprint.
    dialog->makeOkOnly();
    EXPECT_FLOAT_EQ(dialog->yesButton->getX(), 33);
}

} // namespace
