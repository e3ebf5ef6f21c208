/*
 * Checks how a sound node counts its requests and turns them into starts, stops and pan changes on
 * a mixer channel. play() adds a user and, depending on the time since the last start, the user
 * limit and the node's keys, starts the sound or just counts; stop() takes users off and ends the
 * channel with the last one; update() moves the time on. The tests read the node's fields, the
 * play calls the mixer recorded and the pan of the channel. Tests that change global state, such
 * as the window or the resource manager, put it back themselves.
 */
#include "framework/scene/SoundNode.h"

#include <gtest/gtest.h>

#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/resources/ResourceManagerWin32.h"
#include "framework/resources/ResourceObject.h"
#include "framework/resources/ResourceSection.h"
#include "tests/framework/sound/SoundFixture.h"

namespace QZ2::test {
namespace {

class SoundNodeTest : public SoundFixture {
protected:
    // A node over a one-second sound, with the keys given as texts.
    SmartPtr<SoundNode> makeNode(std::initializer_list<std::pair<const char*, const char*>> keys = {})
    {
        SmartPtr<PropertyNode> data(new PropertyNode("node", "SoundNode"));
        // The constructor reads the keys, so they must all be in the property node before the
        // SoundNode is made.
        for (const auto& [key, text] : keys)
            data->add(new PropertyValue(key, "", text));
        SmartPtr<SoundNode> node(new SoundNode(data));
        // Setting the sound by hand stands in for the lookup through a resource section; 44100
        // samples give the 1000 ms that the timing tests count on.
        node->sound = loadedSound(44100);
        return node;
    }

    int plays()
    {
        int count = 0;
        // Taking the recording also empties it, so each call of plays() counts the starts since
        // the one before. A test must have called startRecording() first.
        for (const std::string& call : mixer->takeRecording())
            count += call.rfind("play", 0) == 0 ? 1 : 0;
        return count;
    }

    int channelPan(int channel)
    {
        kv::audio::ChannelInfo info;
        // -1 lies outside the channel's pan range of 0 to 255, so a channel that is gone cannot
        // pass for a panned one.
        return mixer->channelInfo(channel, info) ? info.pan : -1;
    }
};

TEST_F(SoundNodeTest, DefaultsAndKeys)
{
    SmartPtr<SoundNode> plain(new SoundNode(nullptr));
    EXPECT_EQ(plain->sound, nullptr);
    EXPECT_EQ(plain->channel, -1);
    EXPECT_EQ(plain->maxUsers, 1);
    EXPECT_EQ(plain->minStartInterval, 200);
    EXPECT_EQ(plain->panMinValue, -1.0f);
    EXPECT_EQ(plain->panMaxValue, 1.0f);
    EXPECT_EQ(plain->volume, 1.0f);
    EXPECT_EQ(plain->pitch, 1.0f);

    // Two texts are special: the empty one reads as false, and 0x10 is taken as hexadecimal,
    // giving 16. The fractions have exact float values, so plain equality works.
    SmartPtr<SoundNode> node = makeNode({{"looped", "yes"}, {"volume", "0.5"}, {"panning", "-0.25"},
                                         {"pitch", "2"}, {"screenpospanning", ""}, {"panminvalue", "0"},
                                         {"panmaxvalue", "0.75"}, {"forcedrestart", "false"},
                                         {"forcedstop", "true"}, {"maxusers", "3"}, {"minstartinterval", "0x10"}});
    EXPECT_TRUE(node->looped);
    EXPECT_EQ(node->volume, 0.5f);
    EXPECT_EQ(node->panning, -0.25f);
    EXPECT_EQ(node->pitch, 2.0f);
    EXPECT_FALSE(node->screenPosPanning);
    EXPECT_EQ(node->panMinValue, 0.0f);
    EXPECT_EQ(node->panMaxValue, 0.75f);
    EXPECT_FALSE(node->forcedRestart);
    EXPECT_TRUE(node->forcedStop);
    EXPECT_EQ(node->maxUsers, 3);
    EXPECT_EQ(node->minStartInterval, 16);
}

// A sound resource in miniature: its payload is a sound made beforehand.
class HeldSound : public ResourceObject {
public:
    explicit HeldSound(Sound* held) : sound(held) {}
    void load() override { setLoaded(); }
    BaseObject* getData() override { return sound.get(); }
    SmartPtr<Sound> sound;
};

TEST_F(SoundNodeTest, SoundComesFromItsResourceSection)
{
    // The manager must exist before the section is registered, since registerSection is reached
    // through the global instance.
    ASSERT_NE(ResourceManagerWin32::createInstance(), nullptr);
    SmartPtr<Sound> boom = loadedSound();
    auto* section = new ResourceSection("fx", false);
    section->addResource("boom", new HeldSound(boom));
    ResourceManager::instance->registerSection(section);

    SmartPtr<PropertyNode> data(new PropertyNode("node", "SoundNode"));
    data->add(new PropertyValue("sound", "", "boom"));
    data->add(new PropertyValue("section", "", "fx"));
    SmartPtr<SoundNode> found(new SoundNode(data));
    // The same object is expected, not a copy: the node shares the sound held by the resource.
    EXPECT_EQ(found->sound.get(), boom.get());
    EXPECT_GT(found->play(1, 0, 1), 0);

    // A second value under the same key counts in place of the first, so one property node serves
    // all three lookups.
    data->add(new PropertyValue("sound", "", "missing"));
    SmartPtr<SoundNode> missing(new SoundNode(data));
    EXPECT_EQ(missing->sound, nullptr);
    data->remove("section"); // a name without its section is not looked up
    data->add(new PropertyValue("sound", "", "boom"));
    SmartPtr<SoundNode> sectionless(new SoundNode(data));
    EXPECT_EQ(sectionless->sound, nullptr);
    ResourceManagerWin32::destroyInstance();
}

TEST_F(SoundNodeTest, RequestWithinTheIntervalCountsButDoesNotRestart)
{
    SmartPtr<SoundNode> node = makeNode();
    mixer->startRecording();
    const int first = node->play(1, 0, 1);
    ASSERT_GT(first, 0);
    EXPECT_EQ(node->remainingMs, 1000);
    // 100 ms is inside the default interval of 200, so the next request returns the running
    // channel and just raises `users` to 2.
    node->update(100);
    EXPECT_EQ(node->play(1, 0, 1), first);
    EXPECT_EQ(node->users, 2);
    EXPECT_EQ(plays(), 1);

    // The length runs out: the node's own stop takes one user off and leaves the
    // channel, as the second request still counts.
    node->update(900);
    EXPECT_EQ(node->users, 1);
    EXPECT_EQ(node->channel, first);
    EXPECT_TRUE(mixer->isPlaying(first));

    // Long enough after the start, a request restarts the sound.
    const int second = node->play(1, 0, 1);
    EXPECT_NE(second, first);
    EXPECT_EQ(node->users, 2);
    EXPECT_EQ(plays(), 1);
    // The restart brought the users from 1 to 2, so the first stop leaves one and returns false;
    // the second reaches zero and ends the channel.
    EXPECT_FALSE(node->stop());
    EXPECT_TRUE(node->stop());
    EXPECT_FALSE(mixer->isPlaying(second));
    EXPECT_EQ(node->channel, -1);
    EXPECT_FALSE(node->stop()); // no user left
    EXPECT_EQ(node->users, 0);
}

TEST_F(SoundNodeTest, ForcedRestartStartsEveryRequestAndForcedStopEndsAll)
{
    SmartPtr<SoundNode> node = makeNode({{"forcedrestart", "true"}, {"forcedstop", "true"}});
    mixer->startRecording();
    // No time passes between the three requests, so without the forced restart the interval would
    // hold back the second and third.
    for (int i = 0; i < 3; ++i)
        node->play(1, 0, 1);
    EXPECT_EQ(plays(), 3);
    EXPECT_EQ(node->users, 3);
    const int channel = node->channel;
    // With the forced stop one call takes the users from 3 to 0 instead of 2.
    EXPECT_TRUE(node->stop());
    EXPECT_EQ(node->users, 0);
    EXPECT_FALSE(mixer->isPlaying(channel));
}

TEST_F(SoundNodeTest, LoopedNodeAtItsLimitOnlyCountsRequests)
{
    SmartPtr<SoundNode> node = makeNode({{"looped", "true"}, {"maxusers", "2"}});
    mixer->startRecording();
    const int channel = node->play(1, 0, 1);
    // Twice the sound's length passes, but a looped node does not take a user off by itself: the
    // count still reaches 3 below.
    node->update(2000);
    node->play(1, 0, 1);
    EXPECT_EQ(node->play(1, 0, 1), node->channel);
    EXPECT_EQ(node->users, 3);
    EXPECT_EQ(plays(), 2);
    EXPECT_FALSE(node->stop());
    EXPECT_FALSE(node->stop());
    EXPECT_TRUE(node->stop());
    // stop() ends the node's current channel, the one from the second start. The first channel was
    // let go at that start and plays on.
    EXPECT_TRUE(mixer->isPlaying(channel)); // the first start was not the last one
}

TEST_F(SoundNodeTest, PanIsClampedToItsBoundsAndTheChannelRange)
{
    struct Case {
        float min, max, factor, value;
        float panning;
        int channelPan;
    };
    // The value is first held within the bounds, then multiplied by the sound's own pan for the
    // channel alone. The expected pans fit 128 plus 127 times the product, cut towards zero and
    // held to 0..255: for 0.5 x 0.5 that is 128 + 31 = 159, while `panning` stays 0.5.
    for (const Case c : {Case{-1, 1, 1, -0.5f, -0.5f, 65}, Case{0, 1, 1, 0.5f, 0.5f, 191},
                         Case{0, 1, 0.5f, 0.5f, 0.5f, 159}, Case{0, 1, 1, -0.5f, 0.0f, 128},
                         Case{-1, 0.25f, 1, 0.8f, 0.25f, 159}, Case{-1, 1, 2, 1.0f, 1.0f, 255},
                         Case{-1, 1, 3, -1.0f, -1.0f, 0}}) {
        SmartPtr<SoundNode> node = makeNode();
        node->panMinValue = c.min;
        node->panMaxValue = c.max;
        node->sound->pan = c.factor;
        node->play(1, 0, 1);
        node->setPan(c.value);
        EXPECT_EQ(node->panning, c.panning) << c.value;
        EXPECT_EQ(channelPan(node->channel), c.channelPan) << c.value << " x " << c.factor;
    }
}

// The sound comes from where its node is on the screen: the left edge hard left,
// the middle centred, the right edge hard right; the bounds limit how far it goes.
TEST_F(SoundNodeTest, ScreenPositionPanningFollowsTheParent)
{
    SmartPtr<TestWindow> window(new TestWindow(800, 600));
    GameWindow::instance = window;
    const struct {
        float parentX;
        const char* minValue;
        const char* maxValue;
        float panning;
        int channelPan;
    } cases[] = {
        {0.0f, "-1", "1", -1.0f, 1},      {200.0f, "-1", "1", -0.5f, 65}, {400.0f, "-1", "1", 0.0f, 128},
        {800.0f, "-1", "1", 1.0f, 255},   {-100.0f, "-1", "1", -1.0f, 1}, {400.0f, "0", "1", 0.0f, 128},
        {800.0f, "-0.5", "0.5", 0.5f, 191}, {0.0f, "0", "1", 0.0f, 128},
    };
    // In a window 800 wide the pan is parentX / 400 - 1, held to the bounds: 200 gives -0.5, and
    // -100 gives -1.25, which becomes -1.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.parentX) + " in " + c.minValue + ".." + c.maxValue);
        SmartPtr<GameNode> parent(new GameNode("parent"));
        parent->x = c.parentX;
        SmartPtr<SoundNode> node =
            makeNode({{"screenpospanning", "true"}, {"panminvalue", c.minValue}, {"panmaxvalue", c.maxValue}});
        ASSERT_TRUE(GameNode::addChild(node, parent));
        // The channel must exist before update(), which works out the pan from the parent's
        // position and passes it on.
        node->play(1, 0, 1);
        node->update(16);
        EXPECT_EQ(node->panning, c.panning);
        EXPECT_EQ(channelPan(node->channel), c.channelPan);
        GameNode::removeFromParent(node);
        node->release(); // the reference removeFromParent handed over
    }
    // `window` is released when the test returns, so the global pointer must not outlive it.
    GameWindow::instance = nullptr;
}

TEST_F(SoundNodeTest, WithoutSoundOrAudioNothingPlays)
{
    SmartPtr<SoundNode> silent(new SoundNode(nullptr));
    EXPECT_EQ(silent->play(1, 0, 1), -1);
    EXPECT_EQ(silent->users, 0);

    SmartPtr<SoundNode> node = makeNode();
    const int channel = node->play(1, 0, 1);
    SoundManager::soundAvailable = false;
    // With audio off neither call touches the count: the user from the first play() is still
    // there, and the channel keeps running.
    EXPECT_EQ(node->play(1, 0, 1), -1);
    EXPECT_FALSE(node->stop());
    EXPECT_EQ(node->users, 1);
    SoundManager::soundAvailable = true;
    EXPECT_TRUE(mixer->isPlaying(channel));
}

TEST_F(SoundNodeTest, DestroyingTheNodeStopsItsChannel)
{
    SmartPtr<SoundNode> node = makeNode({{"looped", "true"}});
    const int channel = node->play(1, 0, 1);
    ASSERT_TRUE(mixer->isPlaying(channel));
    // This drops the last reference. The sound is looped, so the channel would not fall silent by
    // running out.
    node.reset();
    EXPECT_FALSE(mixer->isPlaying(channel));
}

} // namespace
} // namespace QZ2::test
