// Screen tour: runs the game itself from the built data folder, headless on a
// manual clock, and plays through its screens as a player would, saving what the
// player sees into PNG files for people to look at: the opening, the loading
// screen, the name entry, the menu and its dialogs (help pages, settings, high
// scores, credits), the introduction story, the world map, the first story, and
// days of the dig site (day start, the crew at work with balloons and meters,
// the in-game menu, the card game, the day's end).
//
//   kv_screens <output folder> [--no-menu-dialogs] [LEVELw_d ...]
//   (default: LEVEL1_1 LEVEL4_4 LEVEL7_10; LEVEL1_1 always leads in from the map)
//
// Clicks and keys go in as host events, as the window would deliver them; the
// workers are placed at holes by clicking them and then the hole. Run under SDL's
// offscreen video driver with a scratch home folder (scripts/render-screens.sh).
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "framework/app/Application.h"
#include "framework/app/ApplicationServices.h"
#include "framework/app/PlayerManager.h"
#include "framework/files/DataManager.h"
#include "framework/platform/GameWindowWin32.h"
#include "framework/platform/iTask.h"
#include "framework/render/Graphics.h"
#include "framework/render/RendererD3D.h"
#include "framework/resources/ResourceManager.h"
#include "framework/scene/TaskRender.h"
#include "framework/scenes/SceneManager.h"
#include "framework/scenes/SceneTransition.h"
#include "game/common/WorldTables.h"
#include "game/common/KavrinGlobals.h"
#include "game/level/SceneGame.h"
#include "game/objects/KVClickHandler.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinWorker.h"
#include "game/shell/KavrinMain.h"
#include "game/shell/ShellScenes.h"
#include "host/Clock.h"
#include "host/Event.h"
#include "host/Keyboard.h"
#include "host/gpu/GpuDevice.h"
#include "tools/common/ScreenShot.h"

namespace {

using namespace QZ2;
namespace fs = std::filesystem;

std::string g_out;
int g_saved = 0;
int g_failures = 0;

// The frame as the player sees it, numbered in the order of the tour.
void save(iTask* renderTask, const std::string& name)
{
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%02d_", ++g_saved);
    const std::string file = (fs::path(g_out) / (prefix + name + ".png")).string();
    if (kvtools::saveScreen(renderTask, file)) {
        std::cout << file << "\n";
    } else {
        std::cerr << name << ": the screen cannot be drawn, read back or written\n";
        ++g_failures;
    }
}

kv::host::Window& window() { return static_cast<GameWindowWin32*>(GameWindow::instance)->hostWindow(); }

void clickAt(float x, float y)
{
    kv::host::Event move;
    move.type = kv::host::EventType::MouseMove;
    move.x = x;
    move.y = y;
    window().pushEvent(move);
    kv::host::Event down = move;
    down.type = kv::host::EventType::MouseDown;
    down.button = kv::host::MouseButton::Left;
    window().pushEvent(down);
    kv::host::Event up = down;
    up.type = kv::host::EventType::MouseUp;
    window().pushEvent(up);
}

void clickSprite(Sprite* sprite)
{
    if (!sprite)
        return;
    const auto centre = sprite->localToGlobal(sprite->getWidth() / 2, sprite->getHeight() / 2);
    clickAt(centre.x, centre.y);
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

// A shown dialog that takes input (a fading one ignores it).
Dialog* readyDialog(const std::string& name)
{
    Scene* scene = liveScene();
    if (!scene || !scene->isDialogShown(name))
        return nullptr;
    Dialog* dialog = scene->dialogCache[name];
    return dialog->enabled && dialog->recurseChildren ? dialog : nullptr;
}

// Whether a dialog of the live scene takes input.
bool anyDialogReady()
{
    Scene* scene = liveScene();
    if (!scene)
        return false;
    for (const auto& [name, dialog] : scene->dialogCache)
        if (readyDialog(name))
            return true;
    return false;
}

void clickIn(Panel* panel, const std::string& component)
{
    Sprite* found = panel ? panel->findComponent(component) : nullptr;
    if (!found) {
        std::cerr << "no component " << component << "\n";
        ++g_failures;
        return;
    }
    clickSprite(found);
}

SceneGame* liveLevel()
{
    Scene* scene = liveScene();
    return scene && scene->isKindOf(kv::types::SceneGame) ? static_cast<SceneGame*>(scene) : nullptr;
}

// One step of the tour: waits until `ready` holds, then acts once.
struct Step {
    std::string title;
    std::function<bool()> ready;
    std::function<void()> act;
    int afterFrames = 0;
};

class Tour : public iTask {
public:
    void update(int elapsedMs) override
    {
        if (inner)
            inner->update(elapsedMs);
        ++waited;
        if (playing)
            play();
        if (next < steps.size() && waited >= steps[next].afterFrames && steps[next].ready()) {
            std::cout << "- " << steps[next].title << "\n";
            steps[next].act();
            ++next;
            waited = 0;
            if (next == steps.size())
                Application::running = false;
        } else if (waited > kPatience) {
            std::cerr << "stuck before \"" << (next < steps.size() ? steps[next].title : "") << "\" in "
                      << (liveScene() ? liveScene()->name : "no scene") << "; dialogs shown:";
            if (Scene* scene = liveScene())
                for (const auto& [name, dialog] : scene->dialogCache)
                    if (scene->isDialogShown(name))
                        std::cerr << " " << name << (readyDialog(name) ? " (ready)" : "");
            std::cerr << "\n";
            ++g_failures;
            Application::running = false;
        }
    }

    // While a day is played: every few frames a waiting worker is picked up and
    // put at the first hole that takes it, through the level's click handler as
    // a player's two clicks on them would.
    void play()
    {
        SceneGame* level = liveLevel();
        // Without a click handler the level takes no orders: the crew stays put.
        if (!level || !level->clickHandler || level->state != LevelSite::StatePlaying || ++playFrame % 20 != 0)
            return;
        if (level->heldWorker) {
            for (int n = 1; n <= 8; ++n) {
                KavrinHole* hole = level->getHole(n, false);
                if (hole && level->holeAcceptsWorker(hole, level->heldWorker)) {
                    level->clickHandler->handleClick(hole);
                    return;
                }
            }
            return;
        }
        for (KavrinWorker* worker : level->workers) {
            if (worker->isAtHome() && !level->workerHole(worker) && level->anyHoleAccepts(worker)) {
                level->clickHandler->handleClick(worker);
                return;
            }
        }
    }

    static constexpr int kPatience = 1500;
    SmartPtr<iTask> inner;
    std::vector<Step> steps;
    size_t next = 0;
    int waited = 0;
    bool playing = false;
    int playFrame = 0;
};

SmartPtr<Tour> g_tour;
TaskFunction g_savedRender = nullptr;

iTask* makeTour()
{
    g_tour->inner = g_savedRender ? g_savedRender() : nullptr;
    return g_tour.get();
}

void addSteps(Tour& t, const std::vector<std::string>& levels, bool menuDialogs)
{
    const auto shot = [&t](const std::string& name, int afterFrames) {
        return Step{"picture " + name, [] { return true; }, [&t, name] { save(t.inner.get(), name); }, afterFrames};
    };
    const auto dialogStep = [&t](const std::string& title, const std::string& dialog, const std::string& picture,
                                 const std::string& button) {
        return Step{title, [dialog] { return readyDialog(dialog) != nullptr; },
                    [&t, dialog, picture, button] {
                        if (!picture.empty())
                            save(t.inner.get(), picture);
                        clickIn(readyDialog(dialog), button);
                    }};
    };
    const auto click = [](const std::string& title, const std::string& component, int afterFrames = 0) {
        return Step{title, [] { return liveScene() != nullptr && !anyDialogReady(); },
                    [component] { clickIn(liveScene(), component); }, afterFrames};
    };
    auto& s = t.steps;
    s.push_back({"splash", [] { return sceneIs("SCENE_SPLASH"); }, [] {}});
    s.push_back(shot("splash", 40));
    s.push_back({"loading", [] { return sceneIs("SCENE_LOAD"); }, [] {}});
    s.push_back(shot("loading", 30));
    s.push_back({"name asked", [] { return sceneIs("SCENE_SELECTION") && readyDialog("DIALOG_NEWPLAYER"); },
                 [&t] {
                     for (char c : std::string("Ada Quill")) {
                         kv::host::Event text;
                         text.type = kv::host::EventType::Text;
                         text.character = char32_t(c);
                         window().pushEvent(text);
                     }
                 }});
    s.push_back(shot("name_entry", 5));
    s.push_back({"name confirmed", [] { return true; },
                 [] {
                     kv::host::Event key;
                     key.type = kv::host::EventType::KeyDown;
                     key.virtualKey = kv::host::vk::Return;
                     window().pushEvent(key);
                     key.type = kv::host::EventType::KeyUp;
                     window().pushEvent(key);
                 }});
    s.push_back({"menu", [] { return sceneIs("SCENE_SELECTION") && !liveScene()->isDialogShown("DIALOG_NEWPLAYER"); },
                 [] {}, 10});
    s.push_back(shot("menu", 40));
    // The menu's dialogs.
    if (menuDialogs) {
        s.push_back(click("help", "BUTTON_HELP"));
        for (int page = 1; page <= 4; ++page)
            s.push_back(dialogStep("help page " + std::to_string(page), "DIALOG_HELP", "help_" + std::to_string(page),
                                   page < 4 ? "BUTTON_NEXT" : "BUTTON_OK"));
        s.push_back(click("settings", "BUTTON_SETTINGS", 30));
        s.push_back(dialogStep("settings shown", "DIALOG_SETTINGS", "settings", "BUTTON_CANCEL"));
        s.push_back(click("high scores", "BUTTON_HIGHSCORES", 60));
        s.push_back(dialogStep("high scores shown", "DIALOG_HIGHSCORES", "high_scores", "BUTTON_OK"));
        s.push_back(click("quit", "BUTTON_QUIT", 30));
        s.push_back(dialogStep("quit asked", "CTEXT_QUESTION_QUIT", "quit_question", "BUTTON_NO"));
        s.push_back(click("trophies", "BUTTON_TROPHIES", 30));
        s.push_back({"trophy room", [] { return sceneIs("SCENE_TROPHY"); }, [] {}});
        s.push_back(shot("trophy_room", 120));
        s.push_back(click("trophy room left", "BUTTON_OK"));
        s.push_back({"menu again", [] { return sceneIs("SCENE_SELECTION"); }, [] {}, 10});
        // The ancient map, shown as the stories show it.
        s.push_back({"ancient map", [] { return true; },
                     [] {
                         queueSection("sceneancientmap");
                         ResourceManager::instance->waitForSections();
                         if (ensureScene("SCENE_ANCIENT_MAP"))
                             switchToScene("SCENE_ANCIENT_MAP");
                     },
                     30});
        s.push_back({"ancient map shown", [] { return sceneIs("SCENE_ANCIENT_MAP"); }, [] {}});
        s.push_back(shot("ancient_map", 400));
        s.push_back({"back to the menu", [] { return true; }, [] { switchToScene("SCENE_SELECTION"); }});
        s.push_back({"menu once more", [] { return sceneIs("SCENE_SELECTION"); }, [] {}, 10});
    }
    // The introduction, the map, the first story.
    s.push_back(click("play", "BUTTON_PLAY", 30));
    s.push_back({"introduction", [] { return sceneIs("STORY_INTRO"); }, [] {}});
    s.push_back(shot("story_intro", 60));
    s.push_back(shot("story_intro_later", 250));
    s.push_back(click("introduction skipped", "BUTTON_SKIP"));
    s.push_back({"map", [] { return sceneIs("SCENE_MAP"); }, [] {}});
    s.push_back(shot("map", 60));
    s.push_back(click("day 1 chosen", "BUTTON_PLAY"));
    s.push_back({"story 1", [] { return sceneIs("STORY1_1"); }, [] {}});
    s.push_back(shot("story_1", 200));
    s.push_back(click("story 1 skipped", "BUTTON_SKIP"));

    for (size_t i = 0; i < levels.size(); ++i) {
        const std::string level = levels[i];
        const std::string tag = [&] {
            std::string lower = level;
            for (char& c : lower)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            return lower;
        }();
        if (i > 0) {
            // A later day, built and entered the way the map does it.
            s.push_back({"build " + level, [] { return liveLevel() != nullptr; },
                         [level] {
                             parseLevelName(level, currentWorld, currentDay);
                             std::string section;
                             getWorldSection(section, currentWorld);
                             ResourceManager::instance->queueSection(section);
                             ResourceManager::instance->waitForSections();
                             const SmartPtr<BaseObject> built(DataManager::instance->createFromBlueprint(level));
                             SceneManager::instance->addScene(level, static_cast<Scene*>(built.get()));
                             SceneManager::instance->setTransition("TRANSITION_DEFAULT");
                             switchToScene(level);
                         }});
        }
        s.push_back({level, [level] { return sceneIs(level); }, [] {}});
        if (i == 0) {
            s.push_back({tag + " crew walks in",
                         [] { return liveLevel() && liveLevel()->state == LevelSite::StateCrewWalksIn; }, [] {}});
            s.push_back(shot(tag + "_walk_in", 40));
        }
        s.push_back({tag + " upgrade or day start",
                     [] { return readyDialog("DIALOG_UPGRADE") || readyDialog("DIALOG_STAGESTART"); },
                     [&t, tag] {
                         if (Dialog* upgrade = readyDialog("DIALOG_UPGRADE")) {
                             save(t.inner.get(), tag + "_upgrade");
                             clickIn(upgrade, "UPGRADE_ITEM1");
                         }
                     }});
        s.push_back(dialogStep(tag + " day start", "DIALOG_STAGESTART", tag + "_day_start", "BUTTON_PLAY"));
        s.push_back({tag + " tutorial question or play",
                     [] { return readyDialog("TEXT_SHOW_TUTORIAL") || (liveLevel() && liveLevel()->state == LevelSite::StatePlaying); },
                     [&t, tag] {
                         if (Dialog* question = readyDialog("TEXT_SHOW_TUTORIAL")) {
                             save(t.inner.get(), tag + "_tutorial_question");
                             clickIn(question, "BUTTON_NO");
                         }
                         t.playing = true;
                     }});
        s.push_back(shot(tag + "_day_begins", 60));
        s.push_back(shot(tag + "_at_work", 900));
        s.push_back(shot(tag + "_later", 1500));
        s.push_back({tag + " in-game menu", [] { return true; },
                     [&t] {
                         t.playing = false;
                         clickIn(liveScene(), "Menu_Button");
                     }});
        s.push_back(dialogStep(tag + " menu shown", "DIALOG_MENU", tag + "_menu", "BUTTON_RESUME"));
        if (i + 1 == levels.size()) {
            s.push_back({tag + " card game", [] { return liveLevel() && liveLevel()->state == LevelSite::StatePlaying; },
                         [] { liveLevel()->openMiniGame(); }, 30});
            s.push_back(shot(tag + "_card_game_preview", 60));
            s.push_back(shot(tag + "_card_game", 400));
            s.push_back({tag + " day end", [] { return true; },
                         [] {
                             Scene* scene = liveScene();
                             scene->closeDialog("DIALOG_MINIGAME_" + std::to_string(currentWorld));
                             liveLevel()->openStageEndDialog();
                         }});
            s.push_back(dialogStep(tag + " day end shown", "DIALOG_STAGEEND", tag + "_day_end", "BUTTON_MAINMENU"));
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: kv_screens <output folder> [LEVELw_d ...]\n";
        return 1;
    }
    std::cout << std::unitbuf;
    g_out = fs::absolute(argv[1]).string();
    fs::create_directories(g_out);
    std::vector<std::string> levels;
    bool menuDialogs = true;
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--no-menu-dialogs")
            menuDialogs = false;
        else
            levels.push_back(argv[i]);
    }
    if (levels.empty())
        levels = {"LEVEL1_1", "LEVEL4_4", "LEVEL7_10"};
    if (levels.front() != "LEVEL1_1")
        levels.insert(levels.begin(), "LEVEL1_1"); // the map's first day leads in
    const fs::path data = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "data";

    kv::host::ManualClock clock;
    kv::host::ScopedTimeSource timeSource(&clock);
    g_savedRender = ApplicationServices::taskFunction(TaskSlot::Render);
    g_tour = new Tour();
    addSteps(*g_tour, levels, menuDialogs);
    Application::running = true;
    {
        SmartPtr<KavrinMain> app = createApplication();
        app->release(); // the SmartPtr holds it now
        ApplicationServices::registerTask(TaskSlot::Render, &makeTour);
        app->dataFolderCandidates = {data.string()};
        app->run();
        Application::instance = nullptr;
    }
    ApplicationServices::registerTask(TaskSlot::Render, g_savedRender);
    const bool finished = g_tour->next == g_tour->steps.size();
    g_tour = nullptr;
    std::cout << g_saved << " pictures in " << g_out << "\n";
    return finished && g_failures == 0 ? 0 : 1;
}
