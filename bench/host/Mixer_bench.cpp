// Cost of mixing: 32 channels, each resampled to its own rate and panned, for ten
// seconds of output. The counter "realtime" is the share of real time the mixing
// costs (0.01 means one per cent of one core).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "host/audio/Mixer.h"

namespace {

// Builds a 16-bit mono PCM WAV file in memory holding a 440 Hz sine.
std::vector<std::uint8_t> toneWav(int frames, int rate)
{
    std::vector<std::uint8_t> out;
    // Writes the low bytes first, as WAV requires: 0x1234 in two bytes gives 0x34, 0x12.
    auto put = [&out](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(std::uint8_t(v >> (8 * i)));
    };
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The size counts what follows it: 36 header bytes plus the samples, so 22,050 frames give
    // 44,136.
    put(36 + std::uint32_t(frames) * 2, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4), put(1, 2), put(1, 2), put(std::uint32_t(rate), 4), put(std::uint32_t(rate) * 2, 4), put(2, 2), put(16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put(std::uint32_t(frames) * 2, 4);
    for (int f = 0; f < frames; ++f)
        put(std::uint16_t(std::int16_t(8000 * std::sin(2 * std::numbers::pi * 440 * f / rate))), 2);
    return out;
}

void MixThirtyTwoChannels(benchmark::State& state)
{
    constexpr int kSeconds = 10;
    constexpr int kBlock = 1024;
    kv::audio::Mixer mixer;
    // One second at 22,050 Hz holds exactly 440 periods, so the loop joins without a jump.
    const kv::audio::SampleId sample = mixer.loadSample(toneWav(22050, 22050), kv::audio::LoopMode::Loop);
    // Rates climb by 1500 from 11,025 to 57,525 and pans from 1 to 249 over 32 channels, so each
    // resamples by its own step.
    for (int i = 0; i < kv::audio::kChannelCount; ++i) {
        const int channel = mixer.play(sample);
        mixer.setFrequency(channel, 11025 + i * 1500);
        mixer.setPan(channel, 1 + i * 8);
        mixer.setVolume(channel, 40);
    }
    std::vector<std::int16_t> out(kBlock * 2);
    std::chrono::duration<double> spent{0};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Whole blocks only, so the last may run slightly past ten seconds.
        for (int done = 0; done < kSeconds * kv::audio::kOutputRate; done += kBlock) {
            mixer.mix(out.data(), kBlock);
            benchmark::DoNotOptimize(out.data());
        }
        spent += std::chrono::steady_clock::now() - start;
    }
    // Half a second spent on five iterations gives 0.5 / 50 = 0.01.
    state.counters["realtime"] = spent.count() / (double(state.iterations()) * kSeconds);
}
BENCHMARK(MixThirtyTwoChannels)->Unit(benchmark::kMillisecond);

} // namespace
