#pragma once
// One instrument of the synthesiser: a wave (sine, triangle, square, saw, noise),
// optional frequency modulation, a pitch slide and vibrato, an ADSR envelope and
// a one-pole low-pass filter. Renders single notes into a sample buffer.
#include <cstdint>
#include <string>
#include <vector>

namespace kvtools {

struct Statement;

struct Instrument {
    std::string wave = "sine";
    double attack = 0.005;  // seconds
    double decay = 0.1;     // seconds
    double sustain = 0.7;   // level 0..1
    double release = 0.1;   // seconds
    double volume = 0.5;
    double slide = 0.0;     // semitones over the note's length
    double vibratoRate = 0.0;
    double vibratoDepth = 0.0; // semitones
    double fmRatio = 0.0;   // modulator frequency / carrier frequency; 0 = none
    double fmIndex = 0.0;
    double fmDecay = 0.0;   // seconds for the modulation index to fall by e; 0 = steady
    double cutoff = 0.0;    // low-pass cutoff in Hz; 0 = none
    double duty = 0.5;      // square wave's duty
    double detune = 0.0;    // cents of a second, detuned oscillator mixed in; 0 = none

    // Reads the options of an "instrument" statement; false (with a message) on a bad one.
    bool read(const Statement& statement);
};

// Adds a note to `out` (mono, `rate` samples a second) from `start` seconds, held
// for `length` seconds, then released. `seed` makes its noise repeatable.
void renderNote(const Instrument& instrument, double frequency, double start, double length, double gain,
                int rate, std::uint32_t seed, std::vector<float>& out);

} // namespace kvtools
