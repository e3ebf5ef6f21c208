// A new player's start where the system's message box cannot open (a desktop
// without its dialog program): the game's own application from the built data
// set, headless on a manual clock, in a scratch home whose player list is damaged
// and where the progress cannot be saved. Every warning the box could not show is
// shown in the game's window instead, with its text, its caption and an OK button
// that a click through the window's events takes away; the game goes on behind
// it; and the quit question names what was not saved instead of saying it is.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "framework/gui/Button.h"
#include "framework/gui/Label.h"
#include "framework/platform/GameWindowWin32.h"
#include "framework/platform/iTask.h"
#include "game/common/DialogYesNo.h"
#include "game/common/NoticeBoard.h"
#include "host/Clock.h"
#include "host/MessageBox.h"
#include "tests/support/FreshHome.h"
#include "tests/support/Patience.h"
#include "tools/common/GameRun.h"
#include "tools/common/ScreenShot.h"
#include "tools/daybot/DayPlayer.h"

namespace {

using namespace QZ2;
namespace fs = std::filesystem;

kv::host::Window& window() { return static_cast<GameWindowWin32*>(GameWindow::instance)->hostWindow(); }

// A notice as the player saw it.
struct Seen {
    std::string scene;
    std::string header;
    std::string message;
    bool onTop = false;
    double changedByOk = 0; // share of the box's pixels that its OK changed
};

// Answers every notice with OK, makes the new player, then quits.
class Player : public iTask {
public:
    void update(int elapsedMs) override
    {
        if (inner)
            inner->update(elapsedMs);
        if (patience.runOut()) {
            stuck = true;
            Application::running = false;
        }
        Scene* scene = kvtools::liveScene();
        if (!scene || --pause > 0)
            return;
        if (openNotice) {
            // The frame after the click: what the box covered is drawn again.
            kvtools::Picture after;
            kvtools::grabScreen(inner.get(), after);
            seen.back().changedByOk = changedShare(before, after, box);
            openNotice = false;
        }
        if (Dialog* notice = kv::daybot::readyDialog(scene, NoticeBoard::DIALOG_KEY)) {
            auto* yesNo = static_cast<DialogYesNo*>(notice);
            seen.push_back({scene->name, yesNo->headerLabel ? yesNo->headerLabel->getText() : "",
                            yesNo->messageLabel ? yesNo->messageLabel->getText() : "",
                            scene->lastChild == notice && notice->visible});
            kvtools::grabScreen(inner.get(), before);
            box = {notice->getX(), notice->getY(), notice->getWidth(), notice->getHeight()};
            const PointF ok = kv::daybot::centreOf(yesNo->yesButton.get());
            kv::daybot::clickAt(window(), ok.x, ok.y);
            act(true);
        } else if (kv::daybot::readyDialog(scene, "DIALOG_NEWPLAYER") && !named) {
            kv::daybot::typeAndConfirm(window(), "Ana");
            named = true;
            act(false);
        } else if (named && scene->name == "SCENE_SELECTION" && !scene->isDialogShown("DIALOG_NEWPLAYER") &&
                   !asked) {
            if (Dialog* question = kv::daybot::readyDialog(scene, "CTEXT_QUESTION_QUIT")) {
                auto* yesNo = static_cast<DialogYesNo*>(question);
                quitText = yesNo->messageLabel ? yesNo->messageLabel->getText() : "";
                asked = true;
                const PointF yes = kv::daybot::centreOf(yesNo->yesButton.get());
                kv::daybot::clickAt(window(), yes.x, yes.y);
            } else if (Sprite* quit = scene->findComponent("BUTTON_QUIT")) {
                if (beforeQuit)
                    std::exchange(beforeQuit, nullptr)();
                const PointF at = kv::daybot::centreOf(quit);
                kv::daybot::clickAt(window(), at.x, at.y);
                act(false);
            }
        }
    }

    SmartPtr<iTask> inner;
    std::function<void()> beforeQuit; // once, before Quit is clicked
    kv::test::Patience patience{4000};
    std::vector<Seen> seen;
    std::string quitText;
    bool stuck = false;

private:
    struct Box {
        float x, y, width, height;
    };
    void act(bool notice)
    {
        openNotice = notice;
        pause = 20; // a player's pause; a fading dialog takes no clicks anyway
        patience.reset();
    }
    static double changedShare(const kvtools::Picture& a, const kvtools::Picture& b, const Box& box)
    {
        if (a.width != b.width || a.height != b.height || a.width == 0)
            return 0;
        int changed = 0;
        int all = 0;
        for (int y = int(box.y); y < int(box.y + box.height) && y < a.height; ++y)
            for (int x = int(box.x); x < int(box.x + box.width) && x < a.width; ++x) {
                ++all;
                const std::uint8_t* p = a.at(x, y);
                const std::uint8_t* q = b.at(x, y);
                if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2])
                    ++changed;
            }
        return all ? double(changed) / all : 0;
    }

    kvtools::Picture before;
    Box box{};
    bool openNotice = false;
    bool named = false;
    bool asked = false;
    int pause = 0;
};

SmartPtr<Player> g_player;

iTask* makePlayer()
{
    g_player->inner = kvtools::makeGameRenderTask();
    return g_player.get();
}

// What a run showed: the system's boxes asked for, the notices seen in the window,
// the quit question's words.
struct RunSeen {
    std::vector<std::string> systemBoxes;
    std::vector<Seen> seen;
    std::string quitText;
    bool stuck = false;
};

RunSeen playNewPlayer(kv::host::MessageBoxResult systemAnswer, std::function<void()> beforeQuit = nullptr)
{
    RunSeen run;
    const kv::host::MessageBoxSink previous = kv::host::setMessageBoxSink(
        [&run, systemAnswer](const std::string& text, const std::string& caption) {
            run.systemBoxes.push_back(caption + "|" + text);
            return systemAnswer;
        });
    kv::host::ManualClock clock;
    g_player = new Player();
    g_player->beforeQuit = std::move(beforeQuit);
    kvtools::runGame(clock, {kvtools::builtDataFolder().parent_path().append("bin").string(), "../data", "../../data"},
                     &makePlayer);
    kv::host::setMessageBoxSink(previous);
    run.seen = g_player->seen;
    run.quitText = g_player->quitText;
    run.stuck = g_player->stuck;
    g_player = nullptr;
    return run;
}

fs::path gamesFolder() { return fs::path(std::getenv("XDG_DATA_HOME")) / "Quillmoor" / "Games" / "Kavrin"; }

// Whether the system's box can open or not, every warning of the run is shown in
// the game's own window, once; none goes to the system's box, not even at the end.
TEST(UnshownWarnings, AreShownInTheGamesWindowAndTheQuitQuestionSaysWhatIsNotSaved)
{
    for (const auto answer : {kv::host::MessageBoxResult::Failed, kv::host::MessageBoxResult::Ok}) {
        SCOPED_TRACE(answer == kv::host::MessageBoxResult::Ok ? "the system's box works" : "no system box");
        const kv::test::FreshHome home;
        const fs::path games = gamesFolder();
        fs::create_directories(games / "players");
        std::ofstream(games / "players" / "players.plrs.!") << "\x01\x02 not a list of players";
        std::ofstream(games / "savegames") << "a file where the progress folder belongs";

        const RunSeen run = playNewPlayer(answer);
        ASSERT_FALSE(run.stuck);
        EXPECT_EQ(run.systemBoxes, std::vector<std::string>{}) << "the window was there to show them";
        std::string headers;
        for (const Seen& seen : run.seen)
            headers += seen.header + "|" + seen.message + "\n";
        ASSERT_EQ(run.seen.size(), 2u) << "the damaged list and the failed save:\n" << headers;
        for (const Seen& seen : run.seen) {
            SCOPED_TRACE(seen.header + "|" + seen.message);
            EXPECT_TRUE(seen.onTop) << "above everything else on " << seen.scene;
            EXPECT_GT(seen.changedByOk, 0.5) << "drawn, and taken away by its OK";
        }
        EXPECT_EQ(run.seen[0].header, "Saved data could not be read");
        EXPECT_NE(run.seen[0].message.find("players.plrs"), std::string::npos);
        EXPECT_EQ(run.seen[1].header, "Saving failed");
        EXPECT_EQ(run.quitText.find("Your progress is saved"), std::string::npos) << run.quitText;
        EXPECT_NE(run.quitText.find("Not saved"), std::string::npos) << run.quitText;
        EXPECT_NE(run.quitText.find("the progress of Ana (the folder"), std::string::npos) << run.quitText;
    }
}

// Saves that fail, each file in turn (the progress, then the list, neither of which
// can be written), are one problem: one notice, and a quit question that says what
// is not saved and why.
TEST(UnshownWarnings, SavesThatFailTogetherAreOneNotice)
{
    const kv::test::FreshHome home;
    const fs::path games = gamesFolder();
    fs::create_directories(games / "players" / "players.plrs.!");
    std::ofstream(games / "savegames") << "a file where the progress folder belongs";

    const RunSeen run = playNewPlayer(kv::host::MessageBoxResult::Ok);
    ASSERT_FALSE(run.stuck);
    EXPECT_EQ(run.systemBoxes, std::vector<std::string>{});
    ASSERT_EQ(run.seen.size(), 1u);
    EXPECT_EQ(run.seen[0].header, "Saving failed");
    for (const char* what : {"the list of players", "the progress of Ana", "Is a directory",
                             "cannot be made"})
        EXPECT_NE(run.quitText.find(what), std::string::npos) << what << " in " << run.quitText;
    EXPECT_EQ(run.quitText.find("Your progress is saved"), std::string::npos) << run.quitText;
}

// Saves that went well until the quit is asked, and fail from then on (the folder
// taken away meanwhile): the question, not a box, says that the progress is not
// saved, and why.
TEST(UnshownWarnings, TheQuitQuestionTriesTheSavesItSpeaksOf)
{
    const kv::test::FreshHome home;
    const fs::path progress = gamesFolder() / "savegames" / "Ana" / "kavrin.sav.!";
    const RunSeen run = playNewPlayer(kv::host::MessageBoxResult::Ok, [&progress] {
        fs::remove(progress);
        fs::create_directories(progress);
    });
    ASSERT_FALSE(run.stuck);
    EXPECT_EQ(run.systemBoxes, std::vector<std::string>{});
    EXPECT_EQ(run.seen.size(), 0u);
    EXPECT_NE(run.quitText.find("the progress of Ana (cannot replace"), std::string::npos) << run.quitText;
}

} // namespace
