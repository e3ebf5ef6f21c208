// A day played again and again leaves memory where the first left it: the game's own
// application from the built data set, headless on a manual clock (in an emptied
// home, put back as it was afterwards), every frame drawn on the recording device (the
// GL device's own memory over many frames is held by its tests; here the framework
// and the game are watched). A new player starts the first day and loses it (the
// day's clock is moved on to its last moments once the crew is at work), then "Try
// Again" ten times in a row, then ten times through the main menu and the map. Each
// time the day's end dialog is ready the live heap is read: the blocks handed out and
// not freed by every thread and library, the textures' pixels among them. The same
// day reached the same way holds the same memory, so after the first round of each
// route the count may move by small change only; resident memory is printed for the
// record.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/platform/GameWindowWin32.h"
#include "framework/platform/iTask.h"
#include "framework/scenes/SceneManager.h"
#include "framework/scenes/SceneTransition.h"
#include "game/level/KavrinClock.h"
#include "game/level/SceneGame.h"
#include "game/shell/DialogMiniGame.h"
#include "host/Clock.h"
#include "host/Memory.h"
#include "host/gpu/RecordingDevice.h"
#include "tests/e2e/FirstFrameRun.h"
#include "tests/support/FreshHome.h"
#include "tests/support/Patience.h"
#include "tests/support/TestEnvironment.h"
#include "tools/common/GameRun.h"
#include "tools/daybot/DayPlayer.h"

namespace {

using namespace QZ2;
using kv::daybot::readyDialog;
namespace fs = std::filesystem;

constexpr int kRounds = 10;
// What a day may add on average once the first of its route is behind it. Traced
// allocation by allocation, ten more days keep nothing more; but the reading at a
// day's end moves within a band of about 0.2 to 0.3 MB, up or down, with what happens
// to be in use at that moment, without a trend, so one reading against another
// needs this much. A scene, a dialog or a picture kept from each day is more (the
// smallest texture of the data set holds 16 KB, a dialog hundreds).
constexpr long long kGrowthPerRound = 32 * 1024;

kv::host::Window& window() { return static_cast<GameWindowWin32*>(GameWindow::instance)->hostWindow(); }

using kvtools::liveScene;

bool clickComponent(Sprite* found)
{
    if (!found)
        return false;
    const PointF centre = kv::daybot::centreOf(found);
    kv::daybot::clickAt(window(), centre.x, centre.y);
    return true;
}

bool clickComponent(Panel* panel, const std::string& name)
{
    return clickComponent(panel ? panel->findComponent(name) : nullptr);
}

struct Reading {
    size_t heap = 0;
    size_t resident = 0;
};

// Answers what the game shows, one action at a time with a pause after each, as a
// player would; reads memory at each lost day's end and picks the way back in.
class Player : public iTask {
public:
    void update(int elapsedMs) override
    {
        if (inner)
            inner->update(elapsedMs);
        if (device && *device)
            (*device)->clearLog(); // what was drawn is not kept
        if (patience.runOut()) {
            Scene* scene = SceneManager::instance ? SceneManager::instance->currentScene.get() : nullptr;
            stuckIn = scene ? scene->name : "no scene";
            Application::running = false;
            return;
        }
        if (pause > 0) {
            --pause;
            return;
        }
        Scene* scene = liveScene();
        if (!scene)
            return;
        if (act(scene)) {
            pause = kPause;
            patience.reset();
        }
    }

    SmartPtr<iTask> inner;
    std::shared_ptr<kv::gpu::RecordingDevice>* device = nullptr;
    std::vector<Reading> afterTryAgain;
    std::vector<Reading> afterMap;
    std::string stuckIn;

private:
    static constexpr int kPause = 4;

    bool act(Scene* scene)
    {
        if (readyDialog(scene, "DIALOG_NEWPLAYER")) {
            kv::daybot::typeAndConfirm(window(), "Mem");
            return true;
        }
        if (scene->name == "SCENE_SELECTION")
            return !scene->isDialogShown("DIALOG_NEWPLAYER") && clickComponent(scene, "BUTTON_PLAY");
        if (scene->name.rfind("STORY", 0) == 0)
            return clickComponent(scene, "BUTTON_SKIP");
        if (scene->name == "SCENE_MAP") {
            // While the map replays the day by itself its buttons take no clicks.
            return clickComponent(scene, "BUTTON_PLAY");
        }
        auto* day = dynamic_cast<SceneGame*>(scene);
        if (!day)
            return false;
        for (const auto& [dialog, button] : {std::pair<const char*, const char*>{"DIALOG_UPGRADE", "UPGRADE_ITEM1"},
                                             {"DIALOG_STAGESTART", "BUTTON_PLAY"},
                                             {"TEXT_SHOW_TUTORIAL", "BUTTON_NO"}})
            if (Dialog* shown = readyDialog(day, dialog))
                return clickComponent(shown, button);
        // The cards after the day: turned one by one, never the one already up, until
        // the tries are used up.
        if (auto* cards = dynamic_cast<DialogMiniGame*>(readyDialog(day, "DIALOG_MINIGAME_" + std::to_string(day->world)))) {
            if (cards->mode != DialogMiniGame::Playing || cards->animating)
                return false;
            const std::vector<Sprite*> faces = kv::daybot::miniGameCards(cards);
            for (int k = 0; k < int(faces.size()); ++k)
                if (faces[size_t(k)]->visible && k != cards->picks[0])
                    return clickComponent(faces[size_t(k)]);
            return false;
        }
        if (Dialog* end = readyDialog(day, "DIALOG_STAGEEND")) {
            // Day 1 and ten tries again; then ten more through the menu and the map.
            const bool tryAgainRoute = afterTryAgain.size() <= size_t(kRounds);
            std::vector<Reading>& readings = tryAgainRoute ? afterTryAgain : afterMap;
            readings.push_back({kv::host::liveHeapBytes(), kv::host::residentMemory().currentBytes});
            if (afterMap.size() > size_t(kRounds)) {
                Application::running = false;
                return true;
            }
            const bool again = afterTryAgain.size() <= size_t(kRounds);
            return clickComponent(end, again ? "BUTTON_TRYAGAIN" : "BUTTON_MAINMENU");
        }
        // The crew at work: the day's clock moved on to its last moments.
        if (day->state == LevelSite::StatePlaying && day->clock && day->clock->timeLimit > 0 &&
            day->clock->elapsedTime < day->clock->timeLimit - kClockLeftMs) {
            day->clock->elapsedTime = day->clock->timeLimit - kClockLeftMs;
            return true;
        }
        return false;
    }

    static constexpr int kClockLeftMs = 200;
    int pause = 0;
    kv::test::Patience patience{6000};
};

QZ2::SmartPtr<Player> g_player;

iTask* makePlayer()
{
    g_player->inner = kvtools::makeGameRenderTask();
    return g_player.get();
}

void expectFlat(const std::vector<Reading>& readings, const char* route)
{
    ASSERT_EQ(readings.size(), size_t(kRounds) + 1) << route;
    for (size_t i = 0; i < readings.size(); ++i)
        std::printf("%s, day %zu: live heap %.2f MB, resident %.1f MB\n", route, i + 1,
                    double(readings[i].heap) / 1048576.0, double(readings[i].resident) / 1048576.0);
    // From the second day on: the first one of a route may still load what the route needs.
    const long long grown = (long long)readings.back().heap - (long long)readings[1].heap;
    EXPECT_LE(grown, kGrowthPerRound * (kRounds - 1)) << route << ": the live heap grew by " << grown
                                                      << " bytes over " << kRounds - 1 << " days";
}

TEST(RepeatedDays, ALostDayPlayedAgainLeavesTheHeapFlat)
{
    const fs::path bin = kv::test::buildRoot() / "bin";
    ASSERT_TRUE(fs::exists(bin / ".." / "data" / "properties" / "application.xml"));
    kv::test::FreshHome home; // a new player, put away again afterwards
    kv::host::ManualClock clock;
    std::shared_ptr<kv::gpu::RecordingDevice> device;
    kv::gpu::installRecordingLibrary(kv::gpu::RecordingOptions{}, &device);
    g_player = new Player();
    g_player->device = &device;
    kvtools::runGame(clock, {bin.string(), "../data", "../../data"}, &makePlayer);
    kv::gpu::setLibraryLoader({});
    const std::vector<Reading> tryAgain = g_player->afterTryAgain;
    const std::vector<Reading> map = g_player->afterMap;
    const std::string stuckIn = g_player->stuckIn;
    g_player = nullptr;

    EXPECT_EQ(stuckIn, "");
    expectFlat(tryAgain, "try again");
    expectFlat(map, "through the map");
}

} // namespace
