// Sounds of a scene that is left: its sound nodes fall silent with it.
#include <gtest/gtest.h>

#include "framework/scene/SoundNode.h"
#include "framework/scenes/Scene.h"
#include "framework/scenes/SceneManager.h"
#include "tests/framework/sound/SoundFixture.h"

namespace {

using namespace QZ2;

class SceneSoundTest : public test::SoundFixture {
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        manager = new SceneManager(root, anim);
        SceneManager::instance = manager.get();
    }
    void TearDown() override
    {
        SceneManager::instance = nullptr;
        manager = nullptr;
        root = nullptr;
        anim = nullptr;
        SoundFixture::TearDown();
    }
    void frame(int elapsedMs = 16)
    {
        manager->update(elapsedMs);
        GameNode::tickTree(root, elapsedMs);
        tickModifiers(anim, elapsedMs);
        GameNode::purgeObsolete(root);
        purgeModifiers(anim);
    }
    // A sound node under a panel of the scene, looped or not, over a one-second sound.
    SoundNode* soundIn(Scene* scene, bool looped)
    {
        auto* holder = new GameNode("holder");
        GameNode::addChild(holder, scene);
        auto* node = new SoundNode(nullptr);
        node->sound = loadedSound(44100);
        node->looped = looped;
        GameNode::addChild(node, holder);
        return node;
    }

    SmartPtr<GameNode> root{new GameNode("root")};
    SmartPtr<AnimTree> anim{new AnimTree()};
    SmartPtr<SceneManager> manager;
};

// The player leaves a scene whose loop and whose effect are playing: the loop is
// not heard in the next scene (the effect may run out), and back in the scene both
// play again at once, the effect not taken for one still starting.
TEST_F(SceneSoundTest, ASceneLeftFallsSilent)
{
    auto* a = new Scene(nullptr);
    auto* b = new Scene(nullptr);
    manager->addScene("A", a);
    manager->addScene("B", b);
    manager->activateScene("A");
    frame();
    SoundNode* loop = soundIn(a, true);
    SoundNode* effect = soundIn(a, false);
    const int loopChannel = loop->play(1, 0, 1);
    const int effectChannel = effect->play(1, 0, 1);
    frame();
    ASSERT_TRUE(mixer->isPlaying(loopChannel));
    ASSERT_TRUE(mixer->isPlaying(effectChannel));

    manager->activateScene("B");
    frame();
    EXPECT_FALSE(mixer->isPlaying(loopChannel)) << "the loop of the scene left";
    EXPECT_EQ(loop->users, 0);
    EXPECT_EQ(effect->users, 0);

    manager->activateScene("A");
    frame();
    const int again = loop->play(1, 0, 1);
    EXPECT_TRUE(mixer->isPlaying(again)) << "the loop plays again when the scene is back";
    const int effectAgain = effect->play(1, 0, 1);
    EXPECT_TRUE(mixer->isPlaying(effectAgain));
    EXPECT_NE(effectAgain, effectChannel) << "the effect starts anew";
}

} // namespace

namespace {

bool channelPaused(kv::audio::Mixer& mixer, int channel)
{
    kv::audio::ChannelInfo info;
    return mixer.channelInfo(channel, info) && info.paused;
}

// The game pauses the scene (its menu is up): the scene's loop holds with it and
// goes on where it stood when the game resumes.
TEST_F(SceneSoundTest, APausedScenesLoopHoldsAndGoesOnWithIt)
{
    auto* a = new Scene(nullptr);
    manager->addScene("A", a);
    manager->activateScene("A");
    frame();
    SoundNode* loop = soundIn(a, true);
    const int channel = loop->play(1, 0, 1);
    frame();
    ASSERT_TRUE(mixer->isPlaying(channel));
    ASSERT_FALSE(channelPaused(*mixer, channel));

    a->container->paused = true; // as the game pauses its day
    frame();
    EXPECT_TRUE(mixer->isPlaying(channel)) << "held, not stopped";
    EXPECT_TRUE(channelPaused(*mixer, channel));

    a->container->paused = false;
    frame();
    EXPECT_TRUE(mixer->isPlaying(channel));
    EXPECT_FALSE(channelPaused(*mixer, channel));
}

} // namespace
