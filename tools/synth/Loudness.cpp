/*
 * Measures, limits and decodes sound held in memory. Loudness comes from the power of short
 * blocks, peaks from the samples and from points interpolated between them, and the limiter turns
 * sample peaks into a gain curve that it smooths and then applies. The decoder hands an in-memory
 * Ogg file to vorbisfile through a read callback, and its result can go straight into the same
 * measurements.
 */
#include "tools/synth/Loudness.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

namespace kvtools {

double toDecibels(double linear)
{
    // The floor meets the curve: 1e-10 is exactly -200 dB, and zero never reaches the logarithm.
    return linear > 1e-10 ? 20.0 * std::log10(linear) : -200.0;
}

double fromDecibels(double decibels)
{
    return std::pow(10.0, decibels / 20.0);
}

double loudnessOf(const Signal& s)
{
    // 882 samples at 44100; the last block may be shorter, so its size is kept for weighting.
    const size_t block = size_t(s.rate / 50);
    const bool stereo = !s.right.empty();
    std::vector<std::pair<double, size_t>> blocks; // mean power, samples
    for (size_t start = 0; start < s.frames(); start += block) {
        const size_t end = std::min(start + block, s.frames());
        double sum = 0.0;
        for (size_t i = start; i < end; ++i) {
            const double l = s.left[i];
            // Mono counts its one channel twice, so it reads the same as stereo with equal sides.
            const double r = stereo ? double(s.right[i]) : l;
            sum += 0.5 * (l * l + r * r);
        }
        blocks.emplace_back(sum / double(end - start), end - start);
    }
    double loudest = 0.0;
    for (const auto& [power, n] : blocks)
        loudest = std::max(loudest, power);
    if (loudest <= 0.0)
        return -200.0;
    double sum = 0.0;
    size_t count = 0;
    for (const auto& [power, n] : blocks) {
        // A hundredth of the power is 20 dB down. The loudest block always passes, so the count
        // below is never zero.
        if (power >= loudest * 0.01) {
            sum += power * double(n);
            count += n;
        }
    }
    return 10.0 * std::log10(sum / double(count));
}

namespace {

constexpr int kOversample = 4;
constexpr int kTaps = 8; // each side of the point read

// Hann-windowed sinc taps for the points a quarter, a half and three quarters
// of the way between two samples.
using Kernel = std::array<std::array<double, 2 * kTaps>, kOversample - 1>;

Kernel makeKernel()
{
    Kernel kernel{};
    for (int phase = 1; phase < kOversample; ++phase) {
        const double frac = double(phase) / kOversample;
        for (int j = 0; j < 2 * kTaps; ++j) {
            // Distance from tap to point read. For a quarter it runs from -7.25 to 7.75: never
            // zero, so the sinc has no division by zero, and always inside the window's 8.
            const double t = double(j - kTaps + 1) - frac;
            const double sinc = std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
            const double window = 0.5 + 0.5 * std::cos(std::numbers::pi * t / kTaps);
            kernel[size_t(phase - 1)][size_t(j)] = sinc * window;
        }
    }
    return kernel;
}

double channelPeak(const std::vector<float>& x)
{
    static const Kernel kernel = makeKernel();
    double peak = 0.0;
    const long n = long(x.size());
    for (long i = 0; i < n; ++i) {
        peak = std::max(peak, double(std::fabs(x[size_t(i)])));
        for (const auto& taps : kernel) {
            double v = 0.0;
            for (int j = 0; j < 2 * kTaps; ++j) {
                const long at = i + j - kTaps + 1;
                // Samples beyond either end count as silence.
                if (at >= 0 && at < n)
                    v += taps[size_t(j)] * x[size_t(at)];
            }
            peak = std::max(peak, std::fabs(v));
        }
    }
    return peak;
}

} // namespace

double truePeakOf(const Signal& s)
{
    // An empty right channel peaks at 0, so mono needs no special case.
    return std::max(channelPeak(s.left), channelPeak(s.right));
}

void limitPeaks(Signal& s, double ceiling)
{
    const size_t n = s.frames();
    const bool stereo = !s.right.empty();
    std::vector<double> gain(n, 1.0);
    for (size_t i = 0; i < n; ++i) {
        // Both channels share one gain, which keeps the stereo balance while limiting.
        const double a = std::max(std::fabs(s.left[i]), stereo ? std::fabs(s.right[i]) : 0.0f);
        if (a > ceiling)
            gain[i] = ceiling / a;
    }
    // Backwards: the gain starts to fall 2 ms before a peak, so it never jumps.
    const double attack = 1.0 / (0.002 * s.rate);
    // Both smoothing passes only lower the gain, so no sample rises back over the ceiling. At
    // 44100 a step is about 0.011, so a dip to 0.5 begins some 44 samples ahead.
    for (size_t i = n - 1; i-- > 0;)
        gain[i] = std::min(gain[i], gain[i + 1] + attack);
    // Forwards: it comes back up over about 50 ms.
    const double release = 1.0 - std::exp(-1.0 / (0.05 * s.rate));
    // Each sample may recover about 1/2205 of the remaining distance to 1 at 44100.
    for (size_t i = 1; i < n; ++i)
        gain[i] = std::min(gain[i], gain[i - 1] + (1.0 - gain[i - 1]) * release);
    for (size_t i = 0; i < n; ++i) {
        s.left[i] = float(s.left[i] * gain[i]);
        if (stereo)
            s.right[i] = float(s.right[i] * gain[i]);
    }
}

namespace {

struct Memory {
    const std::string* bytes;
    size_t at = 0;
};

// Follows fread's contract: it returns whole items read, and 0 tells vorbisfile that the data has
// ended. Clamping to what is left keeps `at` within the string.
size_t readMemory(void* out, size_t size, size_t count, void* source)
{
    auto* m = static_cast<Memory*>(source);
    const size_t n = std::min(size * count, m->bytes->size() - m->at);
    std::memcpy(out, m->bytes->data() + m->at, n);
    m->at += n;
    return size > 0 ? n / size : 0;
}

} // namespace

std::optional<Signal> decodeOgg(const std::string& bytes)
{
    Memory memory{&bytes};
    OggVorbis_File file;
    // Without a seek callback the data is read as a plain stream; without a close callback the
    // string stays the caller's.
    const ov_callbacks callbacks{readMemory, nullptr, nullptr, nullptr};
    if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) != 0)
        return std::nullopt;
    const vorbis_info* info = ov_info(&file, -1);
    Signal s;
    s.rate = int(info->rate);
    const int channels = info->channels;
    bool ok = channels == 1 || channels == 2;
    while (ok) {
        float** pcm = nullptr;
        int section = 0;
        const long n = ov_read_float(&file, &pcm, 4096, &section);
        if (n == 0)
            break;
        // A negative count reports a gap or damaged data, and the whole decode is then rejected
        // rather than returned in part.
        if (n < 0) {
            ok = false;
            break;
        }
        // The library owns the `pcm` buffers and reuses them, so samples are copied out before the
        // next read.
        s.left.insert(s.left.end(), pcm[0], pcm[0] + n);
        if (channels == 2)
            s.right.insert(s.right.end(), pcm[1], pcm[1] + n);
    }
    ov_clear(&file);
    if (!ok)
        return std::nullopt;
    return s;
}

} // namespace kvtools
