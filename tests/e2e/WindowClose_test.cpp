// The window's close, as a new player meets it: at the main menu, with everything
// saved, it ends the game at once; in the middle of a day it asks the quit question
// first, naming the day's work that would be lost. No keeps the day going; a second
// close with the question open insists and ends the game; and so does Yes. A data
// file found damaged mid-day ends the game too, after a notice that says the day's
// work is lost with it, not that the progress is kept. The game's own application
// from the built data set, headless on a manual clock, every step through the
// window's events.
#include <gtest/gtest.h>

#include <string>

#include "framework/app/DataFaultScreen.h"
#include "framework/core/DataFaults.h"
#include "framework/gui/Button.h"
#include "framework/gui/Label.h"
#include "framework/platform/GameWindowWin32.h"
#include "framework/platform/iTask.h"
#include "game/common/DialogYesNo.h"
#include "game/level/SceneGame.h"
#include "host/Clock.h"
#include "tests/support/FreshHome.h"
#include "tests/support/Patience.h"
#include "tools/common/GameRun.h"
#include "tools/daybot/DayPlayer.h"

namespace {

using namespace QZ2;

// The cast takes the game's window to be the Win32 one, and the call is good only once
// GameWindow::instance is set. The helpers here are used from Player::update, while the game is
// running.
kv::host::Window& window() { return static_cast<GameWindowWin32*>(GameWindow::instance)->hostWindow(); }

void closeWindow()
{
    kv::host::Event close;
    close.type = kv::host::EventType::Close;
    window().pushEvent(close);
}

// True means a click went to the centre of a visible component, not that the game acted on it. A
// null panel, an unknown name or a hidden component gives false; callers then skip act(), so the
// click is tried again on the next frame.
bool clickComponent(Panel* panel, const std::string& name)
{
    Sprite* found = panel ? panel->findComponent(name) : nullptr;
    if (!found || !found->visible)
        return false;
    const PointF at = kv::daybot::centreOf(found);
    kv::daybot::clickAt(window(), at.x, at.y);
    return true;
}

// How the player ends the game.
enum class Ending {
    AtTheMenu,        // closes the window at the main menu
    NoThenInsist,     // mid-day: close, No, close, close again over the question
    YesToTheQuestion, // mid-day: close, Yes
    DamagedMidDay,    // mid-day: a picture the day needs turns out damaged; OK on its notice
    DamagedThenClose, // the same, and the window closed over its notice
};

// Wraps the game's render task: each update runs the game's frame first, then looks at the
// resulting scene and makes at most one move. The fields keep what the player did and saw, for the
// tests to read after the run.
class Player : public iTask {
public:
    explicit Player(Ending ending_) : ending(ending_) {}

    void update(int elapsedMs) override
    {
        if (inner)
            inner->update(elapsedMs);
        ++frames;
        // Since act() resets the patience, it runs out only after a long stretch without a move,
        // and a game that no longer answers becomes a failed test. It stands before the pause so
        // that paused frames count too.
        if (patience.runOut()) {
            stuck = true;
            Application::running = false;
            return;
        }
        // After act() sets 30, the next 29 updates stop here and the 30th goes on, so the game can
        // react to one input before the next is chosen.
        if (--pause > 0)
            return;
        Scene* scene = kvtools::liveScene();
        if (!scene)
            return;
        if (scene->name == DataFaultScreen::kSceneName) {
            if (notice.empty())
                notice = DataFaultScreen::shownText();
            if (ending == Ending::DamagedThenClose) {
                // Closes once and does not call act(): if that one close is not enough, nothing
                // more is tried and stuck gets set.
                if (!closedOverTheNotice) {
                    closeWindow();
                    closedOverTheNotice = true;
                }
            } else if (clickComponent(scene, DataFaultScreen::kOkName)) {
                act();
            }
            return;
        }
        // The day's branch below returns while a dialog is shown, so the question has to be looked
        // for first. Each pass adds to asked; the pause from act() keeps one showing from being
        // recorded again on the very next frame.
        if (Dialog* question = kv::daybot::readyDialog(scene, "CTEXT_QUESTION_QUIT")) {
            auto* yesNo = static_cast<DialogYesNo*>(question);
            asked.push_back(yesNo->messageLabel ? yesNo->messageLabel->getText() : "");
            if (ending == Ending::YesToTheQuestion) {
                const PointF yes = kv::daybot::centreOf(yesNo->yesButton.get());
                kv::daybot::clickAt(window(), yes.x, yes.y);
            } else if (asked.size() == 1) {
                const PointF no = kv::daybot::centreOf(yesNo->noButton.get());
                kv::daybot::clickAt(window(), no.x, no.y);
                answeredNoAt = frames;
            } else {
                closeWindow();
                closedOverTheQuestion = true;
            }
            act();
            return;
        }
        if (kv::daybot::readyDialog(scene, "DIALOG_NEWPLAYER")) {
            kv::daybot::typeAndConfirm(window(), "Ana");
            act();
            return;
        }
        if (SceneGame* day = kvtools::liveLevel()) {
            if (Dialog* start = kv::daybot::readyDialog(scene, "DIALOG_STAGESTART")) {
                if (clickComponent(start, "BUTTON_PLAY"))
                    act();
                return;
            }
            if (Dialog* tutorial = kv::daybot::readyDialog(scene, "TEXT_SHOW_TUTORIAL")) {
                if (clickComponent(tutorial, "BUTTON_NO"))
                    act();
                return;
            }
            // Frames spent loading or under a dialog do not count towards the day's play.
            if (day->state != LevelSite::StatePlaying || scene->shownDialogs.count > 0)
                return;
            // After No the day must go on: its clock runs.
            if (answeredNoAt > 0 && frames > answeredNoAt + 60) {
                // With No clicked at frame 500, the first reading comes at frame 561 at the
                // earliest.
                int elapsed = 0;
                int limit = 0;
                day->readClock(elapsed, limit);
                // The first reading is only stored; -1 marks it as not yet taken, because 0 could
                // be a real clock value.
                if (elapsedAfterNo < 0) {
                    elapsedAfterNo = elapsed;
                    return;
                }
                // An unchanged clock is read again on later frames; if it never moves, patience
                // runs out and dayWentOn stays false.
                dayWentOn = elapsed > elapsedAfterNo;
                if (!dayWentOn)
                    return;
                closeWindow();
                answeredNoAt = -1;
                act();
                return;
            }
            // Acts on the 121st counted frame of play, so the day is well under way.
            if (answeredNoAt == 0 && ++dayFrames > 120) {
                if (ending == Ending::DamagedMidDay || ending == Ending::DamagedThenClose)
                    DataFaults::report("cards/minigame_card_back_greece.png", "damaged", DataFaults::Need::Essential);
                else
                    closeWindow();
                // Leaving 0 keeps the close, or the damage report, from being repeated on later
                // frames.
                answeredNoAt = -1;
                act();
            }
            return;
        }
        const std::string& name = scene->name;
        if (name == "SCENE_SELECTION" && scene->shownDialogs.count == 0 && !clickedPlay) {
            if (ending == Ending::AtTheMenu) {
                if (!closedAtMenu) {
                    closeWindow();
                    closedAtMenu = true;
                }
                return;
            }
            if (clickComponent(scene, "BUTTON_PLAY")) {
                clickedPlay = true;
                act();
            }
        } else if (name.rfind("STORY", 0) == 0 && scene->shownDialogs.count == 0) {
            // Any scene whose name begins with STORY is skipped this way.
            if (clickComponent(scene, "BUTTON_SKIP"))
                act();
        } else if (name == "SCENE_MAP" && scene->shownDialogs.count == 0 && kvtools::sceneIs("SCENE_MAP")) {
            if (clickComponent(scene, "BUTTON_PLAY"))
                act();
        }
    }

    void act()
    {
        pause = 30;
        patience.reset();
    }

    SmartPtr<iTask> inner;
    Ending ending;
    kv::test::Patience patience{4000};
    std::vector<std::string> asked;
    std::string notice;
    bool stuck = false;
    bool clickedPlay = false;
    bool closedAtMenu = false;
    bool closedOverTheQuestion = false;
    bool closedOverTheNotice = false;
    bool dayWentOn = false;
    // Doubles as the step of the mid-day plan: 0 before the first close or damage report, -1 once
    // that is done, the frame number after No is clicked, and -1 again after the second close.
    int answeredNoAt = 0;
    int elapsedAfterNo = -1;
    int dayFrames = 0;
    int frames = 0;
    int pause = 0;
};

// The factory handed to runGame takes no arguments, so the player reaches it through this global.
SmartPtr<Player> g_player;

iTask* makePlayer()
{
    g_player->inner = kvtools::makeGameRenderTask();
    return g_player.get();
}

// Each run gets a new Player, as its flags are never set back. The global's reference keeps the
// player alive through the run and is then handed to the caller, leaving the global empty.
SmartPtr<Player> play(Ending ending)
{
    const kv::test::FreshHome home;
    kv::host::ManualClock clock;
    g_player = new Player(ending);
    kvtools::runGame(clock, {kvtools::builtDataFolder().parent_path().append("bin").string(), "../data", "../../data"},
                     &makePlayer);
    return std::exchange(g_player, nullptr);
}

TEST(WindowClose, AtTheMenuWithEverythingSavedEndsTheGameAtOnce)
{
    const SmartPtr<Player> player = play(Ending::AtTheMenu);
    // The run also returns when patience runs out, so this is checked before the rest.
    ASSERT_FALSE(player->stuck);
    EXPECT_TRUE(player->closedAtMenu);
    // The message is built only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(player->asked.empty()) << "nothing to lose, nothing asked: " << player->asked.front();
}

TEST(WindowClose, MidDayAsksFirstAndNoKeepsTheDayGoing)
{
    const SmartPtr<Player> player = play(Ending::NoThenInsist);
    ASSERT_FALSE(player->stuck);
    ASSERT_EQ(player->asked.size(), 2u) << "asked at each close in the day";
    for (const std::string& text : player->asked) {
        // The apostrophe is the curly U+2019; a straight one would not match.
        EXPECT_NE(text.find("today\u2019s dig"), std::string::npos) << text;
        EXPECT_EQ(text.find("Your progress is saved"), std::string::npos) << text;
    }
    EXPECT_TRUE(player->dayWentOn) << "No leaves the day running";
    EXPECT_TRUE(player->closedOverTheQuestion) << "a close over the question ends the game";
}

TEST(WindowClose, MidDayYesEndsTheGame)
{
    const SmartPtr<Player> player = play(Ending::YesToTheQuestion);
    ASSERT_FALSE(player->stuck);
    // Must be an ASSERT, since the next line reads asked[0].
    ASSERT_EQ(player->asked.size(), 1u);
    EXPECT_NE(player->asked[0].find("today\u2019s dig"), std::string::npos) << player->asked[0];
}

TEST(WindowClose, ADamagedFileMidDayTellsTheDayIsLost)
{
    const SmartPtr<Player> player = play(Ending::DamagedMidDay);
    ASSERT_FALSE(player->stuck);
    ASSERT_FALSE(player->notice.empty()) << "the damaged file's notice came up";
    EXPECT_NE(player->notice.find("minigame_card_back_greece.png"), std::string::npos) << player->notice;
    EXPECT_NE(player->notice.find("today\u2019s dig"), std::string::npos) << player->notice;
    EXPECT_EQ(player->notice.find("progress so far is kept"), std::string::npos) << player->notice;
    EXPECT_TRUE(player->asked.empty()) << "the notice's OK ends the game without the quit question";
}

TEST(WindowClose, OverADamagedFilesNoticeEndsTheGameAtOnce)
{
    const SmartPtr<Player> player = play(Ending::DamagedThenClose);
    // Shows the notice was reached at all; only then does stuck tell whether the single close was
    // enough.
    ASSERT_TRUE(player->closedOverTheNotice);
    EXPECT_FALSE(player->stuck) << "one close over the notice ends the game";
    EXPECT_TRUE(player->asked.empty()) << "no quit question behind the notice";
}

} // namespace
