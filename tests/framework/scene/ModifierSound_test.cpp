/*
 * Checks the modifier that plays a sound as a step of a sequence. A sound node serves as client,
 * and the mixer's output is sampled to tell whether anything is really heard. The modifier starts
 * the sound and then either waits for its length or finishes at once; without a sound it finishes
 * without starting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "framework/core/PropertyNode.h"
#include "framework/scene/ModifierSound.h"
#include "framework/scene/SoundNode.h"
#include "tests/framework/sound/SoundFixture.h"

namespace {

using namespace QZ2;

// The loudest sample of the next 2000 frames of the null output.
int peak(kv::audio::Mixer* mixer)
{
    // Two samples per frame, one for each stereo channel.
    std::vector<std::int16_t> out(4000);
    mixer->mix(out.data(), 2000);
    int loudest = 0;
    // Widening to int first lets the lowest sample, -32768, have a positive value.
    for (std::int16_t sample : out)
        loudest = std::max(loudest, std::abs(int(sample)));
    return loudest;
}

class ModifierSoundTest : public QZ2::test::SoundFixture {
protected:
    SmartPtr<SoundNode> soundNode()
    {
        SmartPtr<PropertyNode> empty(new PropertyNode("", "SoundNode"));
        SmartPtr<SoundNode> node(new SoundNode(empty.get()));
        node->sound = loadedSound(4410); // 100 ms
        return node;
    }
};

TEST_F(ModifierSoundTest, PlaysItsClientsSoundAndWaitsForItsLength)
{
    SmartPtr<SoundNode> node = soundNode();
    // The names match no sound, so the one heard must come from the client.
    SmartPtr<ModifierSound> cue(new ModifierSound("missing", "nowhere", false));
    EXPECT_EQ(cue->sound.get(), nullptr);
    cue->setClient(node);
    // Setting the client alone must not start the sound.
    EXPECT_EQ(peak(mixer), 0);
    int updates = 0;
    // Six updates make 96 ms, just short of 100. The cap of 20 keeps a cue that never finishes
    // from hanging the test.
    while (!cue->isFinished() && updates < 20) {
        cue->update(16);
        ++updates;
    }
    EXPECT_EQ(updates, 7); // 7 x 16 ms covers the 100 ms sound
    EXPECT_TRUE(cue->started);
    EXPECT_GT(peak(mixer), 0); // heard on the null output
}

TEST_F(ModifierSoundTest, DontWaitFinishesAtOnceAndAnEarlyFinishStillPlays)
{
    SmartPtr<SoundNode> node = soundNode();
    SmartPtr<ModifierSound> quick(new ModifierSound("missing", "nowhere", true));
    quick->setClient(node);
    quick->update(16);
    EXPECT_TRUE(quick->isFinished());
    EXPECT_GT(peak(mixer), 0);

    SmartPtr<SoundNode> other = soundNode();
    SmartPtr<ModifierSound> early(new ModifierSound("missing", "nowhere", false));
    early->setClient(other);
    // No update came before, so finish() itself has to start the sound.
    early->finish();
    EXPECT_TRUE(early->started);
    EXPECT_TRUE(mixer->isPlaying(other->channel));
}

TEST_F(ModifierSoundTest, NothingToPlayFinishesAtOnce)
{
    SmartPtr<GameNode> plain(new GameNode);
    SmartPtr<ModifierSound> cue(new ModifierSound("missing", "nowhere", false));
    cue->setClient(plain);
    cue->update(16);
    EXPECT_TRUE(cue->isFinished());
    EXPECT_FALSE(cue->started);
    EXPECT_EQ(peak(mixer), 0);
    std::string text;
    cue->describe(text);
    EXPECT_TRUE(text.ends_with("Sound: <NULL>")) << text;
}

} // namespace
