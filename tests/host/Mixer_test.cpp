/*
 * Plays generated tones through the mixer without a sound device and judges the 16-bit stereo it
 * gives back. A test loads a sample or opens a stream, starts it to get a channel handle, then
 * pulls blocks of frames and measures their energy, zero crossings or hash. Playback moves on by
 * the frames pulled, so the frame counts decide where a sound stands and when it ends. Zero is the
 * id of a failed load, and kNoChannel the answer of a failed start.
 */
#include "host/audio/Mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "tests/support/SoundFixtures.h"
#include "tests/support/TestEnvironment.h"

namespace kv::audio {
namespace {

// Tones are made at this rate and compared with a default mixer's output frame by frame, which
// works only while both run at the same rate.
constexpr int kRate = 44100;

std::vector<std::int16_t> pull(Mixer& mixer, int frames)
{
    // Each frame is a left and a right value, so 4410 frames fill 8820 values.
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
    mixer.mix(out.data(), frames);
    return out;
}

// Sums the squares of one side, 0 for left and 1 for right. Energy follows the square of the
// amplitude: half the volume gives a quarter of it.
double energy(const std::vector<std::int16_t>& stereo, int side)
{
    double sum = 0;
    for (std::size_t i = static_cast<std::size_t>(side); i < stereo.size(); i += 2)
        sum += double(stereo[i]) * stereo[i];
    return sum;
}

// Counts sign changes on the left side only. Zero counts as positive, so a wave passing exactly
// through zero is counted once, not twice.
int zeroCrossings(const std::vector<std::int16_t>& stereo)
{
    int crossings = 0;
    for (std::size_t i = 2; i < stereo.size(); i += 2)
        if ((stereo[i - 2] < 0) != (stereo[i] < 0))
            ++crossings;
    return crossings;
}

SampleId loadTone(Mixer& mixer, double hz, int frames, LoopMode mode, float amplitude = 0.5f)
{
    const auto wav = test::makeWav(test::sineWave(hz, kRate, frames, 1, amplitude), 1, kRate);
    return mixer.loadSample(wav, mode);
}

TEST(Mixer, LoadsWavAndOggFromFileAndMemory)
{
    const auto dir = test::makeTempDir("mixer");
    const auto tone = test::sineWave(440, 22050, 5000, 2);
    test::writeBytes(dir / "tone.wav", test::makeWav(tone, 2, 22050));
    test::writeBytes(dir / "tone.ogg", test::makeOggVorbis(tone, 2, 22050));
    const auto oggBytes = test::makeOggVorbis(tone, 2, 22050);

    Mixer mixer;
    const SampleId fromWavFile = mixer.loadSample((dir / "tone.wav").string(), LoopMode::Once);
    const SampleId fromOggFile = mixer.loadSample((dir / "tone.ogg").string(), LoopMode::Once);
    const SampleId fromOggMemory = mixer.loadSample(oggBytes, LoopMode::Loop);
    for (SampleId id : {fromWavFile, fromOggFile, fromOggMemory}) {
        ASSERT_NE(id, 0u);
        // Lengths are in frames, not values: the stereo tone holds 10000 values but reports 5000.
        EXPECT_EQ(mixer.sampleLength(id), 5000u);
        EXPECT_EQ(mixer.sampleFrequency(id), 22050);
    }
    EXPECT_NE(fromWavFile, fromOggFile);
}

TEST(Mixer, RefusesWhatIsNotASoundFile)
{
    const auto dir = test::makeTempDir("mixer");
    // Both buffers begin with a real signature, so recognising the first four bytes is not enough
    // to accept a file.
    const std::vector<std::uint8_t> junk{'R', 'I', 'F', 'F', 1, 2, 3};
    const std::vector<std::uint8_t> truncatedOgg{'O', 'g', 'g', 'S', 0, 0};
    Mixer mixer;
    EXPECT_EQ(mixer.loadSample(junk, LoopMode::Once), 0u);
    EXPECT_EQ(mixer.loadSample(truncatedOgg, LoopMode::Once), 0u);
    EXPECT_EQ(mixer.loadSample((dir / "missing.ogg").string(), LoopMode::Once), 0u);
    EXPECT_EQ(mixer.openStream((dir / "missing.ogg").string(), LoopMode::Loop), 0u);
    // Id 0 can be handed straight on to play: it finds no sample and takes no channel.
    EXPECT_EQ(mixer.play(0), kNoChannel);
    EXPECT_EQ(mixer.playStream(0), kNoChannel);
}

TEST(Mixer, PanPutsTheEnergyOnItsSide)
{
    struct Case {
        int pan;
        double minLeftShare, maxLeftShare;
    };
    // Shares are of energy, not amplitude. For pan 64, side gains of 1 and 0.5 would give 1 / (1 +
    // 0.25) = 0.8, within its bounds.
    for (const Case c : {Case{1, 0.99, 1.0}, Case{0, 0.999, 1.0}, Case{255, 0.0, 0.001},
                         Case{128, 0.49, 0.51}, Case{64, 0.75, 0.85}}) {
        Mixer mixer;
        const SampleId tone = loadTone(mixer, 441, 4410, LoopMode::Loop);
        // Started paused, so the pan is in place before the first frame is mixed and no frame is
        // measured with the default one.
        const int channel = mixer.play(tone, true);
        ASSERT_GT(channel, 0);
        ASSERT_TRUE(mixer.setPan(channel, c.pan));
        ASSERT_TRUE(mixer.setPaused(channel, false));
        const auto out = pull(mixer, 4410);
        const double left = energy(out, 0), right = energy(out, 1);
        const double share = left / (left + right);
        EXPECT_GE(share, c.minLeftShare) << "pan " << c.pan;
        EXPECT_LE(share, c.maxLeftShare) << "pan " << c.pan;
    }
}

TEST(Mixer, DoublingTheFrequencyDoublesTheZeroCrossings)
{
    Mixer mixer;
    const SampleId tone = loadTone(mixer, 441, 8820, LoopMode::Loop);
    const int channel = mixer.play(tone);
    const int normal = zeroCrossings(pull(mixer, 4410));
    ASSERT_TRUE(mixer.setFrequency(channel, 2 * kRate));
    // At double speed this pull reads 8820 source frames from frame 4410 on and so crosses the
    // loop end once. The tone holds 88.2 periods, so the join is not smooth, and the tolerance
    // leaves room for it.
    const int doubled = zeroCrossings(pull(mixer, 4410));
    EXPECT_NEAR(normal, 88, 1); // 441 Hz for a tenth of a second, two per period
    EXPECT_NEAR(doubled, 2 * normal, 2);
}

TEST(Mixer, FrequencyIsClampedToItsRange)
{
    Mixer mixer;
    const SampleId tone = loadTone(mixer, 441, 441, LoopMode::Loop);
    const int channel = mixer.play(tone);
    ChannelInfo info;
    // A value out of range is clamped and the call still succeeds. The upper limit of 705600 is 16
    // times 44100.
    for (const auto& [asked, got] : {std::pair{50, 100}, {1000000, 705600}, {22050, 22050}}) {
        ASSERT_TRUE(mixer.setFrequency(channel, asked));
        ASSERT_TRUE(mixer.channelInfo(channel, info));
        EXPECT_EQ(info.frequency, got);
    }
}

TEST(Mixer, EffectsMasterScalesEffectsButNotAbsoluteVolume)
{
    Mixer mixer;
    const SampleId tone = loadTone(mixer, 441, 4410, LoopMode::Loop);
    const int effect = mixer.play(tone);
    // Every pull here is as long as the tone, 4410 frames, so each measures one whole loop and the
    // energies can be divided by one another.
    const double full = energy(pull(mixer, 4410), 0);
    mixer.setEffectsMasterVolume(0);
    EXPECT_EQ(energy(pull(mixer, 4410), 0), 0.0);
    mixer.setEffectsMasterVolume(128);
    const double half = energy(pull(mixer, 4410), 0);
    // 128 / 255 is about 0.502, and its square about 0.252.
    EXPECT_NEAR(half / full, 0.25, 0.01); // half the amplitude

    // An absolute volume takes the channel out of the master's reach, so even a master of 0 leaves
    // it at full energy, until setVolume puts it back.
    ASSERT_TRUE(mixer.setVolumeAbsolute(effect, 255));
    mixer.setEffectsMasterVolume(0);
    EXPECT_NEAR(energy(pull(mixer, 4410), 0) / full, 1.0, 0.01);
    ASSERT_TRUE(mixer.setVolume(effect, 255)); // plain volume: the master applies again
    EXPECT_EQ(energy(pull(mixer, 4410), 0), 0.0);
}

TEST(Mixer, OneShotEndsAndFreesItsChannelWhileLoopsGoOn)
{
    Mixer mixer;
    const SampleId once = loadTone(mixer, 441, 1000, LoopMode::Once);
    const SampleId loop = loadTone(mixer, 441, 1000, LoopMode::Loop);
    const int a = mixer.play(once);
    const int b = mixer.play(loop);
    EXPECT_EQ(mixer.playingChannelCount(), 2);
    // One frame short of the sample's 1000, so the one-shot must still count as playing; the next
    // two frames carry it past its end.
    const auto out = pull(mixer, 999);
    EXPECT_TRUE(mixer.isPlaying(a));
    pull(mixer, 2);
    EXPECT_FALSE(mixer.isPlaying(a));
    EXPECT_TRUE(mixer.isPlaying(b));
    EXPECT_EQ(mixer.playingChannelCount(), 1);
    ASSERT_TRUE(mixer.stop(b));
    EXPECT_EQ(mixer.playingChannelCount(), 0);
    EXPECT_EQ(energy(pull(mixer, 100), 0), 0.0);
    EXPECT_GT(energy(out, 0), 0.0);
}

TEST(Mixer, StaleHandleNeverTouchesTheReusedChannel)
{
    // A single channel forces the second play to reuse the one just stopped.
    Mixer mixer(kRate, 1);
    const SampleId tone = loadTone(mixer, 441, 4410, LoopMode::Loop);
    const int first = mixer.play(tone);
    ASSERT_TRUE(mixer.stop(first));
    const int second = mixer.play(tone);
    ASSERT_GT(second, 0);
    // The channel is the same but the handle is not, which is how calls through the old handle can
    // be told apart and refused.
    EXPECT_NE(first, second);
    EXPECT_FALSE(mixer.stop(first));
    EXPECT_FALSE(mixer.setVolume(first, 0));
    EXPECT_FALSE(mixer.setPaused(first, true));
    EXPECT_FALSE(mixer.isPlaying(first));
    EXPECT_TRUE(mixer.isPlaying(second));
    ChannelInfo info;
    ASSERT_TRUE(mixer.channelInfo(second, info));
    // The volume 0 and the pause sent through the old handle must not have reached the new sound.
    EXPECT_EQ(info.volume, 255);
    EXPECT_FALSE(info.paused);
    EXPECT_EQ(mixer.play(tone), kNoChannel); // the only channel is busy
    for (int bogus : {0, -1, 1 << 30})
        EXPECT_FALSE(mixer.stop(bogus));
}

TEST(Mixer, FreeingASampleStopsItsChannels)
{
    Mixer mixer;
    const SampleId tone = loadTone(mixer, 441, 4410, LoopMode::Loop);
    const int channel = mixer.play(tone);
    // The channel is still looping at this point, so freeing must end it before the sample's data
    // goes away.
    mixer.freeSample(tone);
    EXPECT_FALSE(mixer.isPlaying(channel));
    EXPECT_EQ(mixer.sampleLength(tone), 0u);
    EXPECT_EQ(mixer.play(tone), kNoChannel);
}

TEST(Mixer, StreamLoopsWithoutAGap)
{
    const auto dir = test::makeTempDir("mixer");
    // 1000 frames holding exactly ten periods, so the loop joins smoothly.
    const auto tone = test::sineWave(441, kRate, 1000, 2, 0.5f);
    test::writeBytes(dir / "loop.wav", test::makeWav(tone, 2, kRate));
    Mixer mixer;
    const StreamId stream = mixer.openStream((dir / "loop.wav").string(), LoopMode::Loop);
    ASSERT_NE(stream, 0u);
    const int channel = mixer.playStream(stream);
    ASSERT_GT(channel, 0);
    // Full absolute volume, so the output can be compared with the source values directly.
    ASSERT_TRUE(mixer.setVolumeAbsolute(channel, 255));
    std::vector<std::int16_t> out;
    for (int i = 0; i < 5; ++i) { // several pulls that do not line up with the loop
        const auto part = pull(mixer, 777);
        out.insert(out.end(), part.begin(), part.end());
    }
    for (std::size_t f = 0; f < out.size() / 2; ++f) {
        // Output frame f is source frame f % 1000: frame 1000 must match frame 0 again. A gap of
        // even one frame at the loop would shift everything after it.
        const float expected = tone[(f % 1000) * 2] * 32767.0f;
        ASSERT_NEAR(out[f * 2], expected, 3.0) << "frame " << f;
        ASSERT_NEAR(out[f * 2 + 1], expected, 3.0) << "frame " << f;
    }
    EXPECT_TRUE(mixer.isPlaying(channel));
    // The position is counted within the file, not since the start: 5 pulls of 777 make 3885
    // frames, which leaves 885.
    EXPECT_EQ(mixer.streamPosition(stream), 3885u % 1000u);
}

TEST(Mixer, OggStreamDecodesAsItPlaysAndRestartsFromZero)
{
    const auto dir = test::makeTempDir("mixer");
    // Three seconds of sound: the first pull takes one of them, and the seek to 0 leaves all three
    // for the next.
    test::writeBytes(dir / "music.ogg", test::makeOggVorbis(test::sineWave(440, kRate, 3 * kRate, 2), 2, kRate));
    Mixer mixer;
    const StreamId stream = mixer.openStream((dir / "music.ogg").string(), LoopMode::Once);
    ASSERT_NE(stream, 0u);
    EXPECT_TRUE(mixer.addSyncPoint(stream, 1000, ""));
    EXPECT_TRUE(mixer.addSyncPoint(stream, 5000, "b"));
    ASSERT_EQ(mixer.syncPoints(stream).size(), 2u);
    EXPECT_EQ(mixer.syncPoints(stream)[1].frame, 5000u);

    const int channel = mixer.playStream(stream);
    ASSERT_GT(channel, 0);
    EXPECT_EQ(mixer.playStream(stream), channel); // already playing: same channel
    EXPECT_GT(energy(pull(mixer, kRate), 0), 0.0);
    EXPECT_EQ(mixer.streamPosition(stream), std::uint32_t(kRate));
    ASSERT_TRUE(mixer.setStreamPosition(stream, 0));
    EXPECT_EQ(mixer.streamPosition(stream), 0u);
    pull(mixer, 3 * kRate + 10); // runs past the end: a one-shot stream frees its channel
    EXPECT_FALSE(mixer.isPlaying(channel));

    ASSERT_TRUE(mixer.stopStream(stream)); // back to the start
    // The old channel was freed at the stream's end, so a restart gets a new handle, unlike the
    // repeated playStream above.
    const int again = mixer.playStream(stream);
    EXPECT_GT(again, 0);
    EXPECT_NE(again, channel);
    EXPECT_GT(energy(pull(mixer, 1000), 0), 0.0);
    // Closing also ends the channel that plays the stream, and a second close finds nothing to do.
    EXPECT_TRUE(mixer.closeStream(stream));
    EXPECT_FALSE(mixer.isPlaying(again));
    EXPECT_FALSE(mixer.closeStream(stream));
}

// FNV-1a over the output's 16-bit values: the mixer's exact output, so that a faster
// mixing of the same sounds is seen to give the same bytes.
std::uint64_t outputHash(const std::vector<std::int16_t>& out)
{
    std::uint64_t hash = 14695981039346656037ull;
    // The cast to unsigned keeps a negative value to 16 bits: -1 enters as 65535 instead of
    // setting all the upper bits of the hash.
    for (const std::int16_t v : out)
        hash = (hash ^ static_cast<std::uint16_t>(v)) * 1099511628211ull;
    return hash;
}

struct ExactCase {
    const char* name;
    int fileChannels;
    int fileRate;
    int fileFrames;
    LoopMode mode;
    int frequency;  // 0: the file's own rate
    float amplitude;
    bool withSamples; // two sample channels over the stream, one of them past full scale
    std::uint64_t hash;
};

// Any change to rounding, resampling, panning or clipping changes a hash, even where nobody could
// hear it.
TEST(Mixer, OutputIsExactlyTheSameBytes)
{
    // Hashes taken from the plain per-frame mixing; pulled in blocks that do not line
    // up with the files, past loop ends and past a one-shot stream's end.
    const ExactCase cases[] = {
        {"stereo stream at its rate, looping", 2, kRate, 1000, LoopMode::Loop, 0, 0.5f, false, 0xd571f79e55bbb873ull},
        {"stereo stream resampled, looping", 2, kRate, 1500, LoopMode::Loop, 30011, 0.7f, false, 0xb3cfdd5d4e50ad27ull},
        {"mono stream at half rate, once", 1, 22050, 3000, LoopMode::Once, 0, 0.6f, false, 0x77c2131d98d5be39ull},
        {"stereo stream with samples, clipping", 2, kRate, 5000, LoopMode::Loop, 0, 0.9f, true, 0x449527839ff9e9d6ull},
    };
    const auto dir = test::makeTempDir("mixer-exact");
    for (const ExactCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / (std::string(c.name) + ".wav");
        test::writeBytes(path, test::makeWav(test::sineWave(331, c.fileRate, c.fileFrames, c.fileChannels, c.amplitude),
                                             c.fileChannels, c.fileRate));
        Mixer mixer;
        const StreamId stream = mixer.openStream(path.string(), c.mode);
        ASSERT_NE(stream, 0u);
        const int channel = mixer.playStream(stream);
        ASSERT_GT(channel, 0);
        // The stream's volume is absolute, so the effects master set below touches the two samples
        // alone.
        ASSERT_TRUE(mixer.setVolumeAbsolute(channel, 200));
        ASSERT_TRUE(mixer.setPan(channel, 90));
        if (c.frequency != 0) {
            ASSERT_TRUE(mixer.setFrequency(channel, c.frequency));
        }
        if (c.withSamples) {
            // Before panning the peaks are about 0.9 * 200 / 255 = 0.71 for the stream and 0.95 *
            // 180 / 255 = 0.67 for the loud sample. Together they pass 1.0, so the sum has to be
            // clipped.
            mixer.setEffectsMasterVolume(180);
            const int loud = mixer.play(loadTone(mixer, 500, 700, LoopMode::Loop, 0.95f));
            const int once = mixer.play(loadTone(mixer, 1250, 3000, LoopMode::Once, 0.8f));
            ASSERT_TRUE(mixer.setFrequency(loud, 47000));
            ASSERT_TRUE(mixer.setPan(once, 200));
        }
        std::vector<std::int16_t> out;
        // 9303 frames in all, with a block of a single frame among them. The mono stream's 3000
        // frames at half rate last 6000 output frames, so it ends inside a block and silence is
        // hashed too.
        for (const int frames : {1024, 777, 1, 4096, 1024, 333, 2048}) {
            const auto part = pull(mixer, frames);
            out.insert(out.end(), part.begin(), part.end());
        }
        EXPECT_EQ(outputHash(out), c.hash) << std::hex << outputHash(out);
    }
}

TEST(Mixer, SamplesLoadOnAnotherThreadWhileMixing)
{
    Mixer mixer;
    const auto wav = test::makeWav(test::sineWave(441, kRate, 2000), 1, kRate);
    std::vector<SampleId> loaded;
    std::thread loader([&] {
        for (int i = 0; i < 20; ++i)
            loaded.push_back(mixer.loadSample(wav, LoopMode::Once));
    });
    for (int i = 0; i < 50; ++i) {
        pull(mixer, 256);
        // Played whether or not a sample is loaded yet, so the result is ignored; what matters is
        // that playing and mixing overlap with loading.
        mixer.play(1);
    }
    // The list is filled by the loader without a lock, so it may be read only after the join.
    loader.join();
    ASSERT_EQ(loaded.size(), 20u);
    for (SampleId id : loaded)
        EXPECT_EQ(mixer.sampleLength(id), 2000u);
}

} // namespace
} // namespace kv::audio

namespace kv::audio {
namespace {

// The recording holds values as applied, not as asked: volume 300 is noted as 255 and frequency 50
// as 100. Taking it also empties it.
TEST(MixerRecording, NotesSuccessfulCallsInOrder)
{
    Mixer mixer;
    const SampleId tone = loadTone(mixer, 441, 441, LoopMode::Once);
    mixer.startRecording();
    const int channel = mixer.play(tone, true);
    mixer.setVolume(channel, 300);
    mixer.setPan(channel, 128);
    mixer.setFrequency(channel, 50);
    mixer.setPaused(channel, false);
    mixer.stop(channel);
    mixer.stop(channel); // stale: not noted
    mixer.setEffectsMasterVolume(10);
    EXPECT_EQ(mixer.takeRecording(), (std::vector<std::string>{"play paused", "volume 255", "pan 128",
                                                               "frequency 100", "paused 0", "stop", "master 10"}));
    EXPECT_TRUE(mixer.takeRecording().empty());
}

} // namespace
} // namespace kv::audio
