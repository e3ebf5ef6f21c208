#pragma once
// Small sound files made on the spot for the audio tests: tones written as 16-bit
// WAV or encoded as Ogg Vorbis. Programs that use these link the host library,
// which brings the Vorbis encoder.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace kv::test {

// `frames` frames of a sine tone, the same on every channel, interleaved.
std::vector<float> sineWave(double hz, int rate, int frames, int channels = 1, float amplitude = 0.5f);

std::vector<std::uint8_t> makeWav(const std::vector<float>& samples, int channels, int rate);
std::vector<std::uint8_t> makeOggVorbis(const std::vector<float>& samples, int channels, int rate);

void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

} // namespace kv::test
