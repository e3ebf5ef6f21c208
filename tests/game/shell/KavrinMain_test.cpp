/*
 * Starts the game from a manifest written on the spot and checks which services and scenes that
 * leaves, then tries the scene helpers on a bare manager. The fixture writes the data folder and
 * registers the test command; a test points the application at that folder, lets it run the
 * manifest and sees it shut down. The tests share process-wide state, namely the singletons'
 * instance pointers, the running flag and the current scene's name, so what one of them sets has
 * to be put back before the next begins.
 */
#include "game/shell/KavrinMain.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "framework/app/ApplicationServices.h"
#include "framework/app/CheatManager.h"
#include "framework/app/GameSettings.h"
#include "framework/app/PlayerManager.h"
#include "framework/core/BasicProperties.h"
#include "framework/core/PropertyValue.h"
#include "framework/scenes/SceneManager.h"
#include "framework/scenes/SceneTransition.h"
#include "game/common/KVUpgradeHandler.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/SceneKavrin.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

// Counts how often the manifest's test.dev entries really run. Of the five, the three with "true"
// or "1" are passed over, and the ones with "false" and an empty value run, which gives 2.
int g_devCommands = 0;
void devCommand(QZ2::Application&, const QZ2::PropertyNode&) { ++g_devCommands; }

// A data folder with the game's manifest: the services the game's start needs, the
// upgrades file, four plain game scenes and one entry of each development kind.
fs::path writeDataFolder()
{
    const fs::path root = kv::test::makeTempDir("kavrin-data");
    fs::create_directories(root / "properties");
    // The stream is a temporary, so the file is flushed and closed when this statement ends,
    // before the application reads it. In the list, datamanager stands ahead of upgrades and
    // createscenes, which use the label text and the scene blueprints of game.xml.
    std::ofstream(root / "properties" / "application.xml") << R"(<?xml version="1.0"?>
<root><Vector id="commands">
  <Command name="basicproperties"/>
  <Command name="filearchive" type="file"/>
  <Command name="datamanager"><Vector id="files"><File file="properties/game.xml"/></Vector></Command>
  <Command name="random"/>
  <Command name="gametree"/>
  <Command name="animtree"/>
  <Command name="scenemanager"/>
  <Command name="playermanager"/>
  <Command name="upgrades" file="properties/upgrades.xml"/>
  <Command name="createscenes"/>
  <Command name="cheatmanager"/>
  <Command name="settingsmanager"/>
  <Command name="test.dev" onlydev="true"/>
  <Command name="test.dev" onlydev="1"/>
  <Command name="test.dev" onlyeditor="true"/>
  <Command name="test.dev" onlydev="false"/>
  <Command name="test.dev" onlydev=""/>
</Vector></root>
)";
    // SCENE_SELECTION is a bare Node among SceneKavrin entries: the case of a blueprint that
    // yields no scene.
    std::ofstream(root / "properties" / "game.xml") << R"(<?xml version="1.0"?>
<root>
  <String id="GAME_NAME">Kavrin Shell Test</String>
  <String id="GAME_ID">KAVRINSHELLTEST</String>
  <String id="UPGRADE_LABEL">Sharper  sifter</String>
  <Node id="scenes">
    <SceneKavrin id="SCENE_SPLASH"/>
    <SceneKavrin id="SCENE_LOAD"/>
    <Node id="SCENE_SELECTION"/>
    <SceneKavrin id="SCENE_MAP"/>
    <SceneKavrin id="LEVEL1_1"/>
  </Node>
</root>
)";
    // The two upgrades cover both ways to give a field: sift1 uses attributes, hourglass child
    // String nodes. The label of sift1 is the id of a text in game.xml, not the text itself.
    std::ofstream(root / "properties" / "upgrades.xml") << R"(<?xml version="1.0"?>
<root><Node id="upgrades">
  <KavrinUpgrade id="sift1" type="sift" country="greece" effect="2" label="UPGRADE_LABEL"/>
  <KavrinUpgrade id="hourglass"><String id="type">hourglass</String><String id="image">two  spaces
and a line</String></KavrinUpgrade>
  <SceneKavrin id="not an upgrade"/>
</Node></root>
)";
    return root;
}

class KavrinMainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Taken before the test body, so that TearDown can bring the process back even if a start
        // has moved its working folder.
        previousDirectory = fs::current_path();
        QZ2::Application::running = true;
        QZ2::ApplicationServices::registerCommand("test.dev", &devCommand);
        g_devCommands = 0;
        data = writeDataFolder();
    }
    void TearDown() override
    {
        fs::current_path(previousDirectory);
        QZ2::Application::running = true;
    }

    fs::path previousDirectory;
    fs::path data;
};

TEST_F(KavrinMainTest, StartsFromItsManifestAndShutsDownTwice)
{
    KavrinMain* app = createApplication();
    ASSERT_EQ(QZ2::Application::instance, app);
    app->dataFolderCandidates = {data.string()};
    app->initialize();
    app->runCommands();
    ASSERT_TRUE(QZ2::Application::running);

    // Development entries: "onlydev" and "onlyeditor" skip unless empty or "false".
    EXPECT_EQ(g_devCommands, 2);

    // The upgrades, in file order, keeping their spacing; the scene among them is skipped.
    ASSERT_NE(KVUpgradeHandler::instance, nullptr);
    const UpgradeList& upgrades = KVUpgradeHandler::instance->definedUpgrades;
    ASSERT_EQ(upgrades.count, 2);
    EXPECT_EQ(upgrades[0]->id, "sift1");
    EXPECT_EQ(upgrades[0]->label.text, "Sharper  sifter");
    EXPECT_EQ(upgrades[1]->image, "two  spaces\nand a line");

    // The first scenes; a blueprint that builds no scene is left out.
    QZ2::SceneManager* scenes = QZ2::SceneManager::instance;
    ASSERT_NE(scenes, nullptr);
    for (const char* name : {"SCENE_SPLASH", "SCENE_LOAD", "SCENE_MAP"}) {
        ASSERT_NE(scenes->getScene(name), nullptr) << name;
        EXPECT_EQ(scenes->getScene(name)->getTypeRecord()->name, "SceneKavrin");
    }
    EXPECT_EQ(scenes->getScene("SCENE_SELECTION"), nullptr);
    EXPECT_EQ(scenes->getScene("LEVEL1_1"), nullptr); // made later by whoever opens it
    EXPECT_EQ(mapScene, scenes->getScene("SCENE_MAP"));

    ASSERT_NE(QZ2::CheatManager::instance, nullptr);
    EXPECT_EQ(QZ2::CheatManager::instance->cheats.count("quoxvel"), 1u);
    EXPECT_EQ(QZ2::CheatManager::instance->cheats["quoxvel"].callback, nullptr);

    app->shutdown();
    EXPECT_EQ(KVUpgradeHandler::instance, nullptr);
    EXPECT_EQ(QZ2::SceneManager::instance, nullptr);
    EXPECT_EQ(mapScene, nullptr);
    app->shutdown();
    // Cleared before the last reference is dropped, so that no pointer to a destroyed application
    // is left for later tests.
    QZ2::Application::instance = nullptr;
    app->release(); // the destructor shuts down a third time
}

TEST_F(KavrinMainTest, RunEndsWithoutAWindowAndLeavesNothingBehind)
{
    QZ2::SmartPtr<KavrinMain> app(createApplication());
    app->release(); // the smart pointer holds the one reference
    app->dataFolderCandidates = {data.string()};
    app->run();
    // The application is still alive here, so these null pointers show that run took the services
    // down itself rather than leaving it to the destructor.
    EXPECT_EQ(KVUpgradeHandler::instance, nullptr);
    EXPECT_EQ(QZ2::PlayerManager::instance, nullptr);
    EXPECT_EQ(QZ2::BasicProperties::instance, nullptr);
    QZ2::Application::instance = nullptr;
}

TEST(KavrinMainRecord, IsNoFrameworkApplicationByItsRecord)
{
    QZ2::SmartPtr<KavrinMain> app(new KavrinMain());
    EXPECT_EQ(app->getTypeRecord()->name, "KavrinMain");
    // The C++ object can stand in Application::instance, but this question is answered from the
    // type records, so code that asks by record does not see an Application here.
    EXPECT_FALSE(app->isKindOf(QZ2::types::Application));
    EXPECT_EQ(app->manifestPath, "properties/application.xml");
    // The framework's settings stand in until the game has its own.
    std::unique_ptr<QZ2::GameSettings> settings(app->createGameSettings());
    EXPECT_NE(settings, nullptr);
    app = nullptr;
    EXPECT_EQ(QZ2::Application::instance, nullptr);
}

TEST(SwitchToScene, RemembersTheNameAndAsksTheManager)
{
    QZ2::SmartPtr<QZ2::SceneManager> manager(new QZ2::SceneManager(nullptr, nullptr));
    QZ2::SceneManager::instance = manager.get();
    manager->addScene("SCENE_MAP", new SceneKavrin(nullptr));
    const std::string previous = currentSceneName;
    switchToScene("SCENE_MAP");
    EXPECT_EQ(currentSceneName, "SCENE_MAP");
    EXPECT_EQ(manager->nextScene.get(), manager->getScene("SCENE_MAP"));
    // The first call left SCENE_MAP as the next scene, so null here shows that an unknown name
    // replaces the earlier request instead of keeping it, while the name itself is still
    // remembered.
    switchToScene("NO_SUCH_SCENE");
    EXPECT_EQ(currentSceneName, "NO_SUCH_SCENE");
    EXPECT_EQ(manager->nextScene.get(), nullptr);
    currentSceneName = previous;
    QZ2::SceneManager::instance = nullptr;
}

TEST(ActiveScene, IsTheTransitionsIncomingSceneWhileOneRuns)
{
    EXPECT_EQ(activeScene(), nullptr); // no scene manager
    QZ2::SmartPtr<QZ2::SceneManager> manager(new QZ2::SceneManager(nullptr, nullptr));
    QZ2::SceneManager::instance = manager.get();
    EXPECT_EQ(activeScene(), nullptr);
    QZ2::SmartPtr<QZ2::Scene> menu(new SceneKavrin(nullptr));
    QZ2::SmartPtr<QZ2::Scene> level(new SceneKavrin(nullptr));
    manager->currentScene = menu;
    EXPECT_EQ(activeScene(), menu.get());
    QZ2::SmartPtr<QZ2::SceneTransition> transition(new QZ2::SceneTransition(nullptr));
    transition->setScenes(menu.get(), level.get());
    // The manager's current scene is now the transition itself; the answer has to be its incoming
    // side, level, and not menu.
    manager->currentScene = transition.get();
    EXPECT_EQ(activeScene(), level.get());
    // The manager was declared first and so is destroyed last; letting go of the transition here
    // leaves it no current scene to hold by then.
    manager->currentScene = nullptr;
    QZ2::SceneManager::instance = nullptr;
}

} // namespace
