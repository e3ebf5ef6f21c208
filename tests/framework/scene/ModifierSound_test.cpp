#include <gtest/gtest.h>

#include "framework/core/PropertyNode.h"
#include "framework/scene/ModifierSound.h"
#include "framework/scene/SoundNode.h"
#include "tests/framework/sound/SoundFixture.h"

namespace {

using namespace QZ2;

double mixedEnergy(kv::audio::Mixer* mixer, int frames = 2000)
{
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
    mixer->mix(out.data(), frames);
    double sum = 0;
    for (std::int16_t s : out)
        sum += double(s) * s;
    return sum;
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
    SmartPtr<ModifierSound> cue(new ModifierSound("missing", "nowhere", false));
    EXPECT_EQ(cue->sound.get(), nullptr);
    cue->setClient(node);
    EXPECT_EQ(mixedEnergy(mixer), 0.0);
    int updates = 0;
    while (!cue->isFinished() && updates < 20) {
        cue->update(16);
        ++updates;
    }
    EXPECT_EQ(updates, 7); // 7 x 16 ms covers the 100 ms sound
    EXPECT_TRUE(cue->started);
    EXPECT_GT(mixedEnergy(mixer), 0.0); // heard on the null output
}

TEST_F(ModifierSoundTest, DontWaitFinishesAtOnceAndAnEarlyFinishStillPlays)
{
    SmartPtr<SoundNode> node = soundNode();
    SmartPtr<ModifierSound> quick(new ModifierSound("missing", "nowhere", true));
    quick->setClient(node);
    quick->update(16);
    EXPECT_TRUE(quick->isFinished());
    EXPECT_GT(mixedEnergy(mixer), 0.0);

    SmartPtr<SoundNode> other = soundNode();
    SmartPtr<ModifierSound> early(new ModifierSound("missing", "nowhere", false));
    early->setClient(other);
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
    EXPECT_EQ(mixedEnergy(mixer), 0.0);
    std::string text;
    cue->describe(text);
    EXPECT_TRUE(text.ends_with("Sound: <NULL>")) << text;
}

} // namespace
