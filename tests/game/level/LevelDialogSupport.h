#pragma once
// The game dialog world (tests/game/common/DialogTestSupport.h) around a real level
// scene: the game's name with an empty registry key, the upgrade handler, the world
// and day globals put back afterwards, a current player on demand, and a level
// made the scene manager's current scene without building its camp (the dialogs
// need only its day's data).
#include <filesystem>
#include <string>

#include "framework/app/PlayerManager.h"
#include "framework/core/ObjectFactory.h"
#include "framework/files/Files.h"
#include "framework/platform/Registry.h"
#include "game/common/KVUpgradeHandler.h"
#include "game/common/KavrinPlayer.h"
#include "game/level/SceneGame.h"
#include "host/Registry.h"
#include "tests/game/common/DialogTestSupport.h"
#include "tests/game/common/GameCommonSupport.h"

namespace kv::test {

class LevelDialogTest : public GameDialogTest {
protected:
    void SetUp() override
    {
        GameDialogTest::SetUp();
        if (HasFatalFailure())
            return;
        properties().setString("GAME_NAME", "Kavrin Test");
        properties().setString("GAME_ID", "KAVRINTEST");
        wipeRegistry();
        createUpgradeHandler();
    }
    void TearDown() override
    {
        level = nullptr;
        releaseUpgradeHandler();
        QZ2::releaseInstance<QZ2::PlayerManager>();
        wipeRegistry();
        GameDialogTest::TearDown();
    }
    // The settings, and the players' files a played day saved: a new player of the
    // same name in the next test would take them up.
    static void wipeRegistry()
    {
        std::error_code ignored;
        std::filesystem::remove_all(kv::host::registryKeyFolder(QZ2::getGameRegistryKey()), ignored);
        std::filesystem::remove_all(QZ2::getSharedDataFolder() + "/players", ignored);
        std::filesystem::remove_all(QZ2::getSharedDataFolder() + "/savegames", ignored);
    }

    // A player of that name made the current one (the player manager made on demand).
    static KavrinPlayer* selectPlayer(const std::string& playerName)
    {
        if (!QZ2::PlayerManager::instance)
            QZ2::PlayerManager::createInstance("1.0");
        auto* player = new KavrinPlayer(playerName);
        QZ2::PlayerManager::instance->addPlayer(player);
        QZ2::PlayerManager::instance->selectPlayer(playerName);
        return player;
    }

    // A level scene of the world and day with the given variables, running as the
    // current scene.
    SceneGame* startLevel(int world, int day, const std::string& variables = "")
    {
        currentWorld = world;
        currentDay = day;
        QZ2::SmartPtr<QZ2::PropertyNode> node = xmlNode("<SceneGame id=\"LEVEL" + std::to_string(world) + "_" +
                                                        std::to_string(day) + "\">" + variables + "</SceneGame>");
        QZ2::SmartPtr<QZ2::BaseObject> made(QZ2::ObjectFactory::get().createObject(node.get()));
        EXPECT_TRUE(made && made->isKindOf(kv::types::SceneGame));
        level = static_cast<SceneGame*>(made.get());
        level->world = world;
        level->day = day;
        manager->addScene(level->name, level);
        manager->currentScene = static_cast<QZ2::Scene*>(level.get());
        level->setVisible(true);
        level->suspended = false;
        level->container->paused = false;
        level->enabled = true;
        level->recurseChildren = true;
        return level;
    }

    // The yes/no blueprint: the dialog at (10, 10); yes at (14..30, 34..44), no at
    // (42..58, 34..44).
    void yesNoBlueprint()
    {
        dialogBlueprint(R"(<DialogYesNo id="DIALOG_YESNO" x="10" y="10" width="52" height="36">
            <Vector id="components">
              <Label id="h" name="HEADER" x="2" y="2" width="48" height="8"/>
              <Label id="m" name="MESSAGE" x="2" y="12" width="48" height="8"/>
              <Button id="y" name="BUTTON_YES" x="4" y="24" width="16" height="10"/>
              <Button id="n" name="BUTTON_NO" x="32" y="24" width="16" height="10"/>
            </Vector></DialogYesNo>)");
    }
    void clickYes() { click(22, 39); }
    void clickNo() { click(50, 39); }

    GlobalsGuard globals;
    QZ2::SmartPtr<SceneGame> level;
};

} // namespace kv::test
