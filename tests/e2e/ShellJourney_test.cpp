// A new user's first minutes, with the game's own application and the built data
// set, headless, on a manual clock, with host events pushed as the window would
// deliver them: the splash, the loading screen, the new-player question, a name
// typed and confirmed, the menu showing it, play, the world map, back to the menu,
// quit and "yes". Every wait is on a scene name or a shown dialog, never a frame
// count (a cap only ends a stuck run).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/app/ApplicationServices.h"
#include "framework/app/PlayerManager.h"
#include "framework/app/SettingsManager.h"
#include "framework/files/DataManager.h"
#include "framework/platform/GameWindowWin32.h"
#include "framework/platform/iTask.h"
#include "framework/scenes/SceneManager.h"
#include "framework/scenes/SceneTransition.h"
#include "game/common/KavrinPlayer.h"
#include "game/common/SceneKavrin.h"
#include "game/shell/KavrinMain.h"
#include "host/Clock.h"
#include "host/Event.h"
#include "host/Keyboard.h"

namespace {

using namespace QZ2;
namespace fs = std::filesystem;

fs::path buildRoot() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }

// One step of the journey: waits until `ready` holds, then acts once.
struct Step {
    std::string title;
    std::function<bool()> ready;
    std::function<void()> act;
};

// Runs after the frame's drawing: the next step when it is ready, else waits.
class Driver : public iTask {
public:
    void update(int elapsedMs) override
    {
        if (inner)
            inner->update(elapsedMs);
        ++frames;
        if (next < steps.size() && steps[next].ready()) {
            reached.push_back(steps[next].title);
            steps[next].act();
            ++next;
            waited = 0;
        } else if (++waited > kPatience) {
            Scene* scene = SceneManager::instance ? SceneManager::instance->currentScene.get() : nullptr;
            stuckIn = scene ? scene->name : "no scene";
            Application::running = false; // stuck: end the run, the test reports where
        }
    }
    static constexpr int kPatience = 3000;
    SmartPtr<iTask> inner;
    std::vector<Step> steps;
    std::vector<std::string> reached;
    std::string stuckIn;
    size_t next = 0;
    int waited = 0;
    int frames = 0;
};

SmartPtr<Driver> g_driver;
TaskFunction g_savedRender = nullptr;

iTask* makeDriver()
{
    g_driver->inner = g_savedRender ? g_savedRender() : nullptr;
    return g_driver.get();
}

kv::host::Window& window() { return static_cast<GameWindowWin32*>(GameWindow::instance)->hostWindow(); }

void push(kv::host::Event event) { window().pushEvent(std::move(event)); }

void clickAt(float x, float y)
{
    kv::host::Event move;
    move.type = kv::host::EventType::MouseMove;
    move.x = x;
    move.y = y;
    push(move);
    kv::host::Event down = move;
    down.type = kv::host::EventType::MouseDown;
    down.button = kv::host::MouseButton::Left;
    push(down);
    kv::host::Event up = down;
    up.type = kv::host::EventType::MouseUp;
    push(up);
}

Scene* liveScene()
{
    SceneManager* scenes = SceneManager::instance;
    Scene* scene = scenes ? scenes->currentScene.get() : nullptr;
    return scene && !scene->isKindOf(types::SceneTransition) ? scene : nullptr;
}

bool sceneIs(const std::string& name)
{
    Scene* scene = liveScene();
    return scene && scene->name == name && SceneManager::instance->getScene(name) == scene;
}

// Clicks the centre of a component of the live scene (or of a dialog shown on it).
void clickComponent(Panel* panel, const std::string& name)
{
    Sprite* found = panel ? panel->findComponent(name) : nullptr;
    ASSERT_NE(found, nullptr) << name;
    const auto centre = found->localToGlobal(found->getWidth() / 2, found->getHeight() / 2);
    clickAt(centre.x, centre.y);
}

// A dialog shown on the live scene that takes input: a fading dialog ignores it, as
// it would ignore a user's keys and clicks.
bool dialogReady(const std::string& name)
{
    Scene* scene = liveScene();
    if (!scene || !scene->isDialogShown(name))
        return false;
    Dialog* dialog = scene->dialogCache[name];
    return dialog->enabled && dialog->recurseChildren;
}

bool blueprintIs(const std::string& name, const std::string& type)
{
    PropertyNode* scenes = DataManager::instance ? DataManager::instance->getScenes() : nullptr;
    AbstractProperty* entry = scenes ? scenes->getProperty(name) : nullptr;
    return entry && entry->typeName() == type;
}

TEST(ShellJourney, FromTheSplashToTheMapAndBackOut)
{
    const fs::path bin = buildRoot() / "bin";
    ASSERT_TRUE(fs::exists(bin / ".." / "data" / "properties" / "application.xml"));
    const fs::path previous = fs::current_path();
    kv::host::ManualClock clock;
    kv::host::ScopedTimeSource timeSource(&clock);
    g_savedRender = ApplicationServices::taskFunction(TaskSlot::Render);
    g_driver = new Driver();
    bool shellDeclared = true;
    const std::string playerName = "Vig";
    std::string playersVersion;

    Driver& d = *g_driver;
    d.steps = {
        {"splash", [] { return sceneIs("SCENE_SPLASH"); },
         [&] {
             shellDeclared = blueprintIs("SCENE_SPLASH", "SceneSplash") && blueprintIs("SCENE_MAP", "SceneMap");
             if (!shellDeclared)
                 Application::running = false; // the plain scenes would never hand over
         }},
        {"loading", [] { return sceneIs("SCENE_LOAD"); }, [] {}},
        {"new player asked",
         [] { return sceneIs("SCENE_SELECTION") && dialogReady("DIALOG_NEWPLAYER"); },
         [&] {
             for (char c : playerName) {
                 kv::host::Event text;
                 text.type = kv::host::EventType::Text;
                 text.character = char32_t(c);
                 push(text);
             }
             kv::host::Event key;
             key.type = kv::host::EventType::KeyDown;
             key.virtualKey = kv::host::vk::Return;
             push(key);
             key.type = kv::host::EventType::KeyUp;
             push(key);
         }},
        {"player made",
         [&] {
             return PlayerManager::instance && PlayerManager::instance->hasPlayer(playerName) &&
                    !liveScene()->isDialogShown("DIALOG_NEWPLAYER");
         },
         [&] {
             playersVersion = PlayerManager::instance->version;
             clickComponent(liveScene(), "BUTTON_PLAY");
         }},
        {"introduction", [] { return sceneIs("STORY_INTRO"); }, [] { clickComponent(liveScene(), "BUTTON_SKIP"); }},
        {"map", [] { return sceneIs("SCENE_MAP") && liveScene()->isKindOf(kv::types::SceneMap); },
         [] { clickComponent(liveScene(), "BUTTON_BACK"); }},
        {"menu again", [] { return sceneIs("SCENE_SELECTION"); }, [] { clickComponent(liveScene(), "BUTTON_QUIT"); }},
        {"quit asked", [] { return dialogReady("CTEXT_QUESTION_QUIT"); },
         [] {
             Dialog* question = liveScene()->dialogCache["CTEXT_QUESTION_QUIT"];
             clickComponent(question, "BUTTON_YES");
         }},
    };

    Application::running = true;
    {
        SmartPtr<KavrinMain> app = createApplication();
        app->release(); // the SmartPtr holds it now
        ApplicationServices::registerTask(TaskSlot::Render, &makeDriver);
        app->dataFolderCandidates = {bin.string(), "../data", "../../data"};
        app->run();
        Application::instance = nullptr;
    }
    ApplicationServices::registerTask(TaskSlot::Render, g_savedRender);
    fs::current_path(previous);
    const std::vector<std::string> reached = d.reached;
    const std::string stuckIn = d.stuckIn;
    g_driver = nullptr;

    ASSERT_TRUE(shellDeclared) << "the data set declares the shell scenes as their own classes";
    EXPECT_EQ(reached, (std::vector<std::string>{"splash", "loading", "new player asked", "player made", "introduction",
                                                 "map", "menu again", "quit asked"}))
        << "stuck in " << stuckIn;
    EXPECT_FALSE(Application::running) << "the main loop ended";

    // What the run left on disk, read back through the framework.
    PlayerManager* players = PlayerManager::createInstance(playersVersion);
    players->loadPlayers();
    ASSERT_TRUE(players->hasPlayer(playerName));
    ASSERT_NE(players->getCurrentPlayer(), nullptr);
    EXPECT_EQ(players->getCurrentPlayer()->name, playerName);
    releaseInstance<PlayerManager>();
}

} // namespace
