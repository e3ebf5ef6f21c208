#include "host/audio/AudioDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ExternalTools.h"
#include "tests/support/TestEnvironment.h"

namespace {

using kv::test::runTool;
using kv::test::shellQuoted;

// A tone of three seconds made by sox and encoded by oggenc. Links of a chain need
// serial numbers of their own; oggenc draws them from the clock's second.
std::filesystem::path encodedTone(const std::filesystem::path& dir, const char* name, int rate, int channels,
                                  const char* tone)
{
    static int serial = 100;
    const auto wav = dir / (std::string(name) + ".wav");
    const auto ogg = dir / (std::string(name) + ".ogg");
    runTool("sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 " + shellQuoted(wav) +
            " synth 3 " + tone);
    runTool("oggenc -Q -s " + std::to_string(++serial) + " -o " + shellQuoted(ogg) + " " + shellQuoted(wav));
    return ogg;
}

// Links of a chained file follow one another: the file is the links' bytes in a row.
std::filesystem::path chain(const std::filesystem::path& dir, const std::filesystem::path& first,
                            const std::filesystem::path& second)
{
    const auto out = dir / (first.stem().string() + "-" + second.stem().string() + ".ogg");
    runTool("cat " + shellQuoted(first) + " " + shellQuoted(second) + " > " + shellQuoted(out));
    return out;
}

struct ChainCase {
    const char* name;
    int firstChannels;
    int secondChannels;
};

// A chain whose links differ in channels reads whole with the first link's
// channels; a mono link in a stereo stream sounds the same on both sides.
TEST(AudioDecoder, ChainedOggFollowsEachLinksChannels)
{
    const auto dir = kv::test::makeTempDir("chain");
    // Right is left inverted: folded to mono the link is silent.
    const auto stereo = encodedTone(dir, "stereo", 44100, 2, "sine 440 vol 0.5 remix 1 1i");
    const auto mono = encodedTone(dir, "mono", 44100, 1, "sine 330");
    for (const ChainCase& c : {ChainCase{"stereo then mono", 2, 1}, ChainCase{"mono then stereo", 1, 2}}) {
        SCOPED_TRACE(c.name);
        const auto file = c.firstChannels == 2 ? chain(dir, stereo, mono) : chain(dir, mono, stereo);
        for (bool fromMemory : {false, true}) {
            auto bytes = kv::audio::readWholeFile(file.string());
            ASSERT_TRUE(bytes);
            auto decoder = fromMemory ? kv::audio::openDecoder(std::move(*bytes))
                                      : kv::audio::openDecoderFile(file.string());
            ASSERT_TRUE(decoder);
            EXPECT_EQ(decoder->channels(), c.firstChannels);
            EXPECT_EQ(decoder->rate(), 44100);
            const auto pcm = kv::audio::decodeAll(*decoder);
            ASSERT_TRUE(pcm);
            ASSERT_NEAR(double(pcm->frameCount()), 6 * 44100.0, 64.0);
            const auto second = [&](std::size_t frame, int channel) {
                return double(pcm->samples[frame * std::size_t(c.firstChannels) + std::size_t(channel)]);
            };
            double level = 0, difference = 0;
            for (std::size_t f = 160000; f < 180000; ++f) {
                if (c.firstChannels == 2) {
                    // The mono link sounds the same on both sides.
                    level += std::abs(second(f, 0));
                    difference += std::abs(second(f, 0) - second(f, 1));
                } else {
                    // The stereo link is folded to its average, which is silence.
                    level += std::abs(second(f - 3 * 44100, 0));
                    difference += std::abs(second(f, 0));
                }
            }
            EXPECT_GT(level, 1000.0);
            EXPECT_LT(difference, level * 0.02);
        }
    }
}

// A link at another rate would play at the wrong speed: the file is refused.
TEST(AudioDecoder, ChainedOggWhoseRatesDifferIsRefused)
{
    const auto dir = kv::test::makeTempDir("chain-rate");
    const auto fast = encodedTone(dir, "fast", 44100, 1, "sine 440");
    const auto slow = encodedTone(dir, "slow", 22050, 1, "sine 440");
    const auto file = chain(dir, fast, slow);
    EXPECT_FALSE(kv::audio::openDecoderFile(file.string()));
    auto bytes = kv::audio::readWholeFile(file.string());
    ASSERT_TRUE(bytes);
    EXPECT_FALSE(kv::audio::openDecoder(std::move(*bytes)));
    // Each link alone is a good file.
    EXPECT_TRUE(kv::audio::openDecoderFile(slow.string()));
}

// An Ogg Vorbis file cut short, at the end of one of its pages or inside one, is
// refused from disk and from memory, as a damaged file is, rather than played shorter.
TEST(AudioDecoder, OggCutShortIsRefused)
{
    const auto dir = kv::test::makeTempDir("cut-ogg");
    const auto whole = encodedTone(dir, "whole", 44100, 1, "sine 440");
    auto bytes = kv::audio::readWholeFile(whole.string());
    ASSERT_TRUE(bytes);
    // Where the last page starts: the file cut there ends on a whole page.
    std::size_t lastPage = 0;
    for (std::size_t i = 0; i + 4 <= bytes->size(); ++i)
        if (std::memcmp(bytes->data() + i, "OggS", 4) == 0)
            lastPage = i;
    ASSERT_GT(lastPage, bytes->size() / 2);
    ASSERT_TRUE(kv::audio::openDecoderFile(whole.string()));
    for (const std::size_t keep : {lastPage, bytes->size() * 2 / 3, bytes->size() - 1}) {
        SCOPED_TRACE("kept " + std::to_string(keep) + " of " + std::to_string(bytes->size()) + " bytes");
        const auto cut = dir / "cut.ogg";
        {
            std::ofstream out(cut, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(keep));
        }
        EXPECT_FALSE(kv::audio::openDecoderFile(cut.string()));
        EXPECT_FALSE(kv::audio::openDecoder(std::vector<std::uint8_t>(bytes->begin(), bytes->begin() + std::ptrdiff_t(keep))));
    }
}

} // namespace
