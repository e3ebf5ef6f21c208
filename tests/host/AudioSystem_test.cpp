/*
 * Drives the audio system from start through service and reopening to shutdown, against a null
 * output, no output at all and the SDL drivers named through SDL_AUDIODRIVER. The chosen output,
 * the mixer and that variable are shared by the whole process, so a test picks its output before
 * init and the fixture shuts the system down afterwards. Playback tests write a WAV file to a
 * temporary directory, open it as a stream and read its channel or position back from the mixer.
 */
#include "host/audio/AudioSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/SoundFixtures.h"
#include "tests/support/TestEnvironment.h"

namespace kv::audio {
namespace {

class AudioSystemTest : public ::testing::Test {
protected:
    // Also runs after a failed ASSERT, so a test that stops early leaves no running mixer to the
    // next. Tests that shut down themselves get a second shutdown here, which has to be harmless.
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
    // Copied before setenv, which may invalidate the pointer getenv returned; afterwards that
    // pointer only tells whether the variable was set.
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
    // A tenth of a second of sound, looped, so the stream cannot run out while the device reopens.
    test::writeBytes(dir / "music.wav", test::makeWav(test::sineWave(441, 44100, 4410, 2), 2, 44100));
    const StreamId stream = mixer()->openStream((dir / "music.wav").string(), LoopMode::Loop);
    const int channel = mixer()->playStream(stream);
    ASSERT_GT(channel, 0);
    ASSERT_TRUE(reopenDevice());
    EXPECT_TRUE(service());
    // The same channel still playing the same stream shows that mixer state outlives the device.
    EXPECT_TRUE(mixer()->isPlaying(channel));
    EXPECT_EQ(mixer()->streamChannel(stream), channel);
}

TEST_F(AudioSystemTest, OnlyTheDeviceNoOneHearsTakesLargerBuffers)
{
    const struct {
        const char* driver;
        int frames;
    } cases[] = {{"dummy", kSilentDeviceBufferFrames}, {"pulseaudio", kDeviceBufferFrames},
                 {"pipewire", kDeviceBufferFrames},   {"alsa", kDeviceBufferFrames},
                 {"disk", kDeviceBufferFrames},       {nullptr, kDeviceBufferFrames}};
    for (const auto& c : cases)
        EXPECT_EQ(deviceBufferFrames(c.driver), c.frames) << (c.driver ? c.driver : "no driver");
}

TEST_F(AudioSystemTest, MusicGoesOnThroughTheDummyDevicesLargerBuffer)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_GE(driverCount(), 1);
    ASSERT_TRUE(init(kOutputRate, kChannelCount));
    EXPECT_EQ(openBufferFrames(), kSilentDeviceBufferFrames);
    const auto dir = test::makeTempDir("audio");
    // Five seconds played once, well beyond the roughly two seconds (200 sleeps of 10 ms) the loop
    // below waits, so the end of the music does not disturb the position.
    test::writeBytes(dir / "music.wav", test::makeWav(test::sineWave(441, 44100, 5 * 44100, 2), 2, 44100));
    const StreamId stream = mixer()->openStream((dir / "music.wav").string(), LoopMode::Once);
    ASSERT_GT(mixer()->playStream(stream), 0);
    // The device pulls whole buffers on its own thread: the music moves on by them.
    uint32_t position = 0;
    for (int waited = 0; waited < 200 && position < uint32_t(kSilentDeviceBufferFrames); ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        position = mixer()->streamPosition(stream);
    }
    EXPECT_GE(position, uint32_t(kSilentDeviceBufferFrames));
    EXPECT_EQ(position % uint32_t(kSilentDeviceBufferFrames), 0u);
    shutdown();
    EXPECT_EQ(openBufferFrames(), 0);
}

TEST_F(AudioSystemTest, CountingDriversAndStartingShareOneConnection)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const int before = subsystemStarts();
    ASSERT_GE(driverCount(), 1);
    ASSERT_TRUE(init(kOutputRate, kChannelCount));
    ASSERT_TRUE(init(kOutputRate, kChannelCount)); // started again: the device reopens, not the server
    // The count rises once for driverCount and both init calls together; after the shutdown the
    // next driverCount has to connect anew, giving before + 2.
    EXPECT_EQ(subsystemStarts(), before + 1);
    shutdown();
    ASSERT_GE(driverCount(), 1);
    EXPECT_EQ(subsystemStarts(), before + 2);
}

} // namespace
} // namespace kv::audio
