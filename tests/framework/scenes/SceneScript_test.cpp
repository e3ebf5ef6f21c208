// The scene manager's script globals and script animations in the active scene.
#include <gtest/gtest.h>

#include "framework/scene/Sprite.h"
#include "tests/framework/scene/ScriptTestSupport.h"
#include "tests/framework/scenes/ScenesTestSupport.h"

namespace {

using namespace QZ2;
using scenestest::Log;
using scenestest::LogScene;

// Drives the scene manager by hand and checks what Lua scripts see of it. Each test registers
// logging scenes, exposes nodes as Lua globals and steps time with frame(). A scene change asked
// for through activateScene() is checked only after the next frame. The host and the log are
// declared before the trees, so they are destroyed after the nodes that may still use them.
class SceneScript : public ::testing::Test {
protected:
    SceneScript()
    {
        resetScriptAnimation();
        manager = new SceneManager(root, anim);
        SceneManager::instance = manager.get();
        AnimTree::instance = anim.get();
    }
    ~SceneScript() override
    {
        // Runs while both instance pointers are still set; they are cleared before the objects
        // they point to are released.
        resetScriptAnimation();
        AnimTree::instance = nullptr;
        SceneManager::instance = nullptr;
        manager = nullptr;
    }

    LogScene* addScene(const std::string& name)
    {
        auto* scene = new LogScene(name, &log);
        manager->addScene(name, scene);
        return scene;
    }
    void frame(int elapsedMs = 100)
    {
        // The manager goes first, so a requested scene is already current when the trees tick in
        // the same frame.
        manager->update(elapsedMs);
        GameNode::tickTree(root, elapsedMs);
        tickModifiers(anim, elapsedMs);
        GameNode::purgeObsolete(root);
        purgeModifiers(anim);
    }
    void expose(const char* name, const GameNode* node) const
    {
        GameNode::pushScriptObject(host.state(), node);
        // Pops the object pushed above, leaving the Lua stack balanced.
        lua_setfield(host.state(), LUA_GLOBALSINDEX, name);
    }

    kv::test::ScriptHost host{scenetest::dataScripts()};
    Log log;
    SmartPtr<GameNode> root{new GameNode("root")};
    SmartPtr<AnimTree> anim{new AnimTree()};
    SmartPtr<SceneManager> manager;
};

} // namespace

TEST_F(SceneScript, ScenesAndSceneGlobalsFollowTheManager)
{
    LogScene* a = addScene("A");
    LogScene* b = addScene("B");
    expose("a", a);
    expose("b", b);
    EXPECT_EQ(host.eval("scenes:child('A', false) == a"), "true");
    // Adding scenes does not make one current.
    EXPECT_EQ(host.eval("scene"), "nil");
    manager->activateScene("A");
    frame();
    EXPECT_EQ(host.eval("scene == a"), "true");
    manager->activateScene("B");
    frame();
    EXPECT_EQ(host.eval("scene == b"), "true");
}

TEST_F(SceneScript, ScriptAnimationsRunInTheActiveSceneAndPauseWithIt)
{
    LogScene* a = addScene("A");
    addScene("B");
    manager->activateScene("A");
    frame();
    auto* sprite = new Sprite(0, 0, 10, 10);
    GameNode::addChild(sprite, a);
    expose("s", sprite);
    ASSERT_EQ(host.run("s:addSequentialAnimation(1, {x = 100, duration = 400})"), "");
    ASSERT_NE(a->getContainer()->firstChild, nullptr);
    EXPECT_EQ(a->getContainer()->firstChild->name, "Lua animations");
    frame();
    // One 100 ms frame of 400 covers a quarter of the way to 100.
    EXPECT_EQ(sprite->getX(), 25.0f);

    manager->activateScene("B");
    frame();
    frame();
    EXPECT_EQ(sprite->getX(), 25.0f);
    manager->activateScene("A");
    frame();
    // The frame that brings A back also advances the animation, from 25 to 50; B's two frames
    // added nothing.
    EXPECT_EQ(sprite->getX(), 50.0f);
}
