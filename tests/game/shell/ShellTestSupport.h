#pragma once
// The shell scenes' fixture: the game's name and empty player folders, basic
// properties, a seeded shared generator, a data manager for blueprints, a scene
// manager on its own trees, a resource manager whose index counts as read, the
// recording graphics device for pictures, and the world and day globals put back
// afterwards. frame() runs one frame as the frame tasks do.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/Rand.h"
#include "framework/files/DataManager.h"
#include "framework/gui/Button.h"
#include "framework/resources/ResourceManagerWin32.h"
#include "framework/scene/GameNode.h"
#include "framework/scene/Modifier.h"
#include "framework/scenes/SceneManager.h"
#include "framework/sound/SoundManager.h"
#include "game/common/KVUpgradeHandler.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/KavrinPlayer.h"
#include "tests/framework/app/AppServicesFixture.h"
#include "tests/framework/gui/GuiTestSupport.h"
#include "tests/framework/render/RenderTestSupport.h"
#include "tests/game/common/GameCommonSupport.h"

namespace shelltest {

// The world map's scene blueprint: its buttons, globe, book, photos, country label,
// sparkles and the ten day buttons at (340 + 40 i, 450), 30 x 30.
inline std::string mapBlueprint()
{
    std::string xml = R"(<SceneMap id="SCENE_MAP"><Vector id="scenecomponents">
  <Button name="BUTTON_BACK" x="10" y="550" width="80" height="30"/>
  <Button name="BUTTON_PLAY" x="700" y="550" width="80" height="30"/>
  <Button name="GLOBE_ARROW_FWD" x="300" y="300" width="30" height="30"/>
  <Button name="GLOBE_ARROW_BACK" x="20" y="300" width="30" height="30"/>
  <Sprite name="GLOBE_SPIN" x="40" y="40" width="250" height="250"/>
  <Sprite name="BOOK_IMAGE" x="400" y="40" width="100" height="100"/>
  <Sprite name="PHOTO_GREECE" x="400" y="150" width="50" height="50"/>
  <Sprite name="PHOTO_EGYPT" x="460" y="150" width="50" height="50"/>
  <Label name="LABEL_COUNTRY" x="400" y="10" width="200" height="20"/>
  <Sprite name="START_SPARKLE01" width="10" height="10"/>
  <Sprite name="START_SPARKLE02" width="10" height="10"/>
  <Sprite name="START_SPARKLE03" width="10" height="10"/>)";
    for (int i = 1; i <= 10; ++i) {
        char line[160];
        std::snprintf(line, sizeof line, R"(<Button name="BUTTON_DAY_%02d" x="%d" y="450" width="30" height="30"/>)", i,
                      340 + 40 * i);
        xml += line;
    }
    return xml + "</Vector></SceneMap>";
}

// Puts back the globals of the map that the common guard does not know.
class MapGlobalsGuard {
public:
    MapGlobalsGuard() = default;
    MapGlobalsGuard(const MapGlobalsGuard&) = delete;
    MapGlobalsGuard& operator=(const MapGlobalsGuard&) = delete;
    ~MapGlobalsGuard()
    {
        replayDay = replay_;
        expertStarShown = starShown_;
        levelSceneName = levelName_;
        mapScene = map_;
    }

private:
    bool replay_ = replayDay;
    bool starShown_ = expertStarShown;
    std::string levelName_ = levelSceneName;
    QZ2::Scene* map_ = mapScene;
};

class ShellFixture : public QZ2::testing::AppServicesFixture {
protected:
    static constexpr uint32_t kSeed = 4242;

    void SetUp() override
    {
        AppServicesFixture::SetUp();
        QZ2::PlayerManager::createInstance("1.0");
        createUpgradeHandler();
        QZ2::Random::instance = new QZ2::Random(kSeed);
        QZ2::Random::instance->addRef();
        QZ2::DataManager::createInstance();
        resources = QZ2::ResourceManagerWin32::createInstance();
        resources->setIndexLoaded();
        manager = new QZ2::SceneManager(root, anim);
        QZ2::SceneManager::instance = manager.get();
    }
    void TearDown() override
    {
        QZ2::SceneManager::instance = nullptr;
        manager = nullptr;
        root = nullptr;
        anim = nullptr;
        QZ2::ResourceManagerWin32::destroyInstance();
        QZ2::DataManager::destroyInstance();
        releaseUpgradeHandler();
        AppServicesFixture::TearDown();
    }

    // One frame of the manager, then of the trees, then the music fades when a
    // sound manager exists.
    void frame(int elapsedMs = 10)
    {
        manager->update(elapsedMs);
        QZ2::GameNode::tickTree(root, elapsedMs);
        QZ2::tickModifiers(anim, elapsedMs);
        QZ2::GameNode::purgeObsolete(root);
        QZ2::purgeModifiers(anim);
        if (QZ2::SoundManager::instance)
            QZ2::SoundManager::instance->update(elapsedMs);
    }
    void frames(int count, int elapsedMs = 10)
    {
        for (int i = 0; i < count; ++i)
            frame(elapsedMs);
    }

    static KavrinPlayer* addPlayer(const std::string& name)
    {
        auto* player = new KavrinPlayer(name);
        QZ2::PlayerManager::instance->addPlayer(player);
        return player;
    }
    static void setConstant(const std::string& key, int value) { QZ2::BasicProperties::instance->setInt(key, value); }

    // Adds a blueprint node under "scenes" or "dialogs" of the data manager.
    static QZ2::PropertyNode* blueprint(QZ2::PropertyNode* table, const std::string& xml)
    {
        QZ2::SmartPtr<QZ2::PropertyNode> node = guitest::parseNode(xml);
        EXPECT_TRUE(node) << xml;
        if (node)
            table->add(node.get());
        return node.get();
    }
    static QZ2::PropertyNode* sceneBlueprint(const std::string& xml)
    {
        return blueprint(QZ2::DataManager::instance->getScenes(), xml);
    }
    static QZ2::PropertyNode* dialogBlueprint(const std::string& xml)
    {
        return blueprint(QZ2::DataManager::instance->getDialogs(), xml);
    }
    // Clicks the button as the mouse would: press and release at its centre.
    static void click(QZ2::Sprite* sprite)
    {
        ASSERT_TRUE(sprite);
        ASSERT_TRUE(sprite->isKindOf(QZ2::types::Button));
        auto* button = static_cast<QZ2::Button*>(sprite);
        const auto centre = button->localToGlobal(button->getWidth() / 2, button->getHeight() / 2);
        auto down = guitest::mouse(centre.x, centre.y, true);
        auto up = guitest::mouse(centre.x, centre.y);
        button->onMouseDown(&down);
        button->onMouseUp(&up);
    }

    kv::test::GlobalsGuard globals;
    MapGlobalsGuard mapGlobals;
    kv::test::RenderServices services{true};
    QZ2::ResourceManagerWin32* resources = nullptr;
    QZ2::SmartPtr<QZ2::GameNode> root{new QZ2::GameNode("root")};
    QZ2::SmartPtr<QZ2::AnimTree> anim{new QZ2::AnimTree()};
    QZ2::SmartPtr<QZ2::SceneManager> manager;
};

} // namespace shelltest
