/*
 * Turns the options of a recipe statement into an instrument, and an instrument into samples. For
 * each sample the renderer works out the pitch from slide and vibrato, bends the phase by the
 * modulator, looks up the wave, smooths it with the low-pass filter, scales it by the envelope and
 * adds it to the buffer. The running phases, the filter's memory and the noise state live for one
 * note only, so notes do not affect each other and may overlap in one buffer.
 */
#include "tools/synth/Instrument.h"

#include <cmath>
#include <iostream>
#include <numbers>

#include "tools/common/Recipe.h"

namespace kvtools {

// Option names are checked before a field is touched. Each field is then its own fallback, so an
// omitted option keeps its present value.
bool Instrument::read(const Statement& s)
{
    static const char* known[] = {"wave", "attack", "decay", "sustain", "release", "volume", "slide", "vibrato",
                                  "fm", "fmdecay", "cutoff", "duty", "detune"};
    for (const auto& [key, value] : s.options) {
        bool ok = false;
        for (const char* k : known)
            ok = ok || key == k;
        if (!ok) {
            std::cerr << s.where() << "unknown instrument option " << key << "\n";
            return false;
        }
    }
    wave = s.option("wave", wave);
    if (wave != "sine" && wave != "triangle" && wave != "square" && wave != "saw" && wave != "noise") {
        std::cerr << s.where() << "unknown wave " << wave << "\n";
        return false;
    }
    attack = s.optionNumber("attack", attack);
    decay = s.optionNumber("decay", decay);
    sustain = s.optionNumber("sustain", sustain);
    release = s.optionNumber("release", release);
    volume = s.optionNumber("volume", volume);
    slide = s.optionNumber("slide", slide);
    cutoff = s.optionNumber("cutoff", cutoff);
    duty = s.optionNumber("duty", duty);
    detune = s.optionNumber("detune", detune);
    fmDecay = s.optionNumber("fmdecay", fmDecay);
    // Splits "5,0.3" at the comma into 5 and 0.3; text without a comma leaves both fields alone.
    auto pair = [&](const char* key, double& a, double& b) {
        const std::string text = s.option(key);
        const size_t comma = text.find(',');
        if (!text.empty() && comma != std::string::npos) {
            a = parseNumber(text.substr(0, comma), 0.0);
            b = parseNumber(text.substr(comma + 1), 0.0);
        }
    };
    pair("vibrato", vibratoRate, vibratoDepth);
    pair("fm", fmRatio, fmIndex);
    return true;
}

namespace {

constexpr double kTau = 2.0 * std::numbers::pi;

// Takes the phase in cycles. Only the noise wave changes `noise`.
double waveAt(const std::string& wave, double phase, double duty, std::uint32_t& noise)
{
    // Modulation can push the phase below zero; floor still wraps it into 0..1, so -0.25 becomes
    // 0.75.
    const double p = phase - std::floor(phase);
    if (wave == "sine")
        return std::sin(kTau * p);
    if (wave == "triangle")
        return p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
    if (wave == "square")
        return p < duty ? 0.8 : -0.8;
    if (wave == "saw")
        return 0.8 * (2.0 * p - 1.0);
    // A small linear-congruential generator: the same seed, the same noise.
    noise = noise * 1664525u + 1013904223u;
    // The top 24 bits give 0 to just under 2, shifted to -1..1.
    return double(noise >> 8) / double(1u << 23) - 1.0;
}

double envelope(const Instrument& in, double t, double length)
{
    // Level while the note is held: with attack 0.1, decay 0.2 and sustain 0.5, time 0.2 is
    // halfway down the decay and gives 0.75.
    auto held = [&](double at) {
        if (at < in.attack)
            return in.attack > 0.0 ? at / in.attack : 1.0;
        const double d = at - in.attack;
        if (d < in.decay)
            return 1.0 - (1.0 - in.sustain) * (in.decay > 0.0 ? d / in.decay : 1.0);
        return in.sustain;
    };
    if (t < length)
        return held(t);
    const double r = t - length;
    if (r >= in.release || in.release <= 0.0)
        return 0.0;
    // Release starts from the level reached, not from sustain, so a note shorter than its attack
    // fades without a jump.
    return held(length) * (1.0 - r / in.release);
}

} // namespace

void renderNote(const Instrument& in, double frequency, double start, double length, double gain, int rate,
                std::uint32_t seed, std::vector<float>& out)
{
    const double total = length + in.release;
    const long first = long(std::lround(start * rate));
    const long count = long(std::ceil(total * rate));
    if (first + count > long(out.size()))
        out.resize(size_t(first + count), 0.0f);
    // Phases are summed step by step because the frequency changes from sample to sample;
    // computing them as frequency times time would make the wave jump.
    double phase = 0.0;
    double phase2 = 0.0;
    double modPhase = 0.0;
    double filtered = 0.0;
    std::uint32_t noise = seed * 2654435761u + 1u;
    // An alpha of 1 passes the wave unfiltered; a cutoff of 1000 Hz at 44100 gives about 0.13.
    const double alpha = in.cutoff > 0.0 ? 1.0 - std::exp(-kTau * in.cutoff / rate) : 1.0;
    const double detuneFactor = std::pow(2.0, in.detune / 1200.0);
    for (long i = 0; i < count; ++i) {
        const double t = double(i) / rate;
        // The slide stops at its full value once the release begins.
        double semitones = length > 0.0 ? in.slide * std::min(t / length, 1.0) : 0.0;
        if (in.vibratoRate > 0.0)
            semitones += in.vibratoDepth * std::sin(kTau * in.vibratoRate * t);
        const double f = frequency * std::pow(2.0, semitones / 12.0);
        double mod = 0.0;
        if (in.fmRatio > 0.0) {
            const double index = in.fmDecay > 0.0 ? in.fmIndex * std::exp(-t / in.fmDecay) : in.fmIndex;
            mod = index * std::sin(kTau * modPhase);
            modPhase += f * in.fmRatio / rate;
        }
        // The modulator is in radians, the phase in cycles, hence the division.
        double value = waveAt(in.wave, phase + mod / kTau, in.duty, noise);
        if (in.detune != 0.0) {
            value = 0.5 * (value + waveAt(in.wave, phase2 + mod / kTau, in.duty, noise));
            phase2 += f * detuneFactor / rate;
        }
        phase += f / rate;
        filtered += alpha * (value - filtered);
        out[size_t(first + i)] += float(filtered * envelope(in, t, length) * in.volume * gain);
    }
}

} // namespace kvtools
