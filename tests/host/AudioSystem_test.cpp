#include "host/audio/AudioSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/SoundFixtures.h"
#include "tests/support/TestEnvironment.h"

namespace kv::audio {
namespace {

class AudioSystemTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        shutdown();
        selectOutput(Output::Device);
    }
};

TEST_F(AudioSystemTest, NullOutputGivesAMixerToPullByHand)
{
    selectOutput(Output::Null);
    EXPECT_EQ(driverCount(), 1);
    ASSERT_TRUE(init(kOutputRate, kChannelCount));
    ASSERT_NE(mixer(), nullptr);
    EXPECT_EQ(mixer()->channelCount(), 32);
    EXPECT_TRUE(service());
    shutdown();
    EXPECT_EQ(mixer(), nullptr);
}

TEST_F(AudioSystemTest, NoDriverRefusesToStart)
{
    selectOutput(Output::None);
    EXPECT_EQ(driverCount(), 0);
    EXPECT_FALSE(init(kOutputRate, kChannelCount));
    EXPECT_EQ(mixer(), nullptr);
}

TEST_F(AudioSystemTest, UnknownDeviceDriverFailsCleanly)
{
    const char* before = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = before ? before : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_EQ(driverCount(), 0);
    EXPECT_FALSE(init(kOutputRate, kChannelCount));
    EXPECT_EQ(mixer(), nullptr);
    if (before)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

TEST_F(AudioSystemTest, ReopenedDeviceKeepsTheMusicPlaying)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1); // a device that plays into nothing
    ASSERT_GE(driverCount(), 1);
    ASSERT_TRUE(init(kOutputRate, kChannelCount));
    const auto dir = test::makeTempDir("audio");
    test::writeBytes(dir / "music.wav", test::makeWav(test::sineWave(441, 44100, 4410, 2), 2, 44100));
    const StreamId stream = mixer()->openStream((dir / "music.wav").string(), LoopMode::Loop);
    const int channel = mixer()->playStream(stream);
    ASSERT_GT(channel, 0);
    ASSERT_TRUE(reopenDevice());
    EXPECT_TRUE(service());
    EXPECT_TRUE(mixer()->isPlaying(channel));
    EXPECT_EQ(mixer()->streamChannel(stream), channel);
}

TEST_F(AudioSystemTest, CountingDriversAndStartingShareOneConnection)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const int before = subsystemStarts();
    ASSERT_GE(driverCount(), 1);
    ASSERT_TRUE(init(kOutputRate, kChannelCount));
    ASSERT_TRUE(init(kOutputRate, kChannelCount)); // started again: the device reopens, not the server
    EXPECT_EQ(subsystemStarts(), before + 1);
    shutdown();
    ASSERT_GE(driverCount(), 1);
    EXPECT_EQ(subsystemStarts(), before + 2);
}

} // namespace
} // namespace kv::audio
