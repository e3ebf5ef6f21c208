#pragma once
// How loud a sound is and how high it peaks, measured the same way by the
// synthesiser (which sets every file to its target) and by the data check (which
// holds the built files to it).
#include <optional>
#include <string>
#include <vector>

namespace kvtools {

// The mix targets in dBFS of gated RMS (a full-scale sine is -3): effects sit a
// little above the music so they read over it. A recipe's own `level` moves its
// file from its target (a hover below a click).
constexpr double kEffectsLoudness = -17.0;
constexpr double kMusicLoudness = -21.0;
// No decoded sample, nor the wave between samples, may pass this (dBFS).
constexpr double kPeakCeiling = -1.0;

// One or two channels of float samples at `rate` (right is empty for mono).
struct Signal {
    int rate = 44100;
    std::vector<float> left;
    std::vector<float> right;

    size_t frames() const { return left.size(); }
    double seconds() const { return double(left.size()) / rate; }
};

// Gated RMS in dBFS: the mean power of the 20 ms blocks that come within 20 dB of
// the loudest block, so a quiet tail or a pause does not pull a sound down. A
// silent signal gives -200.
double loudnessOf(const Signal& signal);

// The highest absolute value of the wave, read at four times the sample rate
// (windowed-sinc interpolation), so peaks between samples count too; linear.
double truePeakOf(const Signal& signal);

// Scales the signal down around every place it would pass `ceiling` (linear),
// with a short look-ahead and a smooth release, so it never does.
void limitPeaks(Signal& signal, double ceiling);

// Decodes an Ogg Vorbis file held in memory; nothing when it is not one.
std::optional<Signal> decodeOgg(const std::string& bytes);

double toDecibels(double linear);
double fromDecibels(double decibels);

} // namespace kvtools
