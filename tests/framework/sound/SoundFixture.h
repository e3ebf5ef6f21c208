#pragma once
// A sound manager started on the mixer's null output, with helpers that write
// small tone files and make sounds and music streams from them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/core/SmartPtr.h"
#include "framework/platform/GameWindow.h"
#include "framework/sound/Sound.h"
#include "framework/sound/SoundManager.h"
#include "framework/sound/SoundStream.h"
#include "host/audio/AudioSystem.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TestEnvironment.h"

namespace QZ2::test {

// A game window without a host window: its bus and its size are all the sound
// code uses.
class TestWindow : public GameWindow {
public:
    explicit TestWindow(int w = 800, int h = 600)
    {
        width = w;
        height = h;
    }
    void destroyWindow() override {}
    void show() override {}
    void hide() override {}
    void setFullScreen(bool) override {}
    WindowRect getClientRect() override { return {0, 0, width, height}; }
    void setAcceptFiles(bool) override {}
    void updateCursor() override {}
    bool recreate() override { return true; }
    bool create() override { return true; }
    void fill(unsigned) override {}
    void moveToRect() override {}
    WindowRect getWindowRect() override { return {0, 0, width, height}; }
};

class SoundFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        kv::audio::selectOutput(kv::audio::Output::Null);
        SoundManager::createInstance();
        ASSERT_TRUE(SoundManager::soundAvailable);
        manager = SoundManager::instance;
        mixer = kv::audio::mixer();
        dir = kv::test::makeTempDir("sound");
    }

    void TearDown() override
    {
        if (SoundManager::instance)
            SoundManager::instance->release();
        kv::audio::selectOutput(kv::audio::Output::Device);
    }

    // A tone file of `frames` frames at `rate` Hz (mono WAV), named `name`.
    std::string toneFile(const std::string& name, int frames, int rate = 44100, int channels = 1)
    {
        const auto path = dir / name;
        kv::test::writeBytes(path, kv::test::makeWav(kv::test::sineWave(441, rate, frames, channels), channels, rate));
        return path.string();
    }

    SmartPtr<Sound> loadedSound(int frames = 4410, int rate = 44100)
    {
        SmartPtr<Sound> sound(new Sound());
        EXPECT_EQ(Sound::load(toneFile("effect.wav", frames, rate), sound, 1), 0);
        return sound;
    }

    // A music stream over a stereo tone file (not opened yet).
    SmartPtr<SoundStream> music(const std::string& name, int frames = 44100)
    {
        SmartPtr<SoundStream> stream(new SoundStream());
        stream->fileName = toneFile(name, frames, 44100, 2);
        return stream;
    }

    // The absolute volume of the stream's channel, or -1 when it has none.
    int channelVolume(const SoundStream* stream) const
    {
        kv::audio::ChannelInfo info;
        return mixer->channelInfo(stream->channel, info) ? info.volume : -1;
    }

    SoundManager* manager = nullptr;
    kv::audio::Mixer* mixer = nullptr;
    std::filesystem::path dir;
};

} // namespace QZ2::test
