/*
 * Makes test sounds in memory and stores them as files. sineWave yields interleaved float samples,
 * which makeWav packs as 16-bit PCM and makeOggVorbis compresses; both return a complete file
 * image that writeBytes can put on disk. The samples carry no format of their own, so the same
 * channel count and rate must be passed at each step.
 */
#include "tests/support/SoundFixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>

#include <vorbis/vorbisenc.h>

namespace kv::test {

std::vector<float> sineWave(double hz, int rate, int frames, int channels, float amplitude)
{
    std::vector<float> samples;
    samples.reserve(static_cast<std::size_t>(frames * channels));
    for (int f = 0; f < frames; ++f) {
        // The phase comes from the frame index, not a running sum, so rounding does not build up:
        // 1000 Hz at rate 8000 peaks at frame 2.
        const float v = amplitude * float(std::sin(2.0 * std::numbers::pi * hz * f / rate));
        for (int c = 0; c < channels; ++c)
            samples.push_back(v);
    }
    return samples;
}

namespace {
// Low byte first, as WAV wants on any host: 0x1234 becomes 34 12.
void put16(std::vector<std::uint8_t>& out, unsigned v)
{
    out.push_back(std::uint8_t(v & 0xFF));
    out.push_back(std::uint8_t(v >> 8 & 0xFF));
}
void put32(std::vector<std::uint8_t>& out, unsigned v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void putTag(std::vector<std::uint8_t>& out, const char* tag)
{
    // Byte by byte: GCC 12 takes a range insert into the empty vector for an overflow.
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(tag[i]));
}
} // namespace

std::vector<std::uint8_t> makeWav(const std::vector<float>& samples, int channels, int rate)
{
    const unsigned dataBytes = unsigned(samples.size() * 2);
    std::vector<std::uint8_t> out;
    putTag(out, "RIFF");
    // The size leaves out the tag and itself: 4 for WAVE, 24 for the fmt chunk and 8 for the data
    // header make 36.
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);
    put16(out, unsigned(channels));
    put32(out, unsigned(rate));
    put32(out, unsigned(rate * channels * 2));
    put16(out, unsigned(channels * 2));
    put16(out, 16);
    putTag(out, "data");
    put32(out, dataBytes);
    // Clamping first keeps the scaled value within 16 bits: 1.5 is stored as 32767, -1.5 as
    // -32767.
    for (float s : samples)
        put16(out, unsigned(std::uint16_t(std::int16_t(std::lrint(std::clamp(s, -1.0f, 1.0f) * 32767.0f)))));
    return out;
}

std::vector<std::uint8_t> makeOggVorbis(const std::vector<float>& samples, int channels, int rate)
{
    std::vector<std::uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.4f) != 0)
        std::abort();
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);

    auto append = [&out](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    // Flushing forces out a part-filled page, so the audio starts on a page of its own, as Ogg
    // Vorbis requires.
    while (ogg_stream_flush(&stream, &page) != 0)
        append(page);

    const int frames = int(samples.size()) / channels;
    constexpr int kChunk = 1024;
    // 2500 frames go in as 1024, 1024 and 452; the fourth pass has n below zero and only marks the
    // end. Empty input does so on its first pass.
    for (int start = 0;; start += kChunk) {
        const int n = std::min(kChunk, frames - start);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, n);
            for (int f = 0; f < n; ++f)
                for (int c = 0; c < channels; ++c)
                    buffer[c][f] = samples[std::size_t((start + f) * channels + c)];
        }
        vorbis_analysis_wrote(&dsp, std::max(n, 0)); // 0 marks the end
        // One chunk may complete no block or several, so blocks and their packets are drained
        // before more samples go in.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    append(page);
            }
        }
        if (n <= 0)
            break;
    }
    while (ogg_stream_flush(&stream, &page) != 0)
        append(page);

    // Cleared in reverse order of set-up; info goes last because the encoder state refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace kv::test
