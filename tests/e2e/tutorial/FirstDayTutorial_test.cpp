// The first day's tutorial as a new player meets it: the game's own application
// and the built data set, headless on a manual clock, a new player made, the first
// day started and the tutorial question answered "yes"; then every popup answered
// through the pointer only, as its text asks (a waiting digger is clicked and then
// a hole), until the last step lets the day run. The level clock must run again
// afterwards, and every introduction step must have been shown, in order.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "framework/app/ApplicationServices.h"
#include "framework/platform/GameWindowWin32.h"
#include "framework/platform/iTask.h"
#include "framework/scenes/SceneManager.h"
#include "framework/scenes/SceneTransition.h"
#include "game/common/KavrinPlayer.h"
#include "game/level/KavrinClock.h"
#include "game/level/SceneGame.h"
#include "game/level/Tutorial.h"
#include "host/Clock.h"
#include "host/Event.h"
#include "host/Keyboard.h"
#include "tests/support/FreshHome.h"
#include "tests/support/Patience.h"
#include "tools/common/GameRun.h"
#include "tools/daybot/TutorialPlayer.h"

namespace {

using namespace QZ2;
namespace fs = std::filesystem;

kv::host::Window& window() { return static_cast<GameWindowWin32*>(GameWindow::instance)->hostWindow(); }

using kvtools::liveLevel;
using kvtools::liveScene;
using kvtools::sceneIs;

void clickComponent(Panel* panel, const std::string& name)
{
    Sprite* found = panel ? panel->findComponent(name) : nullptr;
    ASSERT_NE(found, nullptr) << name;
    const PointF p = kv::daybot::centreOf(found);
    kv::daybot::clickAt(window(), p.x, p.y);
}

bool dialogReady(const std::string& name) { return kv::daybot::readyDialog(liveScene(), name) != nullptr; }

struct Step {
    std::string title;
    std::function<bool()> ready;
    std::function<void()> act;
};

// Runs after the frame's drawing: the next step when it is ready; while the tutorial
// plays, the player's answer. A run that stops moving on ends (the test reports where).
class Driver : public iTask {
public:
    void update(int elapsedMs) override
    {
        if (inner)
            inner->update(elapsedMs);
        if (playing && clock)
            clock->advance(16); // the day at twice the speed: the same moments, fewer frames
        if (playing)
            if (SceneGame* level = liveLevel()) {
                const std::string answer = player.play(*level);
                if (!answer.empty())
                    answers.push_back(answer);
                // Answers alone are no progress: a refused one is given again and again.
                const Tutorial* popup = level->tutorial;
                const std::array<int, 3> now{popup ? popup->step : -1, popup ? popup->popupStatus : -1,
                                             popup ? popup->expectedAction : -1};
                if (now != progress)
                    patience.reset();
                progress = now;
            }
        if (next < steps.size() && steps[next].ready()) {
            reached.push_back(steps[next].title);
            steps[next].act();
            ++next;
            patience.reset();
            if (next == steps.size())
                Application::running = false;
        } else if (patience.runOut()) {
            Application::running = false;
        }
    }
    SmartPtr<iTask> inner;
    kv::host::ManualClock* clock = nullptr;
    std::vector<Step> steps;
    std::vector<std::string> reached;
    std::vector<std::string> answers;
    kv::daybot::TutorialPlayer player;
    bool playing = false;
    std::array<int, 3> progress{-1, -1, -1};
    size_t next = 0;
    kv::test::Patience patience{6000};
};

SmartPtr<Driver> g_driver;

iTask* makeDriver()
{
    g_driver->inner = kvtools::makeGameRenderTask();
    return g_driver.get();
}

TEST(FirstDayTutorial, EveryStepIsAnsweredThroughThePointerAndTheDayRunsOn)
{
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
    ASSERT_TRUE(fs::exists(bin / ".." / "data" / "properties" / "application.xml"));
    const kv::test::FreshHome home; // the new user meets no player of an earlier run
    kv::host::ManualClock clock;
    g_driver = new Driver();
    Driver& d = *g_driver;
    d.clock = &clock;
    int clockAtEnd = -1;
    int clockLater = -1;
    int tutorialFrames = 0;
    d.steps = {
        {"new player asked", [] { return sceneIs("SCENE_SELECTION") && dialogReady("DIALOG_NEWPLAYER"); },
         [] {
             for (char c : std::string("Tess")) {
                 kv::host::Event text;
                 text.type = kv::host::EventType::Text;
                 text.character = char32_t(c);
                 window().pushEvent(text);
             }
             kv::host::Event key;
             key.type = kv::host::EventType::KeyDown;
             key.virtualKey = kv::host::vk::Return;
             window().pushEvent(key);
             key.type = kv::host::EventType::KeyUp;
             window().pushEvent(key);
         }},
        {"menu", [] { return sceneIs("SCENE_SELECTION") && !liveScene()->isDialogShown("DIALOG_NEWPLAYER"); },
         [] { clickComponent(liveScene(), "BUTTON_PLAY"); }},
        {"introduction", [] { return sceneIs("STORY_INTRO"); }, [] { clickComponent(liveScene(), "BUTTON_SKIP"); }},
        {"map", [] { return sceneIs("SCENE_MAP"); }, [] { clickComponent(liveScene(), "BUTTON_PLAY"); }},
        {"story 1", [] { return sceneIs("STORY1_1"); }, [] { clickComponent(liveScene(), "BUTTON_SKIP"); }},
        {"day start", [] { return sceneIs("LEVEL1_1") && dialogReady("DIALOG_STAGESTART"); },
         [] { clickComponent(liveScene()->dialogCache["DIALOG_STAGESTART"], "BUTTON_PLAY"); }},
        {"tutorial asked", [] { return dialogReady("TEXT_SHOW_TUTORIAL"); },
         [&d] {
             clickComponent(liveScene()->dialogCache["TEXT_SHOW_TUTORIAL"], "BUTTON_YES");
             d.playing = true;
         }},
        {"tutorial finished",
         [&tutorialFrames] {
             ++tutorialFrames;
             SceneGame* level = liveLevel();
             return level && kv::daybot::TutorialPlayer::finished(*level);
         },
         [&clockAtEnd] { clockAtEnd = liveLevel()->clock->elapsedTime; }},
        {"the clock runs", [&tutorialFrames] { return ++tutorialFrames % 120 == 0; },
         [&clockLater] { clockLater = liveLevel() ? liveLevel()->clock->elapsedTime : -1; }},
    };
    kvtools::runGame(clock, {bin.string(), "../data", "../../data"}, &makeDriver);
    const std::vector<std::string> reached = d.reached;
    const std::vector<std::string> answers = d.answers;
    const std::vector<int> stepsShown = d.player.stepsShown;
    const size_t stepCount = d.steps.size();
    g_driver = nullptr;

    // The last answers given tell where it stopped.
    std::string answered;
    for (size_t i = answers.size() > 20 ? answers.size() - 20 : 0; i < answers.size(); ++i)
        answered += "\n  " + answers[i];
    ASSERT_EQ(reached.size(), stepCount) << "stopped after \"" << (reached.empty() ? "" : reached.back())
                                         << "\"; the answers given:" << answered;
    std::vector<int> everyStep;
    for (int s = 0; s <= Tutorial::kLastIntroStep; ++s)
        everyStep.push_back(s);
    EXPECT_EQ(stepsShown, everyStep) << answered;
    EXPECT_GT(clockLater, clockAtEnd) << "the level clock runs once the tutorial is over";
}

} // namespace
