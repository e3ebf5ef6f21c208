// The mix of the built sounds and music: every file the synthesiser made from a
// recipe, decoded as the game decodes it, sits at its loudness target plus the
// recipe's own level, stays under the true-peak ceiling, and an interface sound
// is over within a quarter second. The measure itself is checked on signals
// whose answers are known.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>

#include "tests/support/TestEnvironment.h"
#include "tools/common/Recipe.h"
#include "tools/synth/Loudness.h"

namespace {

namespace fs = std::filesystem;
using kvtools::Signal;

Signal sine(double hz, double amplitude, double seconds, double phase = 0.0)
{
    Signal s;
    const size_t n = size_t(seconds * s.rate);
    for (size_t i = 0; i < n; ++i)
        s.left.push_back(float(amplitude * std::sin(2.0 * std::numbers::pi * hz * double(i) / s.rate + phase)));
    return s;
}

double samplePeak(const Signal& s)
{
    double peak = 0.0;
    for (float v : s.left)
        peak = std::max(peak, double(std::fabs(v)));
    for (float v : s.right)
        peak = std::max(peak, double(std::fabs(v)));
    return peak;
}

TEST(SoundMeasure, FullScaleSineIsMinusThreeAndAQuietTailIsGatedOut)
{
    EXPECT_NEAR(kvtools::loudnessOf(sine(440.0, 1.0, 0.5)), -3.01, 0.05);
    Signal withTail = sine(440.0, 0.5, 0.2);
    withTail.left.resize(withTail.left.size() * 5, 0.0f); // four times as long in silence
    EXPECT_NEAR(kvtools::loudnessOf(withTail), -9.03, 0.1);
    EXPECT_LE(kvtools::loudnessOf(Signal{}), -200.0);
}

TEST(SoundMeasure, TruePeakFindsThePeakBetweenSamples)
{
    // A quarter of the sample rate, 45 degrees in: every sample reads 0.707.
    const Signal s = sine(44100.0 / 4.0, 1.0, 0.1, std::numbers::pi / 4.0);
    EXPECT_NEAR(samplePeak(s), 0.707, 0.001);
    EXPECT_NEAR(kvtools::truePeakOf(s), 1.0, 0.03);
}

TEST(SoundMeasure, LimiterHoldsTheCeilingAndLeavesQuietPartsAlone)
{
    Signal s = sine(220.0, 0.2, 0.5);
    const Signal loud = sine(220.0, 1.5, 0.1);
    s.left.insert(s.left.end(), loud.left.begin(), loud.left.end());
    const Signal tail = sine(220.0, 0.2, 0.5);
    s.left.insert(s.left.end(), tail.left.begin(), tail.left.end());
    kvtools::limitPeaks(s, 0.8);
    EXPECT_LE(samplePeak(s), 0.8 + 1e-6); // float rounding of the scaled samples
    const Signal untouched{s.rate, {s.left.begin(), s.left.begin() + 10000}, {}};
    EXPECT_NEAR(samplePeak(untouched), 0.2, 0.001);
}

struct Built {
    std::string output;
    double level = 0.0;
};

TEST(BuiltSounds, EveryFileHoldsItsLoudnessPeakAndLength)
{
    const fs::path sources = kv::test::sourceDir() / "data" / "sources";
    const fs::path data = kv::test::binaryDir() / "data";
    int checked = 0;
    for (const auto& entry : fs::recursive_directory_iterator(sources)) {
        if (entry.path().extension() != ".snd")
            continue;
        const std::optional<kvtools::Recipe> recipe = kvtools::Recipe::read(entry.path().string());
        ASSERT_TRUE(recipe) << entry.path();
        const kvtools::Statement* output = recipe->find("output");
        ASSERT_NE(output, nullptr) << entry.path();
        const kvtools::Statement* level = recipe->find("level");
        const std::string name = output->word(1);
        const bool music = name.rfind("music/", 0) == 0;
        const double target =
            (music ? kvtools::kMusicLoudness : kvtools::kEffectsLoudness) + (level ? level->number(1, 0.0) : 0.0);

        std::ifstream in(data / (name + ".ogg"), std::ios::binary);
        ASSERT_TRUE(in) << name << ".ogg is not in the built data";
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::optional<Signal> decoded = kvtools::decodeOgg(bytes.str());
        ASSERT_TRUE(decoded) << name << ".ogg does not decode";

        const double loudness = kvtools::loudnessOf(*decoded);
        const double peak = kvtools::toDecibels(kvtools::truePeakOf(*decoded));
        EXPECT_NEAR(loudness, target, 1.5) << name << ": loudness against its target and level (dBFS)";
        EXPECT_LE(peak, kvtools::kPeakCeiling) << name << ": true peak once decoded (dBFS)";
        if (name.rfind("sounds/ui/", 0) == 0) {
            EXPECT_LT(decoded->seconds(), 0.25) << name << ": an interface sound's length (s)";
        }
        // A looping theme plays under a whole menu visit or day: a short loop tires.
        if (music && recipe->find("loop")) {
            EXPECT_GE(decoded->seconds(), 60.0) << name << ": a looping theme's length (s)";
        }
        ++checked;
    }
    EXPECT_GT(checked, 70);
}

} // namespace
