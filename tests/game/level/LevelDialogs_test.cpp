// The level's own game dialogs, clicked: the tutorial question asked through the
// yes/no box, its answers and its fading close, the first day's start closing into
// the question, and the context step each day's start offers.
#include <gtest/gtest.h>

#include "framework/gui/Label.h"
#include "game/common/DialogYesNo.h"
#include "tests/game/level/LevelDialogSupport.h"

namespace {

using kv::test::LevelDialogTest;

class TutorialQuestionTest : public LevelDialogTest {
protected:
    void SetUp() override
    {
        LevelDialogTest::SetUp();
        if (HasFatalFailure())
            return;
        yesNoBlueprint();
        properties().setString("TEXT_SHOW_TUTORIAL", "Show the tutorial?");
        properties().setString("TEXT_SHOW_TUTORIAL_TITLE", "Tutorial");
        player = selectPlayer("Ann");
    }

    // A day of world 1 asks; the question stands open, faded in by no one.
    DialogYesNo* ask(int dayNumber = 1)
    {
        SceneGame* day = startLevel(1, dayNumber);
        day->state = LevelSite::StateDayStartDialog;
        day->askTutorial();
        frame();
        auto* question = dynamic_cast<DialogYesNo*>(day->tutorialQuestion);
        EXPECT_NE(question, nullptr);
        return question;
    }

    KavrinPlayer* player = nullptr;
};

TEST_F(TutorialQuestionTest, TheQuestionIsTheYesNoBoxCachedUnderItsMessage)
{
    DialogYesNo* question = ask();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(level->state, LevelSite::StateTutorialQuestion);
    EXPECT_EQ(question->name, "TEXT_SHOW_TUTORIAL");
    EXPECT_EQ(question->headerLabel->getText(), "Tutorial");
    EXPECT_EQ(question->messageLabel->getText(), "Show the tutorial?");
    EXPECT_TRUE(level->isDialogShown("TEXT_SHOW_TUTORIAL"));
    EXPECT_EQ(takePlayed(), std::vector<std::string>{"SOUND_UI_DIALOG_OPEN"});

    // Asking again replaces the open question.
    level->askTutorial();
    EXPECT_NE(level->tutorialQuestion, question);
    EXPECT_EQ(level->shownDialogs.count, 1);
}

TEST_F(TutorialQuestionTest, EachAnswerStartsTheDayAndTheQuestionFadesOut)
{
    struct Answer {
        bool yes;
        bool asked; // only a "no" settles the question at once
        int day;    // a level of its own for each answer
    };
    for (const Answer& a : {Answer{true, false, 1}, Answer{false, true, 2}}) {
        SCOPED_TRACE(a.yes);
        player->tutorialAsked = false;
        player->tutorialOn = !a.yes;
        DialogYesNo* question = ask(a.day);
        ASSERT_NE(question, nullptr);
        const QZ2::SmartPtr<DialogYesNo> held(question);
        takePlayed();
        if (a.yes)
            clickYes();
        else
            clickNo();
        EXPECT_EQ(level->state, LevelSite::StatePlaying);
        EXPECT_EQ(player->tutorialOn, a.yes);
        EXPECT_EQ(player->tutorialAsked, a.asked);
        EXPECT_TRUE(question->closing);
        EXPECT_TRUE(level->isDialogShown("TEXT_SHOW_TUTORIAL")) << "fading out";
        EXPECT_EQ(takePlayed(), std::vector<std::string>{"SOUND_UI_DIALOG_CLOSE"});
        clickYes();
        EXPECT_EQ(player->tutorialOn, a.yes) << "no input while it fades";
        run(320);
        EXPECT_FALSE(level->isDialogShown("TEXT_SHOW_TUTORIAL"));
        EXPECT_EQ(level->dialogCache.count("TEXT_SHOW_TUTORIAL"), 0u);
        EXPECT_EQ(level->tutorialQuestion, nullptr) << "the close call-back ran";
    }
}

TEST_F(TutorialQuestionTest, AQuestionClosedBehindItsBackIsNotTouched)
{
    ASSERT_NE(ask(), nullptr);
    level->closeDialog("TEXT_SHOW_TUTORIAL");
    frame(); // the closed question is purged
    level->onTutorialNo();
    EXPECT_EQ(level->state, LevelSite::StatePlaying);
    EXPECT_EQ(level->tutorialQuestion, nullptr);
    EXPECT_TRUE(player->tutorialAsked);
}

TEST_F(TutorialQuestionTest, ALevelDroppedWhileTheQuestionFadesTakesItAlong)
{
    ASSERT_NE(ask(), nullptr);
    clickYes();
    const std::string levelName = level->name;
    level->setObsolete(true);
    level->getContainer()->setRemoved(true);
    manager->eraseScene(levelName);
    manager->currentScene = scene.get();
    level = nullptr;
    run(400); // the fade's call-backs went with the dialog: nothing freed is called
    for (QZ2::GameNode* child = manager->scenesNode->firstChild; child; child = child->nextSibling)
        EXPECT_NE(child->name, levelName);
    EXPECT_EQ(player->tutorialOn, true);
}

TEST_F(TutorialQuestionTest, TheFirstDaysStartClosesIntoTheQuestion)
{
    dialogBlueprint(R"(<DialogKavrin id="DIALOG_STAGESTART" x="0" y="0" width="20" height="20"/>)");
    SceneGame* day = startLevel(1, 1);
    day->openStageStartDialog();
    EXPECT_EQ(day->state, LevelSite::StateDayStartDialog);
    ASSERT_TRUE(day->isDialogShown("DIALOG_STAGESTART"));
    day->onFirstDayStartClosed();
    EXPECT_FALSE(day->isDialogShown("DIALOG_STAGESTART"));
    EXPECT_EQ(day->state, LevelSite::StateTutorialQuestion);
    EXPECT_TRUE(day->isDialogShown("TEXT_SHOW_TUTORIAL"));

    // Any other day's start closes into play; the dialog goes by its name.
    day->state = LevelSite::StatePlaying;
    day->openStageStartDialog();
    day->state = LevelSite::StatePlaying;
    day->onStageStartClosed();
    EXPECT_FALSE(day->isDialogShown("DIALOG_STAGESTART"));
    EXPECT_EQ(day->state, LevelSite::StatePlaying);
}

TEST(DayStartTutorial, TheContextStepOfEachDay)
{
    struct Day {
        int world;
        int day;
        int step;
    };
    for (const Day& d : {Day{1, 1, -1}, Day{1, 2, 19}, Day{1, 3, 21}, Day{1, 4, 18}, Day{2, 1, 20},
                         Day{2, 2, -1}, Day{3, 1, -1}}) {
        EXPECT_EQ(SceneGame::dayStartTutorialStep(d.world, d.day), d.step) << d.world << "/" << d.day;
    }
}

} // namespace
