/*
 * Checks how a sound effect is loaded, measured and played, and how the sound manager starts with
 * and without an output. The fixture cases fill a Sound from files written on the spot, then
 * compare the mixer calls that a play leaves in a recording, or mix frames and ask which channels
 * still run. A recording has to be started before the play and taken after it. The last two tests
 * use no fixture: they choose the output or the SDL driver first, then create and release the
 * shared manager themselves.
 */
#include "framework/sound/Sound.h"

#include <gtest/gtest.h>

#include "framework/files/Scrambler.h"
#include "tests/framework/sound/SoundFixture.h"

namespace QZ2::test {
namespace {

using SoundTest = SoundFixture;

TEST_F(SoundTest, LoadsAFileAndKnowsItsLengthAtTheOutputRate)
{
    SmartPtr<Sound> sound(new Sound());
    // At the file's own 22050 Hz the 11025 frames would last 500 ms, so the 250 below shows which
    // rate counts.
    ASSERT_EQ(Sound::load(toneFile("a.wav", 11025, 22050), sound, FILEMODE_FILE), 0);
    EXPECT_NE(sound->sample, 0u);
    // 11025 frames counted at the 44100 Hz output rate.
    EXPECT_EQ(sound->getLength(), 250);
}

TEST_F(SoundTest, ScrambledFileLoadsThroughMemory)
{
    auto bytes = kv::test::makeOggVorbis(kv::test::sineWave(441, 44100, 8820), 1, 44100);
    scrambleBuffer(static_cast<int32_t>(bytes.size()), bytes.data());
    // The bytes are stored with ".!" added while the load gets the plain name, so the encrypted
    // mode has to find the suffixed file itself.
    kv::test::writeBytes(dir / "hidden.ogg.!", bytes);
    SmartPtr<Sound> sound(new Sound());
    ASSERT_EQ(Sound::load((dir / "hidden.ogg").string(), sound, FILEMODE_ENCRYPTFILE), 0);
    EXPECT_EQ(sound->getLength(), 200);
    // Mode 0 without an archive reads the loose file.
    ASSERT_EQ(Sound::load((dir / "plain.wav", toneFile("plain.wav", 4410)), sound, FILEMODE_DEFAULT), 0);
    // 4410 frames are 100 ms: the second load replaced the 200 ms sample in the same Sound.
    EXPECT_EQ(sound->getLength(), 100);
    EXPECT_EQ(Sound::load((dir / "missing.ogg").string(), sound, FILEMODE_ENCRYPTFILE), -1);
    EXPECT_EQ(sound->getLength(), 100); // a failed load keeps the sample it had
}

TEST_F(SoundTest, UnloadableFilesGiveMinusOne)
{
    SmartPtr<Sound> sound(new Sound());
    EXPECT_EQ(Sound::load((dir / "missing.wav").string(), sound, FILEMODE_FILE), -1);
    // The Ogg page mark is there, but seven bytes are too short for a page header, so decoding
    // fails and not the file lookup.
    kv::test::writeBytes(dir / "junk.ogg", {'O', 'g', 'g', 'S', 1, 2, 3});
    EXPECT_EQ(Sound::load((dir / "junk.ogg").string(), sound, FILEMODE_FILE), -1);
    EXPECT_EQ(sound->sample, 0u);
    EXPECT_EQ(sound->play(1, 0, 1, false), -1);
    EXPECT_EQ(sound->getLength(), 0);
}

TEST_F(SoundTest, NeutralPlayUsesThePlainCall)
{
    SmartPtr<Sound> sound = loadedSound();
    mixer->startRecording();
    const int channel = sound->play(1.0f, 0.0f, 1.0f, false);
    EXPECT_GT(channel, 0);
    EXPECT_EQ(mixer->takeRecording(), (std::vector<std::string>{"sample mode once", "play"}));
}

TEST_F(SoundTest, OtherPlaysStartPausedWithTheirSettings)
{
    struct Case {
        float volume, pan, pitch;
        bool loop;
        std::vector<std::string> calls;
    };
    // Volume is cut to a whole number, 0.5 x 255 = 127.5 giving 127. Pan is 128 + 127 x pan, so
    // hard left is 1 and not 0. The channel stays paused until all three settings are in, so
    // nothing is heard with the wrong ones.
    const Case cases[] = {
        {0.5f, 0.0f, 1.0f, false,
         {"sample mode once", "play paused", "volume 127", "pan 128", "frequency 44100", "paused 0"}},
        {1.0f, -1.0f, 1.0f, true,
         {"sample mode loop", "play paused", "volume 255", "pan 1", "frequency 44100", "paused 0"}},
        {1.0f, 1.0f, 2.0f, false,
         {"sample mode once", "play paused", "volume 255", "pan 255", "frequency 88200", "paused 0"}},
        // A pitch that asks for 50 Hz plays at 100 Hz, one that asks for 1,000,000 Hz at 705600.
        {1.0f, 0.0f, 50.0f / 44100.0f, false,
         {"sample mode once", "play paused", "volume 255", "pan 128", "frequency 100", "paused 0"}},
        {1.0f, 0.0f, 1000000.0f / 44100.0f, false,
         {"sample mode once", "play paused", "volume 255", "pan 128", "frequency 705600", "paused 0"}},
    };
    SmartPtr<Sound> sound = loadedSound();
    for (const Case& c : cases) {
        mixer->startRecording();
        const int channel = sound->play(c.volume, c.pan, c.pitch, c.loop);
        EXPECT_GT(channel, 0);
        EXPECT_EQ(mixer->takeRecording(), c.calls) << c.volume << " " << c.pan << " " << c.pitch;
        mixer->stop(channel);
    }
}

TEST_F(SoundTest, OwnFactorsScaleAndClampEachPlay)
{
    SmartPtr<Sound> sound = loadedSound();
    // The factors multiply the arguments before the clamp: clamping the argument 2 to 1 first
    // would give 0.5 and a volume of 127.
    sound->volume = 0.5f;
    sound->pan = 2.0f;
    mixer->startRecording();
    // 0.5 x 2 is full volume and 2 x 0.5 a pan of 1: hard right.
    sound->play(2.0f, 0.5f, 1.0f, false);
    // 0.5 x 4 is clamped to 1, 2 x 0 is centred: the plain call.
    sound->play(4.0f, 0.0f, 1.0f, false);
    EXPECT_EQ(mixer->takeRecording(),
              (std::vector<std::string>{"sample mode once", "play paused", "volume 255", "pan 255",
                                        "frequency 44100", "paused 0", "sample mode once", "play"}));
}

TEST_F(SoundTest, OneShotEndsAndALoopGoesOn)
{
    SmartPtr<Sound> sound = loadedSound(441);
    const int once = sound->play(1, 0, 1, false);
    const int looped = sound->play(1, 0, 1, true);
    // Two values per frame for stereo. 1000 frames run past the 441 of the sample, so the one-shot
    // ends while the loop has wrapped around.
    std::vector<std::int16_t> out(2 * 1000);
    mixer->mix(out.data(), 1000);
    EXPECT_FALSE(mixer->isPlaying(once));
    EXPECT_TRUE(mixer->isPlaying(looped));
}

TEST(SoundWithoutAudio, EveryCallIsHarmless)
{
    kv::audio::selectOutput(kv::audio::Output::None);
    SoundManager::createInstance();
    ASSERT_NE(SoundManager::instance, nullptr);
    EXPECT_FALSE(SoundManager::soundAvailable);
    EXPECT_EQ(kv::audio::mixer(), nullptr);

    const auto dir = kv::test::makeTempDir("silent");
    kv::test::writeBytes(dir / "a.wav", kv::test::makeWav(kv::test::sineWave(441, 44100, 441), 1, 44100));
    SmartPtr<Sound> sound(new Sound());
    // Loading still reports success without a mixer; it is the play that gives -1.
    EXPECT_EQ(Sound::load((dir / "a.wav").string(), sound, FILEMODE_FILE), 0);
    EXPECT_EQ(sound->play(1, 0, 1, false), -1);
    EXPECT_EQ(sound->getLength(), 0);

    SoundManager* manager = SoundManager::instance;
    SmartPtr<SoundStream> stream(new SoundStream());
    stream->fileName = (dir / "a.wav").string();
    EXPECT_FALSE(manager->playStream(stream, nullptr, SoundManager::STREAM_LOOPED));
    manager->crossFadeMusic(stream, 500, 1.0f, 0);
    manager->playMusic(stream);
    manager->resumeMusic();
    manager->fadeMusicTo(0.0f);
    EXPECT_FALSE(manager->stopMusic());
    manager->stopAllMusic();
    manager->setSoundVolume(0.5f);
    manager->applyVolumes();
    manager->update(16);
    EXPECT_FALSE(SoundManager::stopChannel(33));
    EXPECT_EQ(stream->stream, 0u);
    EXPECT_FALSE(manager->crossFading);
    // The volume is remembered even though there is no output to apply it to.
    EXPECT_EQ(manager->soundVolume, 0.5f);

    manager->release();
    EXPECT_EQ(SoundManager::instance, nullptr);
    // The output choice outlives the manager, so it is set back for the tests that follow.
    kv::audio::selectOutput(kv::audio::Output::Device);
}

TEST(SoundManagerStart, FailingDeviceLeavesSoundUnavailable)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    kv::audio::selectOutput(kv::audio::Output::Device);
    SoundManager::createInstance();
    EXPECT_FALSE(SoundManager::soundAvailable);
    ASSERT_NE(SoundManager::instance, nullptr);
    // The failed start still made an instance, which has to go before the second start can try the
    // device afresh.
    SoundManager::instance->release();
    // SDL's dummy driver opens without any sound hardware.
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    SoundManager::createInstance();
    EXPECT_TRUE(SoundManager::soundAvailable);
    SoundManager::instance->release();
    EXPECT_FALSE(SoundManager::soundAvailable);
}

} // namespace
} // namespace QZ2::test
