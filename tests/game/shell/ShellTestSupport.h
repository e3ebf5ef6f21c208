#pragma once
// Shared by the shell's scene tests: the game's constants, a data manager with
// scene blueprints read from XML text, a scene manager on its own trees, one
// current player, the world and day globals put back afterwards, and frames run
// at a fixed time with clicks delivered to buttons.
#include <gtest/gtest.h>

#include <string>

#include "framework/core/PropertyNode.h"
#include "framework/files/DataManager.h"
#include "framework/files/PropertyStore.h"
#include "framework/gui/Button.h"
#include "framework/platform/Message.h"
#include "framework/scene/GameNode.h"
#include "framework/scene/Modifier.h"
#include "framework/scenes/SceneManager.h"
#include "game/common/KavrinPlayer.h"
#include "tests/framework/app/AppServicesFixture.h"
#include "tests/game/common/GameCommonSupport.h"

namespace kv::test {

class ShellFixture : public QZ2::testing::AppServicesFixture {
protected:
    void SetUp() override
    {
        AppServicesFixture::SetUp();
        QZ2::DataManager::createInstance();
        manager = new QZ2::SceneManager(root, anim);
        QZ2::SceneManager::instance = manager.get();
        QZ2::PlayerManager::createInstance("1.0");
        player = new KavrinPlayer(std::string("Ann"));
        QZ2::PlayerManager::instance->addPlayer(player);
    }
    void TearDown() override
    {
        QZ2::SceneManager::instance = nullptr;
        manager = nullptr;
        QZ2::DataManager::destroyInstance();
        AppServicesFixture::TearDown();
    }

    static void setConstant(const std::string& key, int value) { QZ2::BasicProperties::instance->setInt(key, value); }
    static void setText(const std::string& key, const std::string& value)
    {
        QZ2::BasicProperties::instance->setString(key, value);
    }

    // Adds every child of the XML text's root as a "scenes" blueprint.
    static void addBlueprints(const std::string& xml)
    {
        QZ2::SmartPtr<QZ2::PropertyStore> store(new QZ2::PropertyStore());
        ASSERT_TRUE(store->loadFromMemory("<?xml version=\"1.0\"?><root>" + xml + "</root>"));
        for (const auto& child : store->children())
            QZ2::DataManager::instance->getScenes()->add(child.get());
    }
    // The scene built from its blueprint and registered under its name.
    template <class T>
    T* buildScene(const std::string& name)
    {
        QZ2::SmartPtr<QZ2::BaseObject> made(QZ2::DataManager::instance->createFromBlueprint(name));
        EXPECT_TRUE(made && made->isKindOf(*T::staticTypeRecord()));
        if (!made || !made->isKindOf(*T::staticTypeRecord()))
            return nullptr;
        auto* scene = static_cast<T*>(made.get());
        manager->addScene(name, scene);
        return scene;
    }
    // The scene as the manager's switch leaves it: shown and running.
    static void enter(QZ2::Scene* scene)
    {
        scene->show();
        scene->resume();
    }

    // One frame of the scene manager, the display tree and the animation tree.
    void frame(int elapsedMs = 10)
    {
        manager->update(elapsedMs);
        QZ2::GameNode::tickTree(root, elapsedMs);
        QZ2::tickModifiers(anim, elapsedMs);
        QZ2::GameNode::purgeObsolete(root);
        QZ2::purgeModifiers(anim);
    }
    void run(int ms, int step = 10)
    {
        for (int t = 0; t < ms; t += step)
            frame(step);
    }

    // A press and a release at the centre of the button.
    static void click(QZ2::Sprite* button)
    {
        ASSERT_NE(button, nullptr);
        auto* listener = button->queryInterface<QZ2::iInputListener>();
        ASSERT_NE(listener, nullptr);
        const auto centre = button->localToGlobal(button->getWidth() / 2, button->getHeight() / 2);
        QZ2::MouseMessageData down(centre.x, centre.y, QZ2::MouseMessageData::LeftHeld, false);
        QZ2::MouseMessageData up(centre.x, centre.y, 0, false);
        listener->onMouseDown(&down);
        listener->onMouseUp(&up);
    }

    GlobalsGuard globals;
    QZ2::SmartPtr<QZ2::GameNode> root{new QZ2::GameNode("root")};
    QZ2::SmartPtr<QZ2::AnimTree> anim{new QZ2::AnimTree()};
    QZ2::SmartPtr<QZ2::SceneManager> manager;
    KavrinPlayer* player = nullptr;
};

} // namespace kv::test
