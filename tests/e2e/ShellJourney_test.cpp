// A new user's first minutes, with the game's own application and the built data
// set, headless, on a manual clock, with host events pushed as the window would
// deliver them: the splash, the loading screen, the new-player question, a name
// typed and confirmed, the menu showing it, play, the introduction and the first
// story skipped, the world map, the first day's start and its tutorial question
// answered "no", back to the menu through the in-game menu, the player list, quit
// and "yes". And the campaign's end as a player lives it, each from the progress
// staged just before a country's last day, that day won: its closing story, the
// ancient map and the map again; after the sixth country the story before Atlantis
// and Atlantis; after Atlantis the finale with its music and the trophy room. Every
// wait is on a scene name or a shown dialog, never a frame count (a cap only ends a
// stuck run).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/app/ApplicationServices.h"
#include "framework/app/PlayerManager.h"
#include "framework/app/SettingsManager.h"
#include "framework/files/DataManager.h"
#include "framework/files/PropertyStore.h"
#include "framework/gui/AbstractPainter.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyValue.h"
#include "framework/platform/Registry.h"
#include "framework/platform/GameWindowWin32.h"
#include "framework/platform/iTask.h"
#include "framework/render/Graphics.h"
#include "framework/render/RendererD3D.h"
#include "framework/resources/ResourceManager.h"
#include "framework/resources/ResourceObject.h"
#include "framework/resources/ResourceSection.h"
#include "framework/scene/ModifierSound.h"
#include "framework/scene/TaskRender.h"
#include "framework/scenes/SceneManager.h"
#include "framework/scenes/SceneTransition.h"
#include "framework/sound/Sound.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/KavrinPlayer.h"
#include "game/common/SceneKavrin.h"
#include "game/common/WorldTables.h"
#include "game/level/KavrinClock.h"
#include "game/shell/DialogMiniGame.h"
#include "game/shell/KavrinMain.h"
#include "game/shell/ModifierTypeText.h"
#include "game/shell/SceneAncientMap.h"
#include "game/shell/SceneLoad.h"
#include "game/shell/SceneMap.h"
#include "game/shell/SceneStory.h"
#include "game/shell/SceneTrophy.h"
#include "game/shell/StoryPage.h"
#include "host/Clock.h"
#include "host/Event.h"
#include "host/Keyboard.h"
#include "host/Registry.h"
#include "host/gpu/GpuDevice.h"
#include "tests/support/FreshHome.h"
#include "tests/support/Patience.h"
#include "tests/support/PictureCompare.h"
#include "tools/common/GameRun.h"
#include "tools/common/ScreenShot.h"
#include "tools/common/StrictNames.h"
#include "tools/daybot/DayPlayer.h"
#include "tools/screens/LayoutCheck.h"

namespace {

using namespace QZ2;
namespace fs = std::filesystem;

fs::path buildRoot() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }

// One step of the journey: waits until `ready` holds, then acts once.
struct Step {
    std::string title;
    std::function<bool()> ready;
    std::function<void()> act;
    int afterFrames = 0; // frames since the step before, at least, before `ready` is asked
};

// Runs after the frame's drawing: the next step when it is ready, else waits.
class Driver : public iTask {
public:
    void update(int elapsedMs) override
    {
        if (inner)
            inner->update(elapsedMs);
        ++frames;
        if (next < steps.size() && waited >= steps[next].afterFrames && steps[next].ready()) {
            reached.push_back(steps[next].title);
            steps[next].act();
            ++next;
            waited = 0;
            patience.reset();
            return;
        }
        ++waited;
        if (patience.runOut()) {
            Scene* scene = SceneManager::instance ? SceneManager::instance->currentScene.get() : nullptr;
            stuckIn = scene ? scene->name : "no scene";
            Application::running = false; // stuck: end the run, the test reports where
        }
    }
    kv::test::Patience patience{3000};
    SmartPtr<iTask> inner;
    std::vector<Step> steps;
    std::vector<std::string> reached;
    std::string stuckIn;
    std::map<std::string, kv::test::Picture> shots;
    size_t next = 0;
    int waited = 0;
    int frames = 0;
};

// The frame as the player sees it: the render task's tree drawn once more into the
// back buffer and read back before anything presents it.
kv::test::Picture screenshot(iTask* renderTask)
{
    kv::test::Picture picture;
    Renderer* renderer = Renderer::instance;
    kv::gpu::Device* device = RendererD3D::currentDevice();
    auto* render = renderTask && renderTask->isKindOf(types::TaskRender) ? static_cast<TaskRender*>(renderTask) : nullptr;
    if (!renderer || !renderer->screenGraphics || !device || !render || !render->root)
        return picture;
    Graphics& graphics = *renderer->screenGraphics;
    graphics.begin();
    graphics.reset();
    graphics.setColor(0);
    graphics.clear();
    TaskRender::renderTree(render->root, graphics, &TaskRender::isDrawn, &TaskRender::drawNode);
    graphics.end();
    auto back = device->getBackBuffer();
    if (!back)
        return picture;
    auto copy = device->createOffscreenPlainSurface(back->width(), back->height(), kv::gpu::Format::ARGB8);
    if (device->getRenderTargetData(*back, *copy) != kv::gpu::Result::Ok)
        return picture;
    picture.width = back->width();
    picture.height = back->height();
    picture.pixels = copy->pixels();
    for (uint32_t& pixel : picture.pixels)
        pixel |= 0xFF000000u; // the back buffer's alpha means nothing on screen
    return picture;
}

// Compares a taken picture with its expected one. Behind the day-start dialog the
// crew still walks in; how far it has come depends on when the level's sections
// finished loading, so the strip below the dialog is left out (black in the
// expected picture too).
void expectShot(const std::map<std::string, kv::test::Picture>& shots, const std::string& name)
{
    constexpr int kCrewStripTop = 444; // the day-start dialog's bottom edge
    const auto taken = shots.find(name);
    ASSERT_NE(taken, shots.end()) << name;
    kv::test::Picture compared = taken->second;
    if (name == "day_start")
        std::fill(compared.pixels.begin() + std::ptrdiff_t(kCrewStripTop) * compared.width, compared.pixels.end(),
                  0xFF000000u);
    EXPECT_TRUE(kv::test::picturesMatch(compared, kv::test::testDataPath("e2e/expected/" + name + ".png"), 8)) << name;
}

SmartPtr<Driver> g_driver;

iTask* makeDriver()
{
    g_driver->inner = kvtools::makeGameRenderTask();
    return g_driver.get();
}

// What a run of the driver's steps saw, the driver dropped.
struct Journey {
    std::vector<std::string> reached;
    std::vector<std::string> titles;
    std::map<std::string, kv::test::Picture> shots;
    std::string stuckIn;
    std::string missingNames; // names asked of the data set that it lacks
};

Journey runJourney(const fs::path& bin, kv::host::ManualClock& clock)
{
    kvtools::StrictNames strict;
    kvtools::runGame(clock, {bin.string(), "../data", "../../data"}, &makeDriver);
    Journey journey{g_driver->reached, {}, g_driver->shots, g_driver->stuckIn, strict.missing()};
    for (const Step& step : g_driver->steps)
        journey.titles.push_back(step.title);
    g_driver = nullptr;
    return journey;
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

using kvtools::liveScene;
using kvtools::sceneIs;

void typeText(const std::string& text)
{
    for (char c : text) {
        kv::host::Event event;
        event.type = kv::host::EventType::Text;
        event.character = char32_t(c);
        push(event);
    }
}

void pressReturn()
{
    kv::host::Event key;
    key.type = kv::host::EventType::KeyDown;
    key.virtualKey = kv::host::vk::Return;
    push(key);
    key.type = kv::host::EventType::KeyUp;
    push(key);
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

// A framed dialog's frame is as wide as its painter's tiles allow; its components
// are laid out for the width its blueprint declares. Each framed blueprint whose
// frame would be wider than declared (its components off the frame's centre),
// with the width drawn.
std::map<std::string, float> dialogsDrawnWider(int& checked)
{
    std::map<std::string, float> wider;
    DataManager* data = DataManager::instance;
    PropertyNode* dialogs = data ? data->getDialogs() : nullptr;
    for (int i = 0; dialogs && i < dialogs->children().count; ++i) {
        AbstractProperty* entry = dialogs->children()[i].get();
        if (!entry || entry->kind() != PropertyKind::Node)
            continue;
        auto* node = static_cast<PropertyNode*>(entry);
        PropertyNode* painterNode = data->getBlueprints()->getNode(node->getString("painterid"));
        SmartPtr<BaseObject> made(painterNode ? ObjectFactory::get().createObject(painterNode) : nullptr);
        if (!made || !made->isKindOf(types::AbstractPainter))
            continue;
        ++checked;
        const float declared = node->getValue("minwidth")->getFloat();
        const float drawn = static_cast<AbstractPainter*>(made.get())->fitWidth(declared);
        if (drawn != declared)
            wider[node->name()] = drawn;
    }
    return wider;
}

SceneStory* introduction() { return sceneIs("STORY_INTRO") ? dynamic_cast<SceneStory*>(liveScene()) : nullptr; }

bool blueprintIs(const std::string& name, const std::string& type)
{
    PropertyNode* scenes = DataManager::instance ? DataManager::instance->getScenes() : nullptr;
    AbstractProperty* entry = scenes ? scenes->getProperty(name) : nullptr;
    return entry && entry->typeName() == type;
}

TEST(ShellJourney, FromTheSplashIntoTheFirstDayAndBackOut)
{
    const fs::path bin = buildRoot() / "bin";
    ASSERT_TRUE(fs::exists(bin / ".." / "data" / "properties" / "application.xml"));
    const kv::test::FreshHome home; // the new user meets no player of an earlier run
    kv::host::ManualClock clock;
    g_driver = new Driver();
    bool shellDeclared = true;
    const std::string playerName = "Vig";
    std::string playersVersion;
    std::string settingsKey;
    std::map<std::string, float> widerDialogs;
    int dialogsChecked = 0;
    std::string introWhole;
    std::string introShown;
    bool introTyping = true;

    Driver& d = *g_driver;
    const auto shot = [&d](const std::string& name, int afterFrames) {
        return Step{"picture " + name, [] { return true; }, [&d, name] { d.shots[name] = screenshot(d.inner.get()); },
                    afterFrames};
    };
    d.steps = {
        {"splash", [] { return sceneIs("SCENE_SPLASH"); },
         [&] {
             shellDeclared = blueprintIs("SCENE_SPLASH", "SceneSplash") && blueprintIs("SCENE_MAP", "SceneMap");
             if (!shellDeclared)
                 Application::running = false; // the plain scenes would never hand over
         }},
        shot("splash", 20),
        {"loading", [] { return sceneIs("SCENE_LOAD"); }, [] {}},
        // Taken in the frame the loading scene sees the loader done (its bar full): from the
        // next frame on it may already be fading out to the menu.
        {"loaded",
         [] {
             const auto* load = dynamic_cast<SceneLoad*>(liveScene());
             return load && load->loadDone;
         },
         [&d] { d.shots["loading"] = screenshot(d.inner.get()); }},
        {"new player asked",
         [] { return sceneIs("SCENE_SELECTION") && dialogReady("DIALOG_NEWPLAYER"); },
         [&] {
             d.shots["new_player"] = screenshot(d.inner.get());
             typeText(playerName);
         }},
        shot("name_typed", 5),
        {"name confirmed", [] { return true; }, &pressReturn},
        {"player made",
         [&] {
             return PlayerManager::instance && PlayerManager::instance->hasPlayer(playerName) &&
                    !liveScene()->isDialogShown("DIALOG_NEWPLAYER");
         },
         [&] {
             playersVersion = PlayerManager::instance->version;
             settingsKey = getGameRegistryKey(); // as the settings manager names its key
             std::replace(settingsKey.begin(), settingsKey.end(), '/', '\\');
         }},
        shot("menu", 30),
        {"play", [] { return true; }, [] { clickComponent(liveScene(), "BUTTON_PLAY"); }},
        // Next while the first page still types shows its whole text; the next Next
        // turns the page.
        {"introduction", [] { return sceneIs("STORY_INTRO") && introduction() && introduction()->isTyping(); },
         [&] {
             introWhole = introduction()->typing->fullText;
             clickComponent(liveScene(), "BUTTON_NEXT");
         }},
        {"introduction's text shown whole", [] { return true; },
         [&] {
             SceneStory* story = introduction();
             auto* page = story ? dynamic_cast<StoryPage*>(story->findComponent("SCENE_PAGE_1")) : nullptr;
             introShown = page && page->visible && page->text() ? page->text()->getText() : "(not on page 1)";
             introTyping = story && story->isTyping();
             clickComponent(liveScene(), "BUTTON_NEXT");
         },
         10},
        {"introduction's second page", [] { return introduction() && introduction()->currentPage == 2; },
         [] { clickComponent(liveScene(), "BUTTON_SKIP"); }},
        {"map", [] { return sceneIs("SCENE_MAP") && liveScene()->isKindOf(kv::types::SceneMap); }, [] {}},
        shot("map", 30),
        {"day 1 chosen", [] { return true; }, [] { clickComponent(liveScene(), "BUTTON_PLAY"); }},
        {"story 1", [] { return sceneIs("STORY1_1"); }, [] { clickComponent(liveScene(), "BUTTON_SKIP"); }},
        {"level", [] { return sceneIs("LEVEL1_1"); }, [] {}},
        // Once the crew has walked in, the day's dialog; on a new profile its close
        // asks about the tutorial.
        {"day start", [] { return dialogReady("DIALOG_STAGESTART"); },
         [&] {
             widerDialogs = dialogsDrawnWider(dialogsChecked); // the frame's pictures are loaded by now
         }},
        shot("day_start", 5),
        {"day started", [] { return true; },
         [] { clickComponent(liveScene()->dialogCache["DIALOG_STAGESTART"], "BUTTON_PLAY"); }},
        {"tutorial asked", [] { return dialogReady("TEXT_SHOW_TUTORIAL"); },
         [&] {
             d.shots["tutorial"] = screenshot(d.inner.get());
             clickComponent(liveScene()->dialogCache["TEXT_SHOW_TUTORIAL"], "BUTTON_NO");
         }},
        {"in-game menu",
         [] { return !liveScene()->isDialogShown("TEXT_SHOW_TUTORIAL") && !liveScene()->isDialogShown("DIALOG_STAGESTART"); },
         [&d] {
             d.shots["playing"] = screenshot(d.inner.get());
             clickComponent(liveScene(), "Menu_Button");
         },
         30},
        {"main menu chosen", [] { return dialogReady("DIALOG_MENU"); },
         [&] {
             d.shots["in_game_menu"] = screenshot(d.inner.get());
             clickComponent(liveScene()->dialogCache["DIALOG_MENU"], "BUTTON_MAIN");
         }},
        {"leaving asked", [] { return dialogReady("TEXT_MENU_STOP"); },
         [] { clickComponent(liveScene()->dialogCache["TEXT_MENU_STOP"], "BUTTON_YES"); }},
        {"menu again", [] { return sceneIs("SCENE_SELECTION"); },
         [] { clickComponent(liveScene(), "BUTTON_CHANGENAME"); }},
        {"players shown", [] { return dialogReady("DIALOG_PLAYERSELECT"); },
         [&] {
             d.shots["players"] = screenshot(d.inner.get());
             clickComponent(liveScene()->dialogCache["DIALOG_PLAYERSELECT"], "BUTTON_OK");
         }},
        {"players closed", [] { return sceneIs("SCENE_SELECTION") && !liveScene()->isDialogShown("DIALOG_PLAYERSELECT"); },
         [] { clickComponent(liveScene(), "BUTTON_QUIT"); }},
        {"quit asked", [] { return dialogReady("CTEXT_QUESTION_QUIT"); },
         [&d] {
             d.shots["quit"] = screenshot(d.inner.get());
             Dialog* question = liveScene()->dialogCache["CTEXT_QUESTION_QUIT"];
             clickComponent(question, "BUTTON_YES");
         }},
    };

    const auto [reached, titles, shots, stuckIn, missingNames] = runJourney(bin, clock);

    EXPECT_EQ(missingNames, "") << "names the journey asked of the data set";
    ASSERT_TRUE(shellDeclared) << "the data set declares the shell scenes as their own classes";
    EXPECT_EQ(reached, titles) << "stuck in " << stuckIn;
    // Every picture taken, for review, in the build folder.
    const fs::path shotsFolder = buildRoot() / "e2e-pictures";
    fs::create_directories(shotsFolder);
    for (const auto& [name, picture] : shots)
        kv::test::writePng(shotsFolder / (name + ".png"), picture);
    // The screens whose every pixel is decided by the data and the frame clock; a
    // differing one is written beside its expected picture as "<name>.actual.png".
    // The player list is not among them: the menu's logo shine behind it runs on
    // random waits whose frame count depends on how fast the loader finished.
    for (const std::string name : {"splash", "loading", "new_player", "name_typed", "menu", "map", "day_start"})
        expectShot(shots, name);
    EXPECT_FALSE(introWhole.empty()) << "the introduction's first page types its text";
    EXPECT_EQ(introShown, introWhole) << "Next while typing shows the page's whole text";
    EXPECT_FALSE(introTyping);
    EXPECT_GE(dialogsChecked, 10) << "framed dialog blueprints checked";
    EXPECT_EQ(widerDialogs, (std::map<std::string, float>{})) << "framed dialogs drawn wider than laid out";
    EXPECT_FALSE(Application::running) << "the main loop ended";

    // What the run left on disk, read back through the framework.
    PlayerManager* players = PlayerManager::createInstance(playersVersion);
    players->loadPlayers();
    ASSERT_TRUE(players->hasPlayer(playerName));
    ASSERT_NE(players->getCurrentPlayer(), nullptr);
    EXPECT_EQ(players->getCurrentPlayer()->name, playerName);
    // The player's progress: both stories seen (skipped counts), the first day open.
    SmartPtr<PropertyStore> progress(new PropertyStore());
    ASSERT_TRUE(players->loadSaveGame(*progress, "kavrin", playerName));
    AbstractProperty* stories = progress->getProperty("Vignettes");
    ASSERT_TRUE(stories && stories->kind() == PropertyKind::Node);
    for (const char* seen : {"vig_0", "vig_1"})
        EXPECT_TRUE(static_cast<PropertyNode*>(stories)->getValue(seen)->getBool()) << seen;
    EXPECT_FALSE(static_cast<PropertyNode*>(stories)->getValue("vig_2")->getBool());
    // The first day open and not won (left through the menu), the second still locked.
    AbstractProperty* firstDay = progress->getProperty("LEVEL1_1");
    ASSERT_TRUE(firstDay && firstDay->kind() == PropertyKind::Node);
    EXPECT_EQ(static_cast<PropertyNode*>(firstDay)->getValue("total")->getInt(), 0);
    EXPECT_EQ(progress->getProperty("LEVEL1_2"), nullptr);
    // The tutorial question was answered "no": asked, and no tutorial.
    AbstractProperty* tutorial = progress->getProperty("Tutorial");
    ASSERT_TRUE(tutorial && tutorial->kind() == PropertyKind::Node);
    EXPECT_TRUE(static_cast<PropertyNode*>(tutorial)->getValue("showed_tutorialYesNo")->getBool());
    EXPECT_FALSE(static_cast<PropertyNode*>(tutorial)->getValue("do_tutorial")->getBool());
    releaseInstance<PlayerManager>();

    // The settings record a clean end.
    const auto settings = kv::host::RegistryKey::open(settingsKey);
    ASSERT_TRUE(settings.has_value()) << settingsKey;
    const kv::host::RegistryValue* cleanEnd = settings->find("shutdowncorrect");
    ASSERT_NE(cleanEnd, nullptr);
    EXPECT_EQ(cleanEnd->text(), "true");
}

// The map's and the camp's sections load behind the menu, not before it; the map
// or a day asked for while they are not in (dropped here, and taken off the loader's
// queue, as if the player had been quicker than the loader) waits for them: the
// menu's Play for the map's, the first story and the map's Play for the camp's; the
// day's start looks as always.
TEST(ShellJourney, TheMenuComesBeforeTheCampAndADayWaitsForIt)
{
    const fs::path bin = buildRoot() / "bin";
    ASSERT_TRUE(fs::exists(bin / ".." / "data" / "properties" / "application.xml"));
    const kv::test::FreshHome home;
    kv::host::ManualClock clock;
    g_driver = new Driver();
    Driver& d = *g_driver;
    const std::vector<std::string> camp = {"scenegame", "kavrin"};
    const std::vector<std::string> behindMenu = {"scenemap", "scenegame", "kavrin"};
    const std::vector<std::string> day = {"scenegame", "kavrin", "level_greece"};
    // Per step: which of the sections were loaded, and which were asked for at all.
    std::map<std::string, std::vector<bool>> loaded;
    std::map<std::string, std::vector<bool>> started;
    std::map<std::string, std::vector<bool>> packedBehind;
    bool hourglassLoaded = false;
    int setAside = 0; // the camp's pictures the day set aside, none of them loaded
    // Pictures waiting for their first draw, and those not drawn for long, are packed
    // from the menu on (the camp loads behind it), not on the loading screen.
    std::pair<int, int> packingAtLoad{-1, -1}, packingAtMenu{-1, -1}, packingInDay{-1, -1};
    const auto packing = [] {
        kv::gpu::Device* device = RendererD3D::currentDevice();
        return device ? std::pair(device->presentsBeforePacking(), device->presentsBeforeRepacking())
                      : std::pair(-1, -1);
    };
    const auto note = [&](const std::string& step, const std::vector<std::string>& sections) {
        for (const std::string& name : sections) {
            ResourceSection* section = ResourceManager::instance->getSection(name);
            loaded[step].push_back(section && section->isLoaded());
            started[step].push_back(section && section->started);
            packedBehind[step].push_back(section && section->packBehind);
        }
    };
    const auto drop = [](const std::vector<std::string>& sections) {
        ResourceManager* resources = ResourceManager::instance;
        {
            MutexLock lock(resources->managerLock);
            resources->autoLoadQueue.clear();
        }
        for (const std::string& name : sections)
            resources->unloadUnheldResources(name);
    };
    d.steps = {
        {"loaded",
         [] {
             const auto* load = dynamic_cast<SceneLoad*>(liveScene());
             return load && load->loadDone;
         },
         [&] {
             note("hand-over", behindMenu);
             packingAtLoad = packing();
         }},
        {"new player asked", [] { return sceneIs("SCENE_SELECTION") && dialogReady("DIALOG_NEWPLAYER"); },
         [&] {
             note("menu", behindMenu);
             packingAtMenu = packing();
             typeText("Ada");
         }},
        {"name confirmed", [] { return true; }, &pressReturn, 5},
        {"player made",
         [] { return PlayerManager::instance && PlayerManager::instance->hasPlayer("Ada") &&
                     !liveScene()->isDialogShown("DIALOG_NEWPLAYER"); },
         [&] {
             drop(behindMenu);
             note("dropped", behindMenu);
             clickComponent(liveScene(), "BUTTON_PLAY");
         }},
        {"introduction", [] { return sceneIs("STORY_INTRO"); },
         [&] {
             note("introduction", behindMenu);
             clickComponent(liveScene(), "BUTTON_SKIP");
         }},
        {"map", [] { return sceneIs("SCENE_MAP") && liveScene()->isKindOf(kv::types::SceneMap); },
         [&] {
             drop(camp);
             clickComponent(liveScene(), "BUTTON_PLAY");
         },
         30},
        {"story 1", [] { return sceneIs("STORY1_1"); },
         [&] {
             note("story 1", day);
             clickComponent(liveScene(), "BUTTON_SKIP");
         }},
        {"level", [] { return sceneIs("LEVEL1_1"); },
         [&] {
             note("level", day);
             const ResourceSection* kavrin = ResourceManager::instance->getSection("kavrin");
             const ResourceObject* hourglass = kavrin ? kavrin->findResource("OBJ_HOURGLASS") : nullptr;
             hourglassLoaded = hourglass && hourglass->isLoaded();
             if (kavrin) {
                 for (const auto& [id, resource] : kavrin->resources)
                     setAside += resource->setAside && !resource->isLoaded() ? 1 : 0;
             }
         }},
        {"day start", [] { return dialogReady("DIALOG_STAGESTART"); },
         [&] {
             d.shots["day_start"] = screenshot(d.inner.get());
             packingInDay = packing();
             Application::running = false;
         },
         5},
    };

    const auto [reached, titles, shots, stuckIn, missingNames] = runJourney(bin, clock);

    EXPECT_EQ(missingNames, "");
    ASSERT_EQ(reached, titles) << "stuck in " << stuckIn;
    using Flags = std::vector<bool>;
    EXPECT_EQ(started["hand-over"], (Flags{false, false, false})) << "nothing asked for the map or the camp before the menu";
    EXPECT_EQ(loaded["hand-over"], (Flags{false, false, false}));
    EXPECT_EQ(started["menu"], (Flags{true, true, true})) << "the shown menu queues the map and the camp behind it";
    EXPECT_EQ(packedBehind["menu"], (Flags{false, true, true})) << "the map, shown next, is not packed";
    EXPECT_EQ(loaded["dropped"], (Flags{false, false, false}));
    EXPECT_EQ(loaded["introduction"], (Flags{true, false, true}))
        << "the menu's Play waits for the map; a story draws the camp's light rays";
    EXPECT_EQ(loaded["story 1"], (Flags{true, true, true})) << "the map's Play waits for the day's sections";
    // Once up, the day sets aside the camp's pictures that it does not show (other
    // crews' looks), so the camp counts as loaded without them; what it shows stays.
    EXPECT_EQ(loaded["level"], (Flags{true, true, true}));
    EXPECT_GT(setAside, 0);
    EXPECT_TRUE(hourglassLoaded);
    EXPECT_EQ(packingAtLoad, std::pair(0, 0));
    EXPECT_GT(packingAtMenu.first, 0);
    EXPECT_EQ(packingInDay.first, packingAtMenu.first);
    EXPECT_EQ(packingAtMenu.second, packingAtMenu.first) << "the menu draws all it shows at every frame";
    EXPECT_GT(packingInDay.second, packingInDay.first) << "a day draws some pictures only now and then";
    expectShot(shots, "day_start");
}

// --- the campaign's end ---------------------------------------------------------------

// The current player's progress as one who won every day before (world, day) and has
// seen every story before that world's closing one; that day is open. Days kept no
// artifacts, so the day's end brings no new trophy.
void stageProgressBefore(int world, int day)
{
    KavrinPlayer* player = KavrinPlayer::current();
    ASSERT_NE(player, nullptr);
    for (int w = 1; w <= world; ++w)
        for (int d = 1; d <= (w < world ? daysInWorld(w) : day); ++d) {
            const bool open = w == world && d == day;
            player->levels[size_t(w - 1)][size_t(d - 1)] = {open ? 0 : 150, 10000, 0};
        }
    for (int story = 0; story < kStoryCount; ++story)
        player->vignetteSeen[size_t(story)] = story < 2 * world;
    player->tutorialAsked = true;
    player->tutorialOn = false;
    player->tutorialSeen.fill(true);
}

// Plays the day on screen to a win as a player in a hurry: the first upgrade offered,
// the day started, funds past its expert mark, its clock moved on to the last moments,
// then cards turned until the card game is over. Answers true once the day's end
// dialog takes input; every action gives the driver its patience back.
class DayWinner {
public:
    bool operator()()
    {
        SceneGame* day = kvtools::liveLevel();
        if (!day)
            return false;
        if (dialogReady("DIALOG_STAGEEND"))
            return true;
        if (pause > 0) {
            --pause;
            return false;
        }
        if (act(*day)) {
            pause = kPause;
            g_driver->patience.reset();
        }
        return false;
    }

private:
    static constexpr int kPause = 4;
    static constexpr int kClockLeftMs = 200;

    static bool act(SceneGame& day)
    {
        for (const auto& [dialog, button] : {std::pair<const char*, const char*>{"DIALOG_UPGRADE", "UPGRADE_ITEM1"},
                                             {"DIALOG_STAGESTART", "BUTTON_PLAY"},
                                             {"TEXT_SHOW_TUTORIAL", "BUTTON_NO"}})
            if (dialogReady(dialog)) {
                clickComponent(day.dialogCache[dialog], button);
                return true;
            }
        const std::string cardGame = "DIALOG_MINIGAME_" + std::to_string(day.world);
        if (dialogReady(cardGame)) {
            auto* cards = dynamic_cast<DialogMiniGame*>(day.dialogCache[cardGame].get());
            if (!cards || cards->mode != DialogMiniGame::Playing || cards->animating)
                return false;
            const std::vector<Sprite*> faces = kv::daybot::miniGameCards(cards);
            for (int k = 0; k < int(faces.size()); ++k)
                if (faces[size_t(k)]->visible && k != cards->picks[0]) {
                    const PointF centre = kv::daybot::centreOf(faces[size_t(k)]);
                    clickAt(centre.x, centre.y);
                    return true;
                }
            return false;
        }
        KavrinClock* clock = day.clock;
        if (day.state != LevelSite::StatePlaying || !clock || clock->timeLimit <= 0 ||
            clock->elapsedTime >= clock->timeLimit - kClockLeftMs)
            return false;
        day.funds = std::max(day.goal, day.expertMark) + 10;
        day.refreshFundsLabels();
        day.onScoreThresholdPassed();
        clock->elapsedTime = clock->timeLimit - kClockLeftMs;
        return true;
    }

    int pause = 0;
};

// The steps from a new player made with the progress staged before (world, day),
// through the menu and the map, to that day won and its end dialog's "continue".
// A new player "Fin" made at the menu, the progress staged before `day` of `world`
// (then `alsoStage`), and "play" clicked: the map comes next.
std::vector<Step> stagedPlayerSteps(int world, int day, const std::function<void()>& alsoStage = {})
{
    return {
        {"new player asked", [] { return sceneIs("SCENE_SELECTION") && dialogReady("DIALOG_NEWPLAYER"); },
         [] { typeText("Fin"); }},
        {"name confirmed", [] { return true; }, &pressReturn, 5},
        {"player made",
         [] {
             return PlayerManager::instance && PlayerManager::instance->hasPlayer("Fin") &&
                    !liveScene()->isDialogShown("DIALOG_NEWPLAYER");
         },
         [world, day, alsoStage] {
             stageProgressBefore(world, day);
             if (alsoStage)
                 alsoStage();
             clickComponent(liveScene(), "BUTTON_PLAY");
         }},
    };
}

std::vector<Step> dayWonSteps(int world, int day, const std::function<void()>& alsoStage = {})
{
    const std::string level = "LEVEL" + std::to_string(world) + "_" + std::to_string(day);
    std::vector<Step> steps = stagedPlayerSteps(world, day, alsoStage);
    steps.insert(steps.end(),
                 {
                     {"map", [] { return sceneIs("SCENE_MAP"); }, [] { clickComponent(liveScene(), "BUTTON_PLAY"); }, 30},
                     {"day " + level, [level] { return sceneIs(level); }, [] {}},
                     {"day won", DayWinner(),
                      [] { clickComponent(liveScene()->dialogCache["DIALOG_STAGEEND"], "BUTTON_TRYAGAIN"); }},
                 });
    return steps;
}

// Which pieces the ancient map on screen shows.
std::vector<bool> ancientMapPieces()
{
    std::vector<bool> shown;
    if (auto* map = dynamic_cast<SceneAncientMap*>(liveScene()))
        for (const auto& piece : map->mapPieces)
            shown.push_back(piece && piece->visible);
    return shown;
}

// The ancient map once its reveal is over: which pieces it shows are noted, then
// "continue".
Step ancientMapStep(std::vector<bool>& pieces)
{
    return {"ancient map",
            [] {
                auto* map = dynamic_cast<SceneAncientMap*>(liveScene());
                return sceneIs("SCENE_ANCIENT_MAP") && map && map->revealComplete;
            },
            [&pieces] {
                pieces = ancientMapPieces();
                clickComponent(liveScene(), "BUTTON_CONTINUE");
            }};
}

// A journey in a fresh home: the world's last day won from the progress staged just
// before it, its closing story skipped, then the steps `after`.
Journey afterClosingStory(int world, const std::vector<Step>& after)
{
    const fs::path bin = buildRoot() / "bin";
    if (!fs::exists(bin / ".." / "data" / "properties" / "application.xml")) {
        ADD_FAILURE() << "no data set beside " << bin;
        return {};
    }
    const kv::test::FreshHome home;
    kv::host::ManualClock clock;
    g_driver = new Driver();
    g_driver->steps = dayWonSteps(world, daysInWorld(world));
    const std::string story = "STORY" + std::to_string(world) + "_10";
    g_driver->steps.push_back(
        {"closing story", [story] { return sceneIs(story); }, [] { clickComponent(liveScene(), "BUTTON_SKIP"); }});
    g_driver->steps.insert(g_driver->steps.end(), after.begin(), after.end());
    return runJourney(bin, clock);
}

TEST(ShellJourney, ACountrysLastDayWonLeadsToItsClosingStoryThenTheAncientMapThenTheWorldMap)
{
    std::vector<bool> pieces;
    std::pair<int, int> mapWorldAndDay{0, 0};
    const auto [reached, titles, shots, stuckIn, missingNames] = afterClosingStory(
        1, {
               ancientMapStep(pieces),
               // Once the plane has flown on and the circle stands on the next day.
               {"map again",
                [] {
                    auto* map = dynamic_cast<SceneMap*>(liveScene());
                    return sceneIs("SCENE_MAP") && map && !map->busy;
                },
                [&] {
                    mapWorldAndDay = {currentWorld, currentDay};
                    Application::running = false;
                }},
           });

    EXPECT_EQ(missingNames, "");
    ASSERT_EQ(reached, titles) << "stuck in " << stuckIn;
    EXPECT_EQ(pieces, (std::vector<bool>{true, false, false, false, false, false})) << "Greece's piece, alone";
    EXPECT_EQ(mapWorldAndDay, std::pair(2, 1)) << "the map goes on to Egypt";
}

TEST(ShellJourney, TheSixthPieceLeadsToTheStoryBeforeAtlantisAndAtlantisOpens)
{
    std::vector<bool> pieces;
    std::pair<int, int> opened{0, 0};
    bool peruKept = true;
    const auto [reached, titles, shots, stuckIn, missingNames] = afterClosingStory(
        6, {
               ancientMapStep(pieces),
               {"story before Atlantis", [] { return sceneIs("STORY7_1A"); },
                [] { clickComponent(liveScene(), "BUTTON_SKIP"); }},
               {"Atlantis", [] { return sceneIs("LEVEL7_1"); },
                [&] {
                    opened = {currentWorld, currentDay};
                    const ResourceSection* peru = ResourceManager::instance->getSection("level_peru");
                    peruKept = SceneManager::instance->getScene("LEVEL6_10") || (peru && peru->isLoaded());
                    Application::running = false;
                }},
           });

    EXPECT_EQ(missingNames, "");
    ASSERT_EQ(reached, titles) << "stuck in " << stuckIn;
    EXPECT_EQ(pieces, std::vector<bool>(6, true)) << "the map whole";
    EXPECT_EQ(opened, std::pair(7, 1));
    EXPECT_FALSE(peruKept) << "the day won in Peru and its pictures are let go once Atlantis opens";
}

// Whether the finale's win tune has started: a sound modifier of the live scene that
// plays it.
bool winTuneStarted()
{
    Scene* scene = liveScene();
    ResourceObject* resource =
        ResourceManager::instance ? ResourceManager::instance->getResource("MUSIC_WIN_GAME", "level_atlantis") : nullptr;
    BaseObject* tune = resource ? resource->getData() : nullptr;
    // The finale's music runs under the scene manager, so that leaving the story
    // early does not stop it; the scenes' own containers lie under it too.
    Modifier* root = SceneManager::instance ? SceneManager::instance->container.get() : nullptr;
    if (!scene || !tune || !root)
        return false;
    const std::function<bool(Modifier*)> plays = [&](Modifier* modifier) {
        for (Modifier* child = modifier->firstChild; child; child = child->nextSibling) {
            auto* sound = dynamic_cast<ModifierSound*>(child);
            if ((sound && sound->started && sound->sound.get() == tune) || plays(child))
                return true;
        }
        return false;
    };
    return plays(root);
}

TEST(ShellJourney, AtlantisFinishedPlaysTheFinaleWithItsMusicThenTheTrophyRoom)
{
    int finalTrophyFrame = -1;
    bool finaleSeen = false;
    bool sawFinalTrophy = false;
    const auto [reached, titles, shots, stuckIn, missingNames] = afterClosingStory(
        7, {
            {"finale with its music", [] { return sceneIs("STORY_FINISH") && winTuneStarted(); },
             [] { clickComponent(liveScene(), "BUTTON_SKIP"); }},
            {"trophy room",
             [] {
                 auto* room = dynamic_cast<SceneTrophy*>(liveScene());
                 return sceneIs("SCENE_TROPHY") && room && room->interactive;
             },
             [&] {
                 auto* room = static_cast<SceneTrophy*>(liveScene());
                 finalTrophyFrame = room->trophies.back() ? room->trophies.back()->getFrameIndex() : -1;
                 KavrinPlayer* player = KavrinPlayer::current();
                 finaleSeen = player && player->vignetteSeen[kStoryCount - 1];
                 sawFinalTrophy = player && player->sawFinalTrophy;
                 clickComponent(liveScene(), "BUTTON_OK");
             }},
            {"main menu", [] { return sceneIs("SCENE_SELECTION"); }, [] { Application::running = false; }},
        });

    EXPECT_EQ(missingNames, "");
    ASSERT_EQ(reached, titles) << "stuck in " << stuckIn;
    EXPECT_TRUE(finaleSeen);
    EXPECT_TRUE(sawFinalTrophy) << "the room presented the game's own trophy";
    EXPECT_EQ(finalTrophyFrame, 2) << "earned";
}

// The campaign's last day played again by one who has seen its stories, won past
// its expert mark: the day's end leads straight to the map, which stays on that
// day (there is none after it) and shows its star as it does every other day's.
TEST(ShellJourney, TheLastDayWonPastItsExpertMarkShowsItsStarOnTheMap)
{
    const fs::path bin = buildRoot() / "bin";
    ASSERT_TRUE(fs::exists(bin / ".." / "data" / "properties" / "application.xml"));
    const kv::test::FreshHome home;
    kv::host::ManualClock clock;
    g_driver = new Driver();
    const int world = kWorldCount;
    const int last = daysInWorld(world);
    KavrinPlayer::LevelRecord record{};
    bool starShown = false;
    std::pair<int, int> shownDay{0, 0};
    g_driver->steps = dayWonSteps(world, last, [] {
        KavrinPlayer* player = KavrinPlayer::current();
        for (int story = 0; story < kStoryCount; ++story)
            player->vignetteSeen[size_t(story)] = true;
    });
    g_driver->steps.push_back({"map after the day",
                               [] {
                                   auto* map = dynamic_cast<SceneMap*>(liveScene());
                                   return sceneIs("SCENE_MAP") && map && !map->busy;
                               },
                               [&] {
                                   auto* map = static_cast<SceneMap*>(liveScene());
                                   record = KavrinPlayer::current()->level(world, last);
                                   shownDay = {pendingWorld >= 1 ? pendingWorld : currentWorld, currentDay};
                                   Sprite* star = map->expertStars[size_t(last - 1)].get();
                                   starShown = star && star->visible;
                                   Application::running = false;
                               }});

    const auto [reached, titles, shots, stuckIn, missingNames] = runJourney(bin, clock);

    EXPECT_EQ(missingNames, "");
    ASSERT_EQ(reached, titles) << "stuck in " << stuckIn;
    EXPECT_GE(record.total, record.expert) << "won past the mark";
    EXPECT_GT(record.total, 0);
    EXPECT_EQ(shownDay, std::pair(world, last)) << "the map shows the day just won";
    EXPECT_TRUE(starShown) << "its star, funds " << record.total << " against the mark " << record.expert;
}

} // namespace

namespace {

// Each country's trail with every day before its last won past the expert mark: the
// map, once its arrival is over, shows each day's star inside the page, never across
// its edge onto the desk (a country of four, of six and of ten days).
TEST(ShellJourney, EachExpertStarOnTheMapStandsInsideItsPage)
{
    const fs::path bin = buildRoot() / "bin";
    ASSERT_TRUE(fs::exists(bin / ".." / "data" / "properties" / "application.xml"));
    for (const int world : {1, 2, 3}) {
        const kv::test::FreshHome home;
        kv::host::ManualClock clock;
        g_driver = new Driver();
        const int last = daysInWorld(world);
        int starsSeen = 0;
        std::vector<std::string> problems;
        g_driver->steps = stagedPlayerSteps(world, last, [world, last] {
            for (int d = 1; d < last; ++d)
                KavrinPlayer::current()->levels[size_t(world - 1)][size_t(d - 1)] = {900, 500, 2};
        });
        g_driver->steps.push_back(
            {"map shown",
             [] {
                 auto* map = dynamic_cast<SceneMap*>(liveScene());
                 return sceneIs("SCENE_MAP") && map && !map->busy;
             },
             [&] {
                 auto* map = static_cast<SceneMap*>(liveScene());
                 kvtools::Picture frame;
                 if (!kvtools::grabScreen(g_driver->inner.get(), frame))
                     problems.push_back("the screen could not be read back");
                 for (int d = 1; d < last; ++d) {
                     Sprite* star = map->expertStars[size_t(d - 1)].get();
                     if (!star || !star->visible)
                         continue;
                     ++starsSeen;
                     const auto a = star->localToGlobal(0, 0);
                     const auto b = star->localToGlobal(star->getWidth(), star->getHeight());
                     if (auto found = kvtools::onPageFinding(frame, "the star of day " + std::to_string(d),
                                                             {a.x, a.y, b.x, b.y}, kvtools::kStarBand))
                         problems.push_back(*found);
                 }
                 Application::running = false;
             },
             30});
        const auto [reached, titles, shots, stuckIn, missingNames] = runJourney(bin, clock);
        ASSERT_EQ(reached, titles) << "world " << world << " stuck in " << stuckIn;
        EXPECT_EQ(starsSeen, last - 1) << "world " << world;
        for (const std::string& problem : problems)
            ADD_FAILURE() << "world " << world << ": " << problem;
    }
}

} // namespace
