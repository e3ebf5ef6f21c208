#pragma once
// The game dialog world (tests/game/common/DialogTestSupport.h) plus what the
// shell's dialogs reach: the game's name with an empty registry key, the upgrade
// handler, the world and day globals put back afterwards, and a level scene made
// the scene manager's current scene without building its camp.
#include <filesystem>
#include <string>

#include "framework/app/HighScoreManager.h"
#include "framework/app/PlayerManager.h"
#include "framework/app/SettingsManager.h"
#include "framework/core/ObjectFactory.h"
#include "framework/platform/Registry.h"
#include "game/common/KVUpgradeHandler.h"
#include "game/level/SceneGame.h"
#include "host/Registry.h"
#include "tests/game/common/DialogTestSupport.h"
#include "tests/game/common/GameCommonSupport.h"
#include "tests/game/shell/ShellTestSupport.h"

namespace kv::test {

class ShellDialogTest : public GameDialogTest {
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
        QZ2::releaseInstance<QZ2::HighScoreManager>();
        QZ2::releaseInstance<QZ2::SettingsManager>();
        wipeRegistry();
        GameDialogTest::TearDown();
    }
    static void wipeRegistry()
    {
        std::error_code ignored;
        std::filesystem::remove_all(kv::host::registryKeyFolder(QZ2::getGameRegistryKey()), ignored);
    }

    // A level scene of the world and day with the given variables, running as the
    // current scene (its camp is not built: the dialogs need only its day's data).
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

    // The dialog blueprint `id` shown on the current scene.
    template <class T>
    T* showOn(QZ2::Scene* target, const std::string& id)
    {
        QZ2::Dialog* dialog = target->getDialog(id);
        EXPECT_NE(dialog, nullptr) << id;
        if (!dialog)
            return nullptr;
        target->showDialog(dialog);
        return static_cast<T*>(dialog);
    }

    GlobalsGuard globals;
    shelltest::MapGlobalsGuard mapGlobals;
    QZ2::SmartPtr<SceneGame> level;
};

} // namespace kv::test
