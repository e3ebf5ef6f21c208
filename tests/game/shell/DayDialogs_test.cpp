// The day's dialogs on a real level scene with a minimal level: the day start
// and its release anywhere, the day end's result and its move to the next day,
// and the upgrade choice with three, one and no offers.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/gui/Button.h"
#include "framework/gui/Label.h"
#include "framework/files/DataManager.h"
#include "framework/render/Image.h"
#include "framework/resources/ResourceManager.h"
#include "framework/resources/ResourceSection.h"
#include "game/common/KavrinPlayer.h"
#include "game/common/KavrinUpgrade.h"
#include "game/common/WorldTables.h"
#include "game/objects/KavrinItem.h"
#include "game/shell/DialogStageEnd.h"
#include "game/shell/DialogStageStart.h"
#include "game/shell/DialogUpgrade.h"
#include "tests/game/shell/ShellDialogsSupport.h"

namespace {

using namespace QZ2;
using kv::test::ShellDialogTest;

// The kind is checked before the cast, and a missing or different component gives a marker text
// instead of null. A failed lookup thus shows as a plain mismatch in the test's message.
std::string labelText(Dialog& dialog, const char* name)
{
    Sprite* found = dialog.findComponent(name);
    return found && found->isKindOf(types::Label) ? static_cast<Label*>(found)->getText() : "<none>";
}

// The day-end and upgrade fixtures build on this one, because their dialogs can lead into the day
// start and need its blueprint and texts as well.
class DayDialogTest : public ShellDialogTest {
protected:
    void SetUp() override
    {
        ShellDialogTest::SetUp();
        // A fatal assertion ends only the function it stands in, so a failure in the base SetUp
        // comes back here as a normal return. Without this check the set-up would go on with parts
        // that were never made.
        if (HasFatalFailure())
            return;
        // The numbers given to startLevel pick the texts: world 2 with day 3 takes TEXT_COUNTRY2
        // and TEXT_DAY_START_2_3, which gives the header "Egypt Day 3".
        properties().setString("TEXT_COUNTRY2", "Egypt");
        properties().setString("TEXT_COUNTRY1", "Greece");
        properties().setString("TEXT_DAY_NO_NUMBER", "Day");
        properties().setString("TEXT_DAY_START_2_3", "Sand everywhere.");
        // The dialog covers x 10 to 50 and y 10 to 40, so the tests' clicks at (1, 1) fall outside
        // it and outside its play button.
        dialogBlueprint(R"(<DialogStageStart id="DIALOG_STAGESTART" x="10" y="10" width="40" height="30">
            <Vector id="components">
              <Label id="h" name="HEADER" x="0" y="0" width="40" height="6"/>
              <Label id="g" name="STAGE_GOAL" x="0" y="6" width="40" height="6"/>
              <Label id="e" name="STAGE_EXPERT" x="0" y="12" width="40" height="6"/>
              <Label id="d" name="STAGE_DESC" x="0" y="18" width="40" height="6"/>
              <Button id="p" name="BUTTON_PLAY" x="30" y="24" width="8" height="6"/>
            </Vector></DialogStageStart>)");
    }
};

TEST_F(DayDialogTest, TheDayStartNamesTheDayAndAReleaseAnywhereStartsIt)
{
    // The formats, the goal and the expert mark are set before the dialog is shown, as it fills
    // its labels on opening.
    properties().setString("TEXT_GOAL", "Goal $%d");
    properties().setString("TEXT_EXPERT", "Expert $%d");
    SceneGame* day = startLevel(2, 3);
    day->goal = 1200;
    day->expertMark = 2000;
    // Set by hand because showOn puts up the dialog directly; in the tests that use
    // openStageStartDialog the level does this itself.
    day->state = SceneGame::StateDayStartDialog;
    auto* start = showOn<DialogStageStart>(day, "DIALOG_STAGESTART");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(labelText(*start, "STAGE_GOAL"), "Goal $1200");
    EXPECT_EQ(labelText(*start, "STAGE_EXPERT"), "Expert $2000");
    // takePlayed hands over the sounds since the last call and forgets them, so each check covers
    // one phase. Comparing the whole list also catches an extra sound.
    EXPECT_EQ(takePlayed(), (std::vector<std::string>{"SOUND_UI_PAUSE", "SOUND_LEVEL_START_DIALOG"}))
        << "no dialog open sound";
    EXPECT_EQ(labelText(*start, "HEADER"), "Egypt Day 3");
    EXPECT_EQ(labelText(*start, "STAGE_DESC"), "Sand everywhere.");
    EXPECT_FALSE(start->enabled) << "bursting in";
    // Long enough for the burst to end. Clicks are not answered before that, so the tests here run
    // this long before they click.
    run(620);
    EXPECT_TRUE(start->enabled);
    click(1, 1); // far from the dialog
    EXPECT_EQ(day->state, SceneGame::StatePlaying);
    EXPECT_EQ(takePlayed(), std::vector<std::string>{"SOUND_UI_RESUME"});
    // The dialog is still closing at this point. A second answer would start the day again and
    // would show as another resume sound.
    click(1, 1);
    EXPECT_TRUE(takePlayed().empty()) << "started once";
    run(320);
    EXPECT_FALSE(day->isDialogShown("DIALOG_STAGESTART"));
}

// A press made during the crew's walk-in (a worker grabbed as they arrive) and let
// go once the day start is up is no click on it: the goal stays to be read. The
// release may come while the dialog bursts in, too; the next real click starts.
TEST_F(DayDialogTest, AReleaseOfAPressFromBeforeTheDayStartLeavesItUp)
{
    for (const bool whileBursting : {false, true}) {
        SCOPED_TRACE(whileBursting ? "let go while it bursts in" : "let go once it is up");
        SceneGame* day = startLevel(2, 3);
        // The press gets a frame of its own before the dialog exists, so the dialog can see
        // nothing but the release that comes later.
        mouse(1, 1, MessageType::LeftDown);
        frame();
        day->openStageStartDialog();
        ASSERT_TRUE(day->isDialogShown("DIALOG_STAGESTART"));
        if (whileBursting) {
            mouse(1, 1, MessageType::LeftUp);
            frame();
        }
        run(620);
        // Exactly one release is sent in each pass, either during the burst above or here after
        // it, so the press is never left hanging.
        if (!whileBursting) {
            mouse(1, 1, MessageType::LeftUp);
            frame();
        }
        EXPECT_EQ(day->state, SceneGame::StateDayStartDialog);
        // Press and release now both come after the dialog is up, which is what makes the day
        // start.
        click(1, 1);
        EXPECT_EQ(day->state, SceneGame::StatePlaying) << "a click of its own starts the day";
        // Lets the close finish before the next pass starts a level of its own.
        run(320);
    }
}

TEST_F(DayDialogTest, TheLevelOpensTheDayStartOverItsShadeAndItsCloseEndsInPlay)
{
    SceneGame* day = startLevel(2, 3);
    day->openStageStartDialog();
    EXPECT_EQ(day->state, SceneGame::StateDayStartDialog);
    ASSERT_TRUE(day->isDialogShown("DIALOG_STAGESTART"));
    // A plain pointer into the cache. The entry is dropped when the close has ended, as checked
    // further down, so the pointer must not be used after that.
    Dialog* start = day->dialogCache["DIALOG_STAGESTART"].get();
    ASSERT_TRUE(start->isKindOf(kv::types::DialogStageStart));
    ASSERT_NE(day->dialogShade, nullptr);
    EXPECT_TRUE(day->dialogShade->visible);
    // The shade must come directly before the dialog among the siblings; anything between the two
    // would be drawn over the shade and look as if it could be used.
    EXPECT_EQ(day->dialogShade->nextSibling, start) << "the shade lies right below the dialog";
    run(620);
    click(1, 1);
    EXPECT_EQ(day->state, SceneGame::StatePlaying);
    // The shade goes as soon as the day is answered, while the dialog itself still needs the
    // following run to fade.
    EXPECT_FALSE(day->dialogShade->visible);
    run(320);
    EXPECT_FALSE(day->isDialogShown("DIALOG_STAGESTART"));
    EXPECT_EQ(day->dialogCache.count("DIALOG_STAGESTART"), 0u);
    // Checked a second time because the end of the close must not change the state that the click
    // has already set.
    EXPECT_EQ(day->state, SceneGame::StatePlaying);
}

TEST_F(DayDialogTest, TheFirstDayClosesIntoTheTutorialQuestionUntilItIsAsked)
{
    // The tutorial question is a yes/no dialog with a blueprint of its own, and it is cached under
    // the key of its text, not under a dialog id.
    yesNoBlueprint();
    properties().setString("TEXT_SHOW_TUTORIAL", "Show the tutorial?");
    KavrinPlayer* player = selectPlayer("Ann");
    SceneGame* day = startLevel(1, 1);
    day->openStageStartDialog();
    auto* start = static_cast<DialogStageStart*>(day->dialogCache["DIALOG_STAGESTART"].get());
    run(620);
    click(1, 1);
    // On this day the click only begins the close. The state moves on in two steps: to the
    // question once the dialog has gone, and to play once the question is answered.
    EXPECT_EQ(day->state, SceneGame::StateDayStartDialog) << "the question's call-back moves the day on";
    EXPECT_TRUE(start->closing);
    run(320);
    EXPECT_FALSE(day->isDialogShown("DIALOG_STAGESTART"));
    EXPECT_EQ(day->state, SceneGame::StateTutorialQuestion);
    ASSERT_TRUE(day->isDialogShown("TEXT_SHOW_TUTORIAL"));
    clickNo();
    EXPECT_EQ(day->state, SceneGame::StatePlaying);
    // Answering no counts as asked too, and the mark is kept on the player. That is why the second
    // opening below goes straight into play on the click.
    EXPECT_TRUE(player->tutorialAsked);
    run(320);
    EXPECT_FALSE(day->isDialogShown("TEXT_SHOW_TUTORIAL"));

    // Asked once, the same day starts at once.
    day->openStageStartDialog();
    run(620);
    click(1, 1);
    EXPECT_EQ(day->state, SceneGame::StatePlaying);
    run(320);
    EXPECT_FALSE(day->isDialogShown("TEXT_SHOW_TUTORIAL"));
    EXPECT_FALSE(day->isDialogShown("DIALOG_STAGESTART"));
}

// --- day end -------------------------------------------------------------------------

TEST_F(DayDialogTest, TheResultIsReadInTheDialogsOrder)
{
    SceneGame* day = startLevel(2, 3);
    day->goal = 1000;
    day->expertMark = 2000;
    struct Case {
        int state;
        int funds;
        const char* key;
        bool won;
    };
    // The state is looked at before the money: after the whistle even 5000, well over the expert
    // mark of 2000, is a loss. Otherwise the marks themselves count as reached, so 999 loses, 1000
    // meets the goal and 2000 meets the expert mark.
    for (const Case& c : {Case{SceneGame::StateAfterWhistle, 5000, "TEXT_DAY_END_LOST", false},
                          Case{SceneGame::StateAllHolesFinished, 999, "TEXT_DAY_END_LOST", false},
                          Case{SceneGame::StateAllHolesFinished, 1000, "TEXT_DAY_END_EXCEED_GOAL", true},
                          Case{SceneGame::StateDayEndDialog, 2000, "TEXT_DAY_END_EXCEED_EXPERT", true}}) {
        day->state = c.state;
        day->funds = c.funds;
        // The result functions take the level alone, so no dialog is opened here. The keys are
        // compared by their characters, not by their addresses.
        EXPECT_STREQ(DialogStageEnd::resultKey(*day), c.key) << c.state << " " << c.funds;
        EXPECT_EQ(DialogStageEnd::dayWon(*day), c.won) << c.state << " " << c.funds;
    }
}

TEST_F(DayDialogTest, ContinuingMovesTheDayGlobalsOn)
{
    struct Case {
        int world, day;
        bool won;
        int nextWorld, nextDay;
    };
    // In turn: a won day goes to the next one; the last day of country 1 goes to the first day of
    // country 2; the last day of all stays where it is; and a lost day stays to be played again.
    for (const Case& c : {Case{2, 3, true, 2, 4}, Case{1, 4, true, 2, 1}, Case{7, 10, true, 7, 10},
                          Case{3, 5, false, 3, 5}}) {
        SceneGame* day = startLevel(c.world, c.day);
        day->goal = 100;
        day->state = SceneGame::StateDayEndDialog;
        // With a goal of 100 the won cases have exactly 100 and the lost one has 99, so the border
        // is tested as well.
        day->funds = c.won ? 100 : 99;
        EXPECT_EQ(DialogStageEnd::advanceDay(*day), c.won);
        // The pending pair keeps the day just played while the current pair moves on. For 7/10 the
        // two are equal although the day was won, so replayDay is what tells a replay from the end
        // of the road.
        EXPECT_EQ(pendingWorld, c.world);
        EXPECT_EQ(pendingDay, c.day);
        EXPECT_EQ(currentWorld, c.nextWorld) << c.world << "/" << c.day;
        EXPECT_EQ(currentDay, c.nextDay) << c.world << "/" << c.day;
        EXPECT_EQ(replayDay, !c.won);
    }
}

// Adds the day-end dialog and the two scenes its buttons lead to. A test that needs pictures
// registers a blueprint of its own under the same id in place of this one.
class DayEndTest : public DayDialogTest {
protected:
    void SetUp() override
    {
        DayDialogTest::SetUp();
        if (HasFatalFailure())
            return;
        // Try again / continue at (10..18, 34..40), main menu at (40..48, 34..40).
        dialogBlueprint(R"(<DialogStageEnd id="DIALOG_STAGEEND" x="10" y="10" width="40" height="30">
            <Vector id="components">
              <Label id="r" name="STAGE_RESULT" x="0" y="0" width="40" height="6"/>
              <Label id="a" name="TOTAL_ACHIEVED" x="0" y="6" width="40" height="6"/>
              <Label id="f" name="TOTAL_ARTIFACTS_FOUND" x="0" y="12" width="40" height="6"/>
              <Button id="t" name="BUTTON_TRYAGAIN" x="0" y="24" width="8" height="6"/>
              <Button id="m" name="BUTTON_MAINMENU" x="30" y="24" width="8" height="6"/>
            </Vector></DialogStageEnd>)");
        properties().setString("TEXT_DAY_END_EXCEED_GOAL", "Well dug!");
        properties().setString("TEXT_DAY_END_FIND_COUNT", "x%d");
        // Bare scenes are enough: the tests look only at which one is asked for or becomes
        // current, and both must exist for the switch to have a target.
        for (const char* name : {"SCENE_MAP", "SCENE_SELECTION"})
            manager->addScene(name, new SceneKavrin(kv::test::xmlNode("<SceneKavrin/>").get()));
    }
    // A won day of the world and day, its day-end dialog opened by the level.
    DialogStageEnd* endWonDay(int world, int dayNumber)
    {
        SceneGame* day = startLevel(world, dayNumber);
        day->goal = 100;
        day->expertMark = 500;
        // 150 lies between the goal of 100 and the expert mark of 500, so the day is won without
        // being an expert day.
        day->funds = 150;
        // The first line only puts the level into the state before; it is the setState call after
        // it that runs the change and opens the dialog.
        day->state = SceneGame::StateWinLose;
        day->setState(SceneGame::StateDayEndDialog);
        // An ASSERT cannot stand in a function that returns a value, so a failure is recorded here
        // and null is returned. Callers must check the pointer themselves.
        EXPECT_TRUE(day->isDialogShown("DIALOG_STAGEEND"));
        Dialog* end = day->dialogCache["DIALOG_STAGEEND"].get();
        return end && end->isKindOf(kv::types::DialogStageEnd) ? static_cast<DialogStageEnd*>(end) : nullptr;
    }
    // The middles of the two buttons: the dialog's corner (10, 10) plus the button's (0, 24) and
    // half its size of 8 by 6 give (14, 37). The menu button lies 30 further right.
    void clickContinue() { click(14, 37); }
    void clickMainMenu() { click(44, 37); }
};

TEST_F(DayEndTest, ContinueLeavesTheDayForTheMap)
{
    DialogStageEnd* end = endWonDay(2, 3);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(labelText(*end, "STAGE_RESULT"), "Well dug!");
    EXPECT_EQ(level->dialogShade->nextSibling, end);
    // Read before the click, so that the opening sounds are checked alone.
    EXPECT_EQ(takePlayed(), (std::vector<std::string>{"SOUND_UI_PAUSE", "SOUND_LEVEL_DONE_WON"}));
    run(620);
    clickContinue();
    // All of this holds right after the click, before any switch has run: the level is held, the
    // shade is gone and the day globals have moved from day 3 to 4.
    EXPECT_EQ(level->state, SceneGame::StateLeaving);
    EXPECT_TRUE(level->suspended);
    EXPECT_FALSE(level->dialogShade->visible);
    EXPECT_EQ(currentWorld, 2);
    EXPECT_EQ(currentDay, 4);
    // The name changes at once while the scene itself still waits in nextScene, so the two must
    // agree on the map.
    EXPECT_EQ(currentSceneName, "SCENE_MAP");
    EXPECT_EQ(manager->nextScene.get(), manager->getScene("SCENE_MAP"));
}

// The day's end tells a lost, a won and an expert day apart at a glance: its ribbon,
// stars and stamp each show the result's own frame, and the day's finds stand on the
// tray side by side inside it, a kind once in the order first found, with its count
// when found more than once.
TEST_F(DayEndTest, TheResultsLookAndTheDaysFindsAreShown)
{
    // The finds' pictures come from the section of the country being played, here world 2, so it
    // has to be registered next to the shared one.
    sections.push_back(new QZ2::ResourceSection("level_egypt", false));
    resources->registerSection(sections.back());
    for (const char* piece : {"DAY_END_RIBBON", "DAY_END_STARS", "DAY_END_STAMP"})
        addImage("kavrin", piece, 8, 4, 3);
    // The game's tray: its lip's lower edge 8 px above its picture's foot (the shadow).
    addImage("kavrin", "DAY_END_TRAY", 200, 72);
    addImage("level_egypt", "ARTIFACT_EGYPT1", 64, 64);
    addImage("level_egypt", "ARTIFACT_EGYPT3", 64, 64);
    // Large enough for a tray 200 wide, and without the total labels, which the dialog must be
    // able to do without.
    dialogBlueprint(R"(<DialogStageEnd id="DIALOG_STAGEEND" x="10" y="10" width="400" height="300">
        <Vector id="components">
          <Sprite name="STAGE_RIBBON" image="DAY_END_RIBBON" section="kavrin" x="0" y="0"/>
          <Sprite name="STAGE_STARS" image="DAY_END_STARS" section="kavrin" x="0" y="10"/>
          <Sprite name="STAGE_STAMP" image="DAY_END_STAMP" section="kavrin" x="0" y="20"/>
          <Sprite name="STAGE_FINDS" image="DAY_END_TRAY" section="kavrin" x="20" y="100"/>
          <Button id="t" name="BUTTON_TRYAGAIN" x="0" y="240" width="8" height="6"/>
        </Vector></DialogStageEnd>)");
    struct Case {
        int state, funds, frame;
    };
    // The same three levels of money as the rules know them: 99 misses the goal of 100, 100 meets
    // it and 500 meets the expert mark.
    for (const Case& c : {Case{SceneGame::StateWinLose, 99, DialogStageEnd::LookLost},
                          Case{SceneGame::StateWinLose, 100, DialogStageEnd::LookGoal},
                          Case{SceneGame::StateWinLose, 500, DialogStageEnd::LookExpert}}) {
        SceneGame* day = startLevel(2, 3);
        day->goal = 100;
        day->expertMark = 500;
        day->funds = c.funds;
        day->state = c.state;
        // Kind 3 comes first and three times, kind 1 once in between. That makes two pictures, in
        // the order 3 and 1, and one count reading "x3".
        day->foundArtifactNumbers = {3, 1, 3, 3};
        day->setState(SceneGame::StateDayEndDialog);
        auto* end = static_cast<DialogStageEnd*>(day->dialogCache["DIALOG_STAGEEND"].get());
        ASSERT_NE(end, nullptr);
        for (const char* piece : {"STAGE_RIBBON", "STAGE_STARS", "STAGE_STAMP"})
            EXPECT_EQ(end->findComponent(piece)->getFrameIndex(), c.frame) << piece << " " << c.state << " " << c.funds;
        QZ2::Sprite* tray = end->findComponent("STAGE_FINDS");
        ASSERT_EQ(end->findPictures.size(), 2u);
        const QZ2::Image* three = QZ2::ResourceManager::instance->getImage("ARTIFACT_EGYPT3", "level_egypt");
        const QZ2::Image* one = QZ2::ResourceManager::instance->getImage("ARTIFACT_EGYPT1", "level_egypt");
        ASSERT_EQ(end->findCounts.size(), 1u) << "only the kind found more than once is counted";
        EXPECT_EQ(end->findCounts[0]->getText(), "x3");
        EXPECT_EQ(end->findCounts[0]->parent, tray);
        const QZ2::Sprite* first = end->findPictures[0].get();
        const QZ2::Sprite* second = end->findPictures[1].get();
        // Under its kind, on the lip, within its kind's share of the tray: it touches
        // neither a find nor the next kind's count.
        const QZ2::Label& counted = *end->findCounts[0];
        // A find's x is its middle, as the edge checks below also take it, so equal x values mean
        // the two are centred on each other.
        EXPECT_EQ(counted.getX(), first->getX()) << "centred under its kind";
        EXPECT_GE(counted.getY(), first->getY()) << "under its kind's feet (the picture stands on its foot)";
        EXPECT_GE(counted.getY(), second->getY()) << "under the next kind's feet";
        // The distance between the two pictures is the room one kind has; a wider label could run
        // into the neighbour's count.
        EXPECT_LE(counted.getWidth(), second->getX() - first->getX()) << "within its kind's step";
        // Set in the dialog's own body lines under the tray, not squeezed onto its lip.
        EXPECT_GE(counted.getY(), tray->getHeight() - 8) << "under the tray's lip";
        // Starts below zero so that a first picture at 0 would still count as further right; after
        // that each must lie right of the one before.
        float lastX = -1;
        for (size_t i = 0; i < 2; ++i) {
            QZ2::Sprite* find = end->findPictures[i].get();
            EXPECT_EQ(find->parent, tray);
            EXPECT_EQ(find->getImage(), i == 1 ? one : three) << i;
            EXPECT_GT(find->getX(), lastX);
            // The drawn width is the picture's width times its scale, half of it to either side of
            // x. A 64 wide picture at scale 0.5 reaches 16 each way, and both edges must stay on
            // the tray.
            EXPECT_GE(find->getX() - find->getWidth() * find->scaleX / 2, 0.0f) << i;
            EXPECT_LE(find->getX() + find->getWidth() * find->scaleX / 2, tray->getWidth()) << i;
            lastX = find->getX();
        }
    }
}

// A day without a find does not end on a bare shelf that reads as a picture not
// loaded: the tray says so in the running text's face, and only then.
TEST_F(DayEndTest, AnEmptyShelfSaysNothingWasFound)
{
    properties().setString("TEXT_DAY_END_NO_FINDS", "Nothing found today");
    sections.push_back(new QZ2::ResourceSection("level_egypt", false));
    resources->registerSection(sections.back());
    addImage("kavrin", "DAY_END_TRAY", 200, 40);
    addImage("level_egypt", "ARTIFACT_EGYPT1", 64, 64);
    dialogBlueprint(R"(<DialogStageEnd id="DIALOG_STAGEEND" x="10" y="10" width="400" height="300">
        <Vector id="components">
          <Sprite name="STAGE_FINDS" image="DAY_END_TRAY" section="kavrin" x="20" y="100"/>
          <Button id="t" name="BUTTON_TRYAGAIN" x="0" y="240" width="8" height="6"/>
        </Vector></DialogStageEnd>)");
    // The second pass, with one find, shows that the text belongs to the empty tray and not to the
    // dialog as such.
    for (const std::vector<int>& found : {std::vector<int>{}, std::vector<int>{1}}) {
        SceneGame* day = startLevel(2, 3);
        day->goal = 100;
        // A lost day, 20 against a goal of 100: the tray is filled in whether or not the day was
        // won.
        day->funds = 20;
        day->state = SceneGame::StateWinLose;
        day->foundArtifactNumbers = found;
        day->setState(SceneGame::StateDayEndDialog);
        auto* end = static_cast<DialogStageEnd*>(day->dialogCache["DIALOG_STAGEEND"].get());
        ASSERT_NE(end, nullptr);
        QZ2::Sprite* tray = end->findComponent("STAGE_FINDS");
        if (!found.empty()) {
            EXPECT_EQ(end->emptyShelf, nullptr) << "a shelf with a find";
            continue;
        }
        ASSERT_NE(end->emptyShelf, nullptr);
        EXPECT_EQ(end->emptyShelf->getText(), "Nothing found today");
        EXPECT_EQ(end->emptyShelf->parent, tray);
        EXPECT_TRUE(end->emptyShelf->visible);
        // The text's x is its middle, so on the tray of 200 it has to be 100.
        EXPECT_EQ(end->emptyShelf->getX(), tray->getWidth() / 2) << "centred on the tray";
        EXPECT_GT(end->emptyShelf->getY(), 0.0f);
        EXPECT_LT(end->emptyShelf->getY(), tray->getHeight());
    }
}

TEST_F(DayEndTest, TheTotalsAreThePlayersThroughTheLevelsFormats)
{
    // The stray %s has no value to go with it. Handing the text to printf as it is would read an
    // argument that was never passed, so the label must show it unchanged.
    properties().setString("TEXT_TOTAL_EARNED", "Total $%d %s");
    properties().setString("TEXT_TOTAL_ARTIFACTS_FOUND", "%03d found");
    KavrinPlayer* player = selectPlayer("Ann");
    // The totals are sums over the player's days: 300 and 200 give 500, 2 and 5 give 7, which %03d
    // writes as 007. The 150 in hand on the day being ended does not appear in the sum.
    player->levels[0][0].total = 300;
    player->levels[1][2].total = 200;
    player->levels[0][0].artifacts = 2;
    player->levels[1][2].artifacts = 5;
    DialogStageEnd* end = endWonDay(2, 3);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(labelText(*end, "TOTAL_ACHIEVED"), "Total $500 %s") << "a stray conversion stays text";
    EXPECT_EQ(labelText(*end, "TOTAL_ARTIFACTS_FOUND"), "007 found");
}

TEST_F(DayEndTest, TheLastDayOfACountryShowsItsClosingStoryFirst)
{
    KavrinPlayer* player = selectPlayer("Ann");
    ASSERT_FALSE(player->vignetteSeen[2]);
    std::string storyName;
    // The name comes from the game's own function, so the test does not depend on how story scenes
    // are called.
    nameOfStory(2, storyName);
    // Only described in the data, unlike the map, which the fixture adds ready made. The switch
    // has to get the scene by its name.
    DataManager::instance->getScenes()->add(kv::test::xmlNode("<SceneKavrin id=\"" + storyName + "\"/>").get());
    ASSERT_NE(endWonDay(1, 4), nullptr);
    run(620);
    clickContinue();
    // The day globals move on to 2/1 although the story is shown first, so the story does not have
    // to advance anything.
    EXPECT_EQ(currentWorld, 2);
    EXPECT_EQ(currentDay, 1);
    EXPECT_EQ(pendingWorld, 1);
    EXPECT_EQ(pendingDay, 4);
    EXPECT_FALSE(replayDay);
    ASSERT_NE(manager->getScene(storyName), nullptr);
    EXPECT_EQ(manager->nextScene.get(), manager->getScene(storyName));

    // With the story seen, the same day goes to the map.
    player->vignetteSeen[2] = true;
    ASSERT_NE(endWonDay(1, 4), nullptr);
    run(620);
    clickContinue();
    EXPECT_EQ(manager->nextScene.get(), manager->getScene("SCENE_MAP"));
}

TEST_F(DayEndTest, TheMainMenuAbandonsTheDayWithoutTouchingItsGlobals)
{
    ASSERT_NE(endWonDay(2, 3), nullptr);
    // Both are set to values the click could plainly change: the return scene must become the
    // selection, while replayDay must still be true afterwards.
    returnSceneName = "SCENE_MAP";
    replayDay = true;
    run(620);
    // Drops the sounds of the opening, so the last check sees the click's alone.
    takePlayed();
    clickMainMenu();
    EXPECT_EQ(returnSceneName, "SCENE_SELECTION");
    EXPECT_EQ(manager->nextScene.get(), manager->getScene("SCENE_SELECTION"));
    EXPECT_TRUE(level->suspended);
    EXPECT_TRUE(level->paused);
    EXPECT_TRUE(level->getContainer()->paused);
    // The pending pair is the day being left and the current pair has not moved, although the day
    // was won: leaving for the menu gives no progress.
    EXPECT_EQ(pendingWorld, 2);
    EXPECT_EQ(pendingDay, 3);
    EXPECT_EQ(currentWorld, 2);
    EXPECT_EQ(currentDay, 3);
    EXPECT_TRUE(replayDay);
    EXPECT_EQ(takePlayed(), std::vector<std::string>{"SOUND_UI_RESUME"});
}

// Clicks rain on both buttons of a lost day's end: while it bursts in, several in
// one frame once it is up, and on in every frame through its close and the
// switch that follows. Only the first click after it is up counts: the day is
// answered once and the scene its button asks for comes.
TEST_F(DayEndTest, ClicksOnBothButtonsAnswerTheLostDayOnce)
{
    // Short fades that do not wait, described in the data so that the switch can make them; with
    // them the whole change of scene runs inside the test.
    for (const char* name : {"TRANSITION_DAWN", "TRANSITION_DEFAULT"})
        DataManager::instance->getScenes()->add(
            kv::test::xmlNode(std::string("<FadeBlackTransition id=\"") + name + "\" time=\"100\" wait=\"false\"/>")
                .get());
    struct Case {
        bool tryFirst;
        const char* scene;
    };
    for (const Case& c : {Case{true, "SCENE_MAP"}, Case{false, "SCENE_SELECTION"}}) {
        SCOPED_TRACE(c.scene);
        SceneGame* day = startLevel(2, 3);
        day->sceneState = Scene::Active; // as a switch leaves it
        // The second pass would otherwise inherit the scene, the names and the replay mark of the
        // first, and its checks could pass on old values.
        manager->nextScene = nullptr;
        currentSceneName = "LEVEL2_3";
        returnSceneName = "SCENE_MAP";
        replayDay = false;
        day->goal = 100;
        day->expertMark = 500;
        day->funds = 50;
        day->state = SceneGame::StateWinLose;
        day->setState(SceneGame::StateDayEndDialog);
        ASSERT_TRUE(day->isDialogShown("DIALOG_STAGEEND"));
        auto* end = static_cast<DialogStageEnd*>(day->dialogCache["DIALOG_STAGEEND"].get());
        takePlayed();
        // Queues three rounds over both buttons, six clicks in all, with no frame in between, so
        // they are handled together in the next one. The flag decides which button is hit first.
        auto both = [this](bool tryFirst) {
            for (int i = 0; i < 3; ++i) {
                for (bool onTry : {tryFirst, !tryFirst}) {
                    const float x = onTry ? 14.0f : 44.0f;
                    mouse(x, 37, MessageType::LeftDown);
                    mouse(x, 37, MessageType::LeftUp);
                }
            }
        };
        // The burst: nothing answers.
        for (int i = 0; i < 40 && !end->enabled; ++i) {
            both(i % 2 == 0);
            frame();
        }
        ASSERT_TRUE(end->enabled) << "the burst ends";
        EXPECT_TRUE(takePlayed().empty()) << "no click taken while bursting in";
        EXPECT_EQ(manager->nextScene.get(), nullptr);
        EXPECT_EQ(day->state, SceneGame::StateDayEndDialog);

        // Up: six clicks in one frame, then clicks in every frame until the
        // next scene has come.
        both(c.tryFirst);
        frame();
        // Goes on through the close and the fade until the expected scene is current. If a later
        // click won, that scene would not come and the loop would end at its limit.
        for (int i = 0; i < 200 && manager->currentScene.get() != manager->getScene(c.scene); ++i) {
            both(i % 2 == 1);
            frame();
        }
        // Time for the fade to end and for a second answer, if one had been taken, to make itself
        // heard.
        run(400);
        const std::vector<std::string> sounds = takePlayed();
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "SOUND_UI_RESUME"), 1) << "answered once";
        EXPECT_EQ(manager->currentScene.get(), manager->getScene(c.scene));
        EXPECT_EQ(manager->transition.get(), nullptr) << "no transition left waiting";
        EXPECT_EQ(manager->nextScene.get(), nullptr);
        EXPECT_FALSE(day->visible);
        // Trying again marks the day for replay and leaves the return scene on the map; the menu
        // leaves the mark as it was and changes the return scene. The day itself stays 2/3 in both
        // cases.
        EXPECT_EQ(replayDay, c.tryFirst);
        EXPECT_EQ(returnSceneName, c.tryFirst ? "SCENE_MAP" : "SCENE_SELECTION");
        EXPECT_EQ(currentWorld, 2);
        EXPECT_EQ(currentDay, 3);
        // Off the scene reached, back to a day for the next case.
        manager->currentScene->hide();
        manager->currentScene = nullptr;
    }
}

// --- upgrade choice ------------------------------------------------------------------

class UpgradeDialogTest : public DayDialogTest {
protected:
    void SetUp() override
    {
        DayDialogTest::SetUp();
        if (HasFatalFailure())
            return;
        properties().setString("LABEL_UPGRADE_DEFAULT", "Pick one");
        // The dialog sits at (0, 0), so its positions are screen positions. The pictures cover x 0
        // to 16, 24 to 40 and 48 to 64 at y 10 to 26; x 5, 30 and 52 hit the first, second and
        // third, and 20 lies in a gap.
        dialogBlueprint(R"(<DialogUpgrade id="DIALOG_UPGRADE" x="0" y="0" width="64" height="48">
            <Vector id="components">
              <Sprite id="a" name="UPGRADE_ITEM1" x="0" y="10" width="16" height="16"/>
              <Sprite id="b" name="UPGRADE_ITEM2" x="24" y="10" width="16" height="16"/>
              <Sprite id="c" name="UPGRADE_ITEM3" x="48" y="10" width="16" height="16"/>
              <Label id="d" name="UPGRADE_ITEM1_TITLE" x="0" y="0" width="16" height="8"/>
              <Label id="e" name="UPGRADE_ITEM2_TITLE" x="24" y="0" width="16" height="8"/>
              <Label id="f" name="UPGRADE_ITEM3_TITLE" x="48" y="0" width="16" height="8"/>
              <Label id="g" name="UPGRADE_DESC" x="0" y="30" width="64" height="8"/>
            </Vector></DialogUpgrade>)");
    }
    void offer(int count)
    {
        // Numbers start at 0 while the slots start at 1, so slot 2 shows Title1 and slot 3 chooses
        // UP1_2. The upgrades are for Greece, country 1, so the tests start a level of world 1.
        for (int i = 0; i < count; ++i) {
            SmartPtr<PropertyNode> node = kv::test::xmlNode("<KavrinUpgrade id=\"UP1_" + std::to_string(i) +
                                                            "\" type=\"sift\" country=\"greece\" image=\"WHATEVER\"" +
                                                            " label=\"Title" + std::to_string(i) + "\" desc=\"Desc" +
                                                            std::to_string(i) + "\"/>");
            // Titles and descriptions go through the text properties; each key is given itself as
            // its text, so a label can be read without a table.
            properties().setString("Title" + std::to_string(i), "Title" + std::to_string(i));
            properties().setString("Desc" + std::to_string(i), "Desc" + std::to_string(i));
            KVUpgradeHandler::get().addUpgrade(new KavrinUpgrade(node.get()));
        }
    }
    void move(float x, float y)
    {
        // The hover is worked out when the frame handles the message, so the description is up to
        // date once this returns.
        mouse(x, y, MessageType::MouseMove);
        frame();
    }
};

TEST_F(UpgradeDialogTest, HoverDescribesClicksBetweenPicturesDoNothingAndAClickChooses)
{
    offer(3);
    startLevel(1, 2);
    auto* dialog = showOn<DialogUpgrade>(level, "DIALOG_UPGRADE");
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->offeredUpgrades.count, 3);
    EXPECT_EQ(labelText(*dialog, "UPGRADE_ITEM2_TITLE"), "Title1");
    EXPECT_EQ(labelText(*dialog, "UPGRADE_DESC"), "Pick one");
    // The choice must have come up fully before it answers the mouse; 320 is enough for it.
    run(320);
    move(30, 15);
    EXPECT_EQ(labelText(*dialog, "UPGRADE_DESC"), "Desc1");
    EXPECT_TRUE(dialog->cursor.isActive());
    EXPECT_EQ(dialog->cursor.kind, MouseCursorCounter::Link);
    // Leaving a picture has to bring back the default text and give up the link cursor, not keep
    // the last one hovered.
    move(20, 15);
    EXPECT_EQ(labelText(*dialog, "UPGRADE_DESC"), "Pick one");
    EXPECT_FALSE(dialog->cursor.isActive());
    click(20, 15);
    EXPECT_EQ(KVUpgradeHandler::get().achievedUpgrades.count, 0) << "between the pictures";
    click(52, 15);
    ASSERT_EQ(KVUpgradeHandler::get().achievedUpgrades.count, 1);
    const KavrinUpgrade& chosen = *KVUpgradeHandler::get().achievedUpgrades[0];
    // The third slot, counted from 0. Country and day are those given to startLevel, so the record
    // says when the upgrade was taken.
    EXPECT_EQ(chosen.id, "UP1_2");
    EXPECT_EQ(chosen.achievedCountry, 1);
    EXPECT_EQ(chosen.achievedDay, 2);
    EXPECT_TRUE(dialog->closing);
}

TEST_F(UpgradeDialogTest, MissingOffersHideTheirSlotsAndNoOfferClosesAtOnce)
{
    // One upgrade for three slots: the first is filled, and the other two hide both picture and
    // title.
    offer(1);
    startLevel(1, 2);
    auto* one = showOn<DialogUpgrade>(level, "DIALOG_UPGRADE");
    EXPECT_TRUE(one->findComponent("UPGRADE_ITEM1")->visible);
    EXPECT_FALSE(one->findComponent("UPGRADE_ITEM2")->visible);
    EXPECT_FALSE(one->findComponent("UPGRADE_ITEM3_TITLE")->visible);
    run(320);
    // The middle of the second picture, where a click would choose if the slot were not hidden.
    click(30, 15);
    EXPECT_EQ(KVUpgradeHandler::get().achievedUpgrades.count, 0) << "a hidden slot takes no click";
    click(5, 15);
    EXPECT_EQ(KVUpgradeHandler::get().achievedUpgrades.count, 1);
    run(320);
    EXPECT_FALSE(level->isDialogShown("DIALOG_UPGRADE"));

    takePlayed();
    // The one upgrade has been taken just now, so this second dialog finds nothing to offer.
    auto* none = showOn<DialogUpgrade>(level, "DIALOG_UPGRADE");
    EXPECT_EQ(none->offeredUpgrades.count, 0);
    EXPECT_TRUE(none->closing) << "nothing to choose: it goes at once";
    run(320);
    EXPECT_FALSE(level->isDialogShown("DIALOG_UPGRADE"));
    // The level has no crew to walk in, so the day-start dialog follows at once.
    EXPECT_EQ(takePlayed(), (std::vector<std::string>{"SOUND_UI_PAUSE", "SOUND_UI_RESUME", "SOUND_UI_PAUSE",
                                                      "SOUND_LEVEL_START_DIALOG"}));
    EXPECT_TRUE(level->isDialogShown("DIALOG_STAGESTART"));
}

TEST_F(UpgradeDialogTest, TheLevelAsksOnAnUpgradeDayAndItsCloseWalksTheCrewIn)
{
    offer(2);
    // Both pictures must exist before the sifter is made, since it takes its look on construction;
    // the second is the one it must change to.
    addImage("kavrin", "OBJ_SIFTER", 4, 4);
    addImage("kavrin", "OBJ_SIFTER_UP1", 4, 4);
    SceneGame* day = startLevel(1, 2);
    // Hannah's table with a sifter, whose look follows the sifting upgrade.
    auto* table = new Sprite(nullptr);
    // The table is found by this name when the items are refreshed, and the sifter has to hang
    // under it to be reached.
    table->name = "TABLE_HANNAH";
    day->addComponent(table, false);
    SmartPtr<PropertyNode> siftNode = kv::test::xmlNode(R"(<KavrinItem id="s" name="ITEM_SIFTER"/>)");
    auto* sifter = new KavrinItem(siftNode.get());
    GameNode::addChild(sifter, table);
    ASSERT_NE(sifter->lookSprite, nullptr);
    EXPECT_EQ(sifter->lookSprite->getImage(), resources->getImage("OBJ_SIFTER", "kavrin"));
    // Resuming from the reset state is what makes the level ask; with an upgrade still open for
    // this day it stops at the choice.
    day->state = SceneGame::StateDayReset;
    day->resume();
    EXPECT_EQ(day->state, SceneGame::StateUpgradeChoice);
    ASSERT_TRUE(day->isDialogShown("DIALOG_UPGRADE"));
    auto* dialog = static_cast<DialogUpgrade*>(day->dialogCache["DIALOG_UPGRADE"].get());
    ASSERT_TRUE(dialog->isKindOf(kv::types::DialogUpgrade));
    // Set by hand so that the checks at the end can tell whether the close really lifts the pause.
    day->paused = true;
    run(320);
    click(5, 15);
    ASSERT_EQ(KVUpgradeHandler::get().achievedUpgrades.count, 1);
    EXPECT_EQ(sifter->lookSprite->getImage(), resources->getImage("OBJ_SIFTER_UP1", "kavrin"))
        << "the table's items show the chosen upgrade at once";
    EXPECT_EQ(day->state, SceneGame::StateUpgradeChoice) << "the day waits for the dialog to go";
    run(320);
    EXPECT_FALSE(day->isDialogShown("DIALOG_UPGRADE"));
    // No crew to walk in: the walk ends at once in the day-start dialog.
    EXPECT_EQ(day->state, SceneGame::StateDayStartDialog);
    EXPECT_FALSE(day->paused);
    EXPECT_FALSE(day->getContainer()->paused);

    // The day's upgrade taken, the same day's resume goes straight to the walk.
    day->state = SceneGame::StateDayReset;
    day->resume();
    EXPECT_EQ(day->state, SceneGame::StateDayStartDialog);
    EXPECT_FALSE(day->isDialogShown("DIALOG_UPGRADE"));
}

// A press from before the choice came up, let go over a picture, picks nothing.
TEST_F(UpgradeDialogTest, AReleaseOfAPressFromBeforeTheChoiceChoosesNothing)
{
    offer(3);
    startLevel(1, 2);
    // Pressed where the third picture will be, before there is a dialog to see it.
    mouse(52, 15, MessageType::LeftDown);
    frame();
    auto* dialog = showOn<DialogUpgrade>(level, "DIALOG_UPGRADE");
    ASSERT_NE(dialog, nullptr);
    run(320);
    mouse(52, 15, MessageType::LeftUp);
    frame();
    EXPECT_EQ(KVUpgradeHandler::get().achievedUpgrades.count, 0);
    EXPECT_FALSE(dialog->closing);
    // A full click at the same spot does choose, which shows that the earlier release was turned
    // down for its old press and not for its place.
    click(52, 15);
    ASSERT_EQ(KVUpgradeHandler::get().achievedUpgrades.count, 1);
    EXPECT_EQ(KVUpgradeHandler::get().achievedUpgrades[0]->id, "UP1_2");
}

// The menu asked for over the upgrade choice, or while the choice fades out: it must
// not open under a dialog whose close lets the day run on, so it waits until the
// choice has gone, then holds the day.
TEST_F(UpgradeDialogTest, TheMenuAskedDuringTheChoiceOpensOnceTheChoiceHasGone)
{
    // Placed at (100, 100), clear of the choice, which ends at (64, 48), so a click meant for one
    // cannot land on the other.
    dialogBlueprint(R"(<DialogMenu id="DIALOG_MENU" x="100" y="100" width="64" height="48">
        <Vector id="components">
          <Button id="c" name="BUTTON_RESUME" x="24" y="0" width="10" height="10"/>
        </Vector></DialogMenu>)");
    offer(2);
    for (const bool beforeTheClick : {true, false}) {
        SCOPED_TRACE(beforeTheClick ? "asked over the choice" : "asked as the choice fades out");
        SceneGame* day = startLevel(1, 2);
        day->state = SceneGame::StateDayReset;
        day->resume();
        ASSERT_TRUE(day->isDialogShown("DIALOG_UPGRADE"));
        run(320);
        // In this pass the request comes while the choice is open, and has to survive both the
        // frame here and the click that closes the dialog.
        if (beforeTheClick) {
            day->onMenuButton();
            frame();
            EXPECT_FALSE(day->isDialogShown("DIALOG_MENU")) << "not over the choice";
        }
        click(5, 15);
        // In the other pass the upgrade is already chosen and the dialog is fading. It still
        // counts as shown, so the menu must wait here too.
        if (!beforeTheClick)
            day->onMenuButton();
        frame();
        EXPECT_FALSE(day->isDialogShown("DIALOG_MENU"));
        // Ends the fade, after which the request that was held back is carried out without being
        // made again.
        run(320);
        ASSERT_FALSE(day->isDialogShown("DIALOG_UPGRADE"));
        EXPECT_TRUE(day->isDialogShown("DIALOG_MENU")) << "the request was kept";
        EXPECT_TRUE(day->paused) << "the menu holds the day";
        EXPECT_TRUE(day->getContainer()->paused);
        // Both passes play day 1/2. With the upgrade still marked as taken, the second resume
        // would skip the choice and the pass would have nothing to test.
        KVUpgradeHandler::get().clearAchieved();
    }
}

} // namespace
