/*
 * Loads a sample into the mixer and plays it with the sound's own factors multiplied by the
 * caller's. Each method that touches the mixer gets it through availableMixer, whose null answer
 * covers sound being unavailable. load fills the sample id that getLength, play and the destructor
 * use, and play returns the mixer channel it started.
 */
#include "framework/sound/Sound.h"

#include <cmath>
#include <cstdint>
#include <span>

#include "framework/files/MemoryBuffer.h"
#include "framework/files/ReadFile.h"
#include "framework/sound/SoundManager.h"
#include "host/audio/AudioSystem.h"

namespace QZ2 {

namespace {

constexpr float kTolerance = 0.001f;

// Clamps, sending a NaN to the low bound so no conversion below sees one.
float clampFloat(float value, float low, float high)
{
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}

kv::audio::Mixer* availableMixer()
{
    return SoundManager::soundAvailable ? kv::audio::mixer() : nullptr;
}

} // namespace

Sound::~Sound()
{
    if (kv::audio::Mixer* mixer = availableMixer())
        mixer->freeSample(sample);
}

int Sound::load(const std::string& fileName, Sound* sound, FileMode mode)
{
    kv::audio::Mixer* mixer = availableMixer();
    if (!mixer)
        return 0;
    if (!sound)
        return -1;
    const FileMode resolved = resolveFileMode(mode);
    kv::audio::SampleId sample = 0;
    if (resolved == FILEMODE_FILE) {
        sample = mixer->loadSample(fileName, kv::audio::LoopMode::Once);
    } else {
        MemoryBuffer_t<unsigned char> buffer;
        if (readFile(resolved, fileName, buffer) && !buffer.empty())
            sample = mixer->loadSample(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(buffer.size())),
                                       kv::audio::LoopMode::Once);
    }
    if (sample == 0)
        return -1;
    // The old sample is released only once the new one exists, so a failed load leaves the sound
    // as it was.
    mixer->freeSample(sound->sample);
    sound->sample = sample;
    return 0;
}

int Sound::getLength() const
{
    // A length of 66150 at an output rate of 44100 gives 1500 ms.
    const kv::audio::Mixer* mixer = availableMixer();
    if (!mixer)
        return 0;
    // 64-bit, so samples longer than 97 s do not wrap round.
    return static_cast<int>(std::uint64_t(mixer->sampleLength(sample)) * 1000u /
                            static_cast<std::uint64_t>(mixer->outputRate()));
}

int Sound::play(float volumeFactor, float panFactor, float pitchFactor, bool loop)
{
    kv::audio::Mixer* mixer = availableMixer();
    if (!mixer || sample == 0)
        return kv::audio::kNoChannel;
    // The product is clamped, not each factor: 0.8 times 1.5 is 1.2 and plays at 1.0.
    const float v = clampFloat(volume * volumeFactor, 0.0f, 1.0f);
    const float p = clampFloat(pan * panFactor, -1.0f, 1.0f);
    const float f = pitch * pitchFactor;
    mixer->setSampleMode(sample, loop ? kv::audio::LoopMode::Loop : kv::audio::LoopMode::Once);

    // Neutral factors need no channel settings, so the sample starts directly.
    if (std::fabs(v - 1.0f) <= kTolerance && std::fabs(p) <= kTolerance && std::fabs(f - 1.0f) <= kTolerance)
        return mixer->play(sample);

    // Kept as a double until it is known to be in range, since converting an out-of-range value to
    // int is undefined. A NaN fails both comparisons below and leaves the minimum.
    const double asked = std::trunc(double(mixer->sampleFrequency(sample)) * double(f));
    int frequency = kv::audio::kMinFrequency;
    if (asked > kv::audio::kMaxFrequency)
        frequency = kv::audio::kMaxFrequency;
    else if (asked > kv::audio::kMinFrequency)
        frequency = static_cast<int>(asked);

    // Started paused, so nothing is heard before volume, pan and frequency are set.
    const int channel = mixer->play(sample, true);
    if (channel >= 0) {
        mixer->setVolume(channel, static_cast<int>(v * 255.0f));
        // Maps -1, 0 and 1 to 1, 128 and 255.
        mixer->setPan(channel, static_cast<int>(p * 127.0f + 128.0f));
        mixer->setFrequency(channel, frequency);
        mixer->setPaused(channel, false);
    }
    return channel;
}

} // namespace QZ2
