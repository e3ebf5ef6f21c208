#pragma once
// Shared by the level tests: the global services a level needs (constants, a scene
// manager whose current scene is the level, an upgrade handler), a level probe
// that counts the calls the clock makes, and helpers that build small levels.
#include <gtest/gtest.h>

#include <string>

#include "framework/app/ApplicationServices.h"
#include "framework/core/BasicProperties.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "framework/core/SmartPtr.h"
#include "framework/scene/Modifier.h"
#include "framework/scenes/SceneManager.h"
#include "game/common/KVUpgradeHandler.h"
#include "game/level/KavrinClock.h"
#include "game/level/SceneGame.h"
#include "tests/game/common/GameCommonSupport.h"

namespace kv::test {

// A level that counts the end-of-day checks and the hourglass button updates.
class ProbeLevel : public SceneGame {
public:
    using SceneGame::SceneGame;
    void checkEndOfDay() override { ++endChecks; }
    void updateHourglassButton() override
    {
        ++buttonUpdates;
        SceneGame::updateHourglassButton();
    }
    int endChecks = 0;
    int buttonUpdates = 0;
};

class LevelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QZ2::createInstance<QZ2::BasicProperties>();
        manager = new QZ2::SceneManager(nullptr, nullptr);
        QZ2::SceneManager::instance = manager.get();
        createUpgradeHandler();
    }
    void TearDown() override
    {
        manager->currentScene = nullptr;
        manager->nextScene = nullptr;
        manager->scenes.clear();
        QZ2::SceneManager::instance = nullptr;
        manager = nullptr;
        // The levels' containers hang here as under the scene manager's; the purge
        // lets the ones whose level has gone take their animations with them.
        animRoot->removeChildren();
        QZ2::purgeModifiers(animRoot);
        animRoot = nullptr;
        releaseUpgradeHandler();
        QZ2::releaseInstance<QZ2::BasicProperties>();
    }

    // A level of that name, the scene manager's current scene, playing and running.
    template <class Level = SceneGame>
    QZ2::SmartPtr<Level> makeLevel(const std::string& name = "LEVEL1_1")
    {
        const QZ2::SmartPtr<QZ2::PropertyNode> node(new QZ2::PropertyNode(name, "SceneGame"));
        QZ2::SmartPtr<Level> level(new Level(node.get()));
        manager->currentScene = level.get();
        level->state = LevelSite::StatePlaying;
        level->getContainer()->paused = false;
        QZ2::Modifier::addChild(level->getContainer(), animRoot);
        return level;
    }

    // A clock built from data like the level's: hand, warning frame, frame back.
    static QZ2::SmartPtr<KavrinClock> makeClock()
    {
        const QZ2::SmartPtr<QZ2::PropertyNode> node(new QZ2::PropertyNode("CLOCK", "KavrinClock"));
        auto* children = new QZ2::PropertyVector("children");
        for (const char* child : {"CLOCK_HAND", "CLOCK_FRAME", "CLOCK_FRAME_BACK"}) {
            auto* part = new QZ2::PropertyNode(child, "Sprite");
            part->add(new QZ2::PropertyValue("name", "", child));
            children->add(part);
        }
        node->add(children);
        return QZ2::SmartPtr<KavrinClock>(new KavrinClock(node.get()));
    }

    // Runs the level's animations for that long, in frames of 16 ms.
    static void play(SceneGame& level, int ms)
    {
        for (int t = 0; t < ms; t += 16) {
            QZ2::tickModifiers(level.getContainer(), 16);
            QZ2::purgeModifiers(level.getContainer());
        }
    }

    GlobalsGuard globals;
    QZ2::SmartPtr<QZ2::SceneManager> manager;
    QZ2::SmartPtr<QZ2::ModifierContainer> animRoot{new QZ2::ModifierContainer(false, "levels")};
};

} // namespace kv::test
