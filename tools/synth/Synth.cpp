// Synthesiser: turns a text score into an Ogg Vorbis file at 44100 Hz.
//
//   kv_synth <recipe.snd> <data folder> <stamp> <depfile>
//
// Recipe statements:
//   output <path>                 writes <path>.ogg
//   channels 1|2                  mono (default) or stereo
//   quality <q>                   Vorbis quality, -0.1 to 1 (default 0.4)
//   tempo <bpm>                   beats a minute for voices (default 120)
//   loop [beats]                  a music loop: the piece lasts exactly that many
//                                 beats (default: to the last note) and every tail
//                                 that runs past the end sounds again at the start,
//                                 so it repeats without a seam
//   echo <seconds> <feedback>     a feedback delay over the whole mix
//   level <dB>                    the file's loudness against its target (effects
//                                 and music each have one; default 0): a hover
//                                 sits below a click
//   variations <n> [shift=a,b,..] music: the score plays n times in one loop
//                                 (the loop's beats each time), pass k moved by
//                                 shift k semitones (a change of key)
//   instrument <name> [wave= attack= decay= sustain= release= volume= slide=
//                     vibrato=rate,depth fm=ratio,index fmdecay= cutoff= duty= detune=]
//   voice <instrument> [pan=] [gain=] [at=beats] [vary=a,b,..] <note>...
//       a note is <pitch>[+<pitch>...]:<beats>, a rest -:<beats>; "|" is a bar line;
//       vary gives the voice's own move on each pass of the variations: semitones
//       (+12 an octave up) or "-" to rest that pass (missing ones are 0)
//   hit <instrument> <pitch> [at=seconds] [length=seconds] [gain=] [pan=]
//       one sound event, for effects
// A pitch is a note name (C4, F#3, Bb5; A4 is 440 Hz) or a frequency in Hz.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/common/Recipe.h"
#include "tools/synth/Instrument.h"
#include "tools/synth/Loudness.h"

namespace {

using kvtools::Instrument;
using kvtools::Recipe;
using kvtools::Statement;

constexpr int kRate = 44100;

std::optional<double> pitchOf(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    if (std::isdigit(static_cast<unsigned char>(text[0]))) {
        const double hz = kvtools::parseNumber(text, -1.0);
        return hz > 0.0 ? std::optional<double>(hz) : std::nullopt;
    }
    static const std::map<char, int> steps{{'C', -9}, {'D', -7}, {'E', -5}, {'F', -4},
                                           {'G', -2}, {'A', 0},  {'B', 2}};
    const auto step = steps.find(char(std::toupper(static_cast<unsigned char>(text[0]))));
    if (step == steps.end())
        return std::nullopt;
    int semitone = step->second;
    size_t at = 1;
    if (at < text.size() && text[at] == '#') {
        ++semitone;
        ++at;
    } else if (at < text.size() && text[at] == 'b') {
        --semitone;
        ++at;
    }
    const double octave = kvtools::parseNumber(text.substr(at), -100.0);
    if (octave < -1.0 || octave > 9.0)
        return std::nullopt;
    semitone += int(octave - 4) * 12;
    return 440.0 * std::pow(2.0, semitone / 12.0);
}

std::uint32_t hashOf(const std::string& text)
{
    std::uint32_t h = 2166136261u;
    for (unsigned char c : text)
        h = (h ^ c) * 16777619u;
    return h;
}

struct Mix {
    int channels = 1;
    std::vector<float> left;
    std::vector<float> right;

    void add(const std::vector<float>& mono, double pan)
    {
        if (left.size() < mono.size()) {
            left.resize(mono.size(), 0.0f);
            right.resize(mono.size(), 0.0f);
        }
        // Equal-power panning; a mono piece keeps the left channel only.
        const double angle = (std::clamp(pan, -1.0, 1.0) + 1.0) * 0.25 * 3.14159265358979;
        const double l = channels == 1 ? 1.0 : std::cos(angle) * std::sqrt(2.0);
        const double r = channels == 1 ? 0.0 : std::sin(angle) * std::sqrt(2.0);
        for (size_t i = 0; i < mono.size(); ++i) {
            left[i] += float(mono[i] * l);
            right[i] += float(mono[i] * r);
        }
    }
};

bool encode(const Mix& mix, size_t frames, double quality, std::uint32_t serial, std::string& bytes)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, mix.channels, kRate, float(quality)) != 0) {
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, int(serial & 0x7FFFFFFF));
    ogg_packet header;
    ogg_packet commentPacket;
    ogg_packet codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) {
        bytes.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
        bytes.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
    }
    const size_t chunk = 4096;
    size_t done = 0;
    bool ended = false;
    while (!ended) {
        const size_t n = std::min(chunk, frames - done);
        if (n == 0) {
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, int(n));
            for (size_t i = 0; i < n; ++i) {
                buffer[0][i] = mix.left[done + i];
                if (mix.channels == 2)
                    buffer[1][i] = mix.right[done + i];
            }
            vorbis_analysis_wrote(&dsp, int(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    bytes.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
                    bytes.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
                    if (ogg_page_eos(&page))
                        ended = true;
                }
            }
        }
        if (n == 0)
            ended = true;
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return true;
}

// Numbers of a comma list ("0,+12,-"); "-" reads as nothing; nullopt on a bad item.
std::optional<std::vector<std::optional<double>>> listOf(const std::string& text)
{
    std::vector<std::optional<double>> items;
    size_t start = 0;
    while (!text.empty() && start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, comma - start);
        if (item == "-") {
            items.emplace_back(std::nullopt);
        } else {
            const double value = kvtools::parseNumber(!item.empty() && item[0] == '+' ? item.substr(1) : item, NAN);
            if (std::isnan(value))
                return std::nullopt;
            items.emplace_back(value);
        }
        start = comma + 1;
    }
    return items;
}

int fail(const std::string& message)
{
    std::cerr << message << "\n";
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5)
        return fail("usage: kv_synth <recipe> <data folder> <stamp> <depfile>");
    const std::optional<Recipe> recipe = Recipe::read(argv[1]);
    if (!recipe)
        return 1;
    kvtools::BuildRecord record;
    record.addInput(argv[1]);

    std::string output;
    Mix mix;
    double quality = 0.4;
    double tempo = 120.0;
    std::optional<double> loopBeats;
    bool loop = false;
    double echoTime = 0.0;
    double echoFeedback = 0.0;
    std::map<std::string, Instrument> instruments;
    std::uint32_t seed = 1;
    double lastBeat = 0.0;
    double level = 0.0;
    int passes = 1;
    std::vector<std::optional<double>> passShift;

    for (const Statement& s : recipe->statements) {
        const std::string& verb = s.verb();
        if (verb == "output") {
            output = s.word(1);
        } else if (verb == "channels") {
            mix.channels = s.number(1, 1) == 2 ? 2 : 1;
        } else if (verb == "quality") {
            quality = std::clamp(s.number(1, 0.4), -0.1, 1.0);
        } else if (verb == "tempo") {
            tempo = s.number(1, 120.0);
        } else if (verb == "loop") {
            loop = true;
            if (s.words.size() > 1)
                loopBeats = s.number(1, 0.0);
        } else if (verb == "level") {
            level = s.number(1, 0.0);
        } else if (verb == "variations") {
            passes = std::clamp(int(s.number(1, 1)), 1, 16);
            const auto shifts = listOf(s.option("shift"));
            if (!shifts)
                return fail(s.where() + "bad shift list " + s.option("shift"));
            passShift = *shifts;
            if (!loopBeats)
                return fail(s.where() + "variations need a loop of a given length first");
        } else if (verb == "echo") {
            echoTime = s.number(1, 0.0);
            echoFeedback = std::clamp(s.number(2, 0.0), 0.0, 0.9);
        } else if (verb == "instrument") {
            Instrument in;
            if (!in.read(s))
                return 1;
            instruments[s.word(1)] = in;
        } else if (verb == "voice" || verb == "hit") {
            const auto found = instruments.find(s.word(1));
            if (found == instruments.end())
                return fail(s.where() + "unknown instrument " + s.word(1));
            const Instrument& in = found->second;
            const double gain = s.optionNumber("gain", 1.0);
            std::vector<float> mono;
            if (verb == "hit") {
                const std::optional<double> f = pitchOf(s.word(2));
                if (!f)
                    return fail(s.where() + "bad pitch " + s.word(2));
                renderNote(in, *f, s.optionNumber("at", 0.0), s.optionNumber("length", 0.1), gain, kRate, ++seed,
                           mono);
            } else {
                const double beatSeconds = 60.0 / tempo;
                const auto varied = listOf(s.option("vary"));
                if (!varied)
                    return fail(s.where() + "bad vary list " + s.option("vary"));
                const std::vector<std::optional<double>>& vary = *varied;
                double beat = 0.0;
                for (int pass = 0; pass < passes; ++pass) {
                    const auto moveOf = [pass](const std::vector<std::optional<double>>& list) {
                        return size_t(pass) < list.size() ? list[size_t(pass)] : std::optional<double>(0.0);
                    };
                    const std::optional<double> own = moveOf(vary);
                    const std::optional<double> key = moveOf(passShift);
                    const bool silent = !own || !key;
                    const double transpose = std::pow(2.0, (own.value_or(0.0) + key.value_or(0.0)) / 12.0);
                    beat = s.optionNumber("at", 0.0) + pass * loopBeats.value_or(0.0);
                    for (size_t i = 2; i < s.words.size(); ++i) {
                        const std::string& token = s.words[i];
                        if (token == "|")
                            continue;
                        const size_t colon = token.rfind(':');
                        if (colon == std::string::npos)
                            return fail(s.where() + "note " + token + " needs :beats");
                        const double beats = kvtools::parseNumber(token.substr(colon + 1), -1.0);
                        if (beats <= 0.0)
                            return fail(s.where() + "bad length in " + token);
                        const std::string pitches = token.substr(0, colon);
                        if (pitches != "-") {
                            size_t start = 0;
                            while (start <= pitches.size()) {
                                const size_t plus = std::min(pitches.find('+', start), pitches.size());
                                const std::optional<double> f = pitchOf(pitches.substr(start, plus - start));
                                if (!f)
                                    return fail(s.where() + "bad pitch in " + token);
                                if (!silent)
                                    renderNote(in, *f * transpose, beat * beatSeconds, beats * beatSeconds * 0.95,
                                               gain, kRate, ++seed, mono);
                                start = plus + 1;
                            }
                        }
                        beat += beats;
                    }
                }
                lastBeat = std::max(lastBeat, beat);
            }
            mix.add(mono, s.optionNumber("pan", 0.0));
        } else {
            return fail(s.where() + "unknown statement " + verb);
        }
    }
    if (output.empty())
        return fail(std::string(argv[1]) + ": needs output");
    if (mix.left.empty())
        return fail(std::string(argv[1]) + ": makes no sound");

    // The echo runs past the end; a loop folds everything past its end back in.
    if (echoTime > 0.0 && echoFeedback > 0.0) {
        const size_t delay = size_t(std::lround(echoTime * kRate));
        const size_t tail = size_t(std::ceil(std::log(0.001) / std::log(echoFeedback))) * delay;
        mix.left.resize(mix.left.size() + tail, 0.0f);
        mix.right.resize(mix.right.size() + tail, 0.0f);
        for (size_t i = delay; i < mix.left.size(); ++i) {
            // Stereo echoes cross over for width.
            const float l = mix.left[i - delay];
            const float r = mix.right[i - delay];
            mix.left[i] += float(echoFeedback) * (mix.channels == 2 ? r : l);
            mix.right[i] += float(echoFeedback) * l;
        }
    }
    size_t frames = mix.left.size();
    if (loop) {
        const double beats = loopBeats ? *loopBeats * passes : lastBeat;
        frames = size_t(std::lround(beats * 60.0 / tempo * kRate));
        if (frames == 0)
            return fail(std::string(argv[1]) + ": the loop is empty");
        for (size_t i = frames; i < mix.left.size(); ++i) {
            mix.left[i % frames] += mix.left[i];
            mix.right[i % frames] += mix.right[i];
        }
        mix.left.resize(frames);
        mix.right.resize(frames);
    }
    // Every file is set to its loudness target plus its own level, then held under
    // the peak ceiling: first by a limiter on the mix, then, should the encoder's
    // ringing still pass the ceiling once decoded, by trimming the whole file.
    kvtools::Signal signal;
    signal.rate = kRate;
    signal.left.assign(mix.left.begin(), mix.left.begin() + long(frames));
    if (mix.channels == 2)
        signal.right.assign(mix.right.begin(), mix.right.begin() + long(frames));
    const bool music = output.rfind("music/", 0) == 0;
    const double target = (music ? kvtools::kMusicLoudness : kvtools::kEffectsLoudness) + level;
    const double loudness = kvtools::loudnessOf(signal);
    if (loudness <= -200.0)
        return fail(std::string(argv[1]) + ": makes no sound");
    const float scale = float(kvtools::fromDecibels(target - loudness));
    for (float& v : signal.left)
        v *= scale;
    for (float& v : signal.right)
        v *= scale;
    const double ceiling = kvtools::fromDecibels(kvtools::kPeakCeiling);
    kvtools::limitPeaks(signal, ceiling * kvtools::fromDecibels(-0.5));
    std::string bytes;
    for (int attempt = 0;; ++attempt) {
        Mix limited;
        limited.channels = mix.channels;
        limited.left = signal.left;
        limited.right = mix.channels == 2 ? signal.right : signal.left;
        bytes.clear();
        if (!encode(limited, frames, quality, hashOf(output), bytes))
            return fail(std::string(argv[1]) + ": the Vorbis encoder refused the settings");
        const std::optional<kvtools::Signal> decoded = kvtools::decodeOgg(bytes);
        if (!decoded)
            return fail(std::string(argv[1]) + ": the encoded file does not decode");
        const double peak = kvtools::truePeakOf(*decoded);
        if (peak <= ceiling * kvtools::fromDecibels(-0.1))
            break;
        if (attempt == 8)
            return fail(std::string(argv[1]) + ": cannot be held under the peak ceiling");
        const float trim = float(ceiling * kvtools::fromDecibels(-0.2) / peak);
        for (float& v : signal.left)
            v *= trim;
        for (float& v : signal.right)
            v *= trim;
    }
    if (!kvtools::writeFileAtomically(kvtools::joinPath(argv[2], output + ".ogg"), bytes))
        return fail(output + ".ogg: cannot be written");
    return record.write(argv[3], argv[4]) ? 0 : 1;
}
