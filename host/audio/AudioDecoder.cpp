/*
 * Opens WAV and Ogg Vorbis sound and delivers it as interleaved float samples, in mono or stereo.
 * openDecoder() and openDecoderFile() choose the decoder by the leading bytes, and a sound that
 * fails its checks gives null instead of a decoder. Both decoders count in frames, one sample per
 * output channel, and return 0 from read() at the end. decodeAll() drains either kind into one
 * Pcm. WAV data is held in memory throughout, while an Ogg file on disk is decoded from the file
 * as it is read.
 */
#include "host/audio/AudioDecoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <vorbis/vorbisfile.h>

#include "host/DebugOutput.h"

namespace kv::audio {

namespace {

// Built byte by byte, so neither the machine's byte order nor the alignment of p matters: 44 AC 00
// 00 gives 0xAC44 = 44100. Needs four readable bytes.
std::uint32_t readLe32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

std::uint16_t readLe16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

// ---------------------------------------------------------------------------------------
// WAV: PCM 8/16/24/32-bit and 32-bit float, read straight from the bytes.

class WavDecoder final : public AudioDecoder {
public:
    // Null when parse() refuses the header. Afterwards read() may rely on non-zero channels and
    // sample size.
    static std::unique_ptr<WavDecoder> open(std::vector<std::uint8_t> bytes)
    {
        auto decoder = std::unique_ptr<WavDecoder>(new WavDecoder(std::move(bytes)));
        if (!decoder->parse())
            return nullptr;
        return decoder;
    }

    // Files with more than two channels play their first two; read() passes over the others.
    int channels() const override { return std::min(m_fileChannels, 2); }
    int rate() const override { return m_rate; }

    // Delivers whole frames only. With 1002 bytes left of 16-bit stereo, a frame is 4 bytes, so
    // 250 frames remain and the odd 2 bytes are never read. A negative maxFrames counts as 0.
    int read(float* out, int maxFrames) override
    {
        const int frameBytes = m_fileChannels * m_bytesPerSample;
        const std::size_t left = (m_dataSize - m_position) / static_cast<std::size_t>(frameBytes);
        const int frames = static_cast<int>(std::min<std::size_t>(left, static_cast<std::size_t>(std::max(maxFrames, 0))));
        const int outChannels = channels();
        for (int f = 0; f < frames; ++f) {
            const std::uint8_t* frame = m_bytes.data() + m_dataOffset + m_position;
            for (int c = 0; c < outChannels; ++c)
                *out++ = sampleAt(frame + c * m_bytesPerSample);
            // Advances by the file's full frame, not by the channels copied, so unread channels do
            // not shift the next frame.
            m_position += static_cast<std::size_t>(frameBytes);
        }
        return frames;
    }

    bool rewind() override
    {
        m_position = 0;
        return true;
    }

private:
    explicit WavDecoder(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    // Walks the chunks until the first data chunk, skipping those it does not know. Fails when the
    // data chunk comes before the format or is missing.
    bool parse()
    {
        const std::size_t size = m_bytes.size();
        if (size < 12 || std::memcmp(m_bytes.data(), "RIFF", 4) != 0 ||
            std::memcmp(m_bytes.data() + 8, "WAVE", 4) != 0)
            return false;
        bool haveFormat = false;
        // Past "RIFF", the overall size and "WAVE". That overall size is not consulted; the real
        // number of bytes sets the limit.
        std::size_t pos = 12;
        while (pos + 8 <= size) {
            const std::uint8_t* chunk = m_bytes.data() + pos;
            const std::size_t chunkSize = readLe32(chunk + 4);
            const std::size_t body = pos + 8;
            // A chunk may claim more than the file holds. Clipping it keeps the reads inside
            // m_bytes and lets a shortened data chunk play as far as it goes.
            const std::size_t available = std::min(chunkSize, size - body);
            if (std::memcmp(chunk, "fmt ", 4) == 0) {
                if (available < 16)
                    return false;
                const std::uint8_t* fmt = m_bytes.data() + body;
                std::uint16_t tag = readLe16(fmt);
                m_fileChannels = readLe16(fmt + 2);
                m_rate = static_cast<int>(readLe32(fmt + 4));
                const int bits = readLe16(fmt + 14);
                // The extensible format keeps its true tag in the sub-format, whose first two
                // bytes are bytes 24 and 25 of the chunk; hence the 26.
                if (tag == 0xFFFE && available >= 26)
                    tag = readLe16(fmt + 24); // the sub-format's leading code
                m_float = tag == 3;
                if ((tag != 1 && tag != 3) || (m_float && bits != 32) ||
                    (bits != 8 && bits != 16 && bits != 24 && bits != 32))
                    return false;
                m_bytesPerSample = bits / 8;
                haveFormat = true;
            } else if (std::memcmp(chunk, "data", 4) == 0) {
                // Without the format, the size of a sample is unknown.
                if (!haveFormat)
                    return false;
                m_dataOffset = body;
                m_dataSize = available;
                // Zero channels would make read() divide by zero. A rate too large for int has
                // turned negative by now and is refused as well.
                return m_fileChannels > 0 && m_rate > 0;
            }
            // Chunks are padded to an even length: one of 5 bytes moves pos on by 8 + 5 + 1 = 14.
            // A size past the end of the file ends the loop.
            pos = body + chunkSize + (chunkSize & 1);
        }
        return false;
    }

    // Scales integers to -1 up to just below 1. Float samples are passed on as stored, without
    // clamping.
    float sampleAt(const std::uint8_t* p) const
    {
        switch (m_bytesPerSample) {
        case 1:
            // 8-bit samples are unsigned with silence at 128: 0 gives -1, 255 about 0.992.
            return (float(p[0]) - 128.0f) / 128.0f;
        case 2:
            return float(std::int16_t(readLe16(p))) / 32768.0f;
        case 3: {
            // The three bytes go into the top of the word, so the sample's sign bit becomes the
            // word's and the 32-bit divisor fits. 00 00 40 becomes 0x40000000, which is 0.5.
            const std::int32_t v = std::int32_t(std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]) << 16 |
                                                 std::uint32_t(p[2]) << 24);
            return float(v) / 2147483648.0f;
        }
        default: {
            const std::uint32_t bits = readLe32(p);
            if (m_float) {
                float v;
                std::memcpy(&v, &bits, sizeof v);
                return v;
            }
            return float(std::int32_t(bits)) / 2147483648.0f;
        }
        }
    }

    std::vector<std::uint8_t> m_bytes;
    std::size_t m_dataOffset = 0;
    std::size_t m_dataSize = 0;
    std::size_t m_position = 0;
    int m_fileChannels = 0;
    int m_rate = 0;
    int m_bytesPerSample = 2;
    bool m_float = false;
};

// ---------------------------------------------------------------------------------------
// Ogg Vorbis through libvorbisfile, from memory or from a file on disk.

struct MemorySource {
    // The library keeps a pointer to this object while the decoder is open, so it must not move.
    std::vector<std::uint8_t> bytes;
    // Never beyond bytes.size(): memoryRead() and memorySeek() both keep to that, and the
    // subtraction in memoryRead() depends on it.
    std::size_t position = 0;
};

// Follows fread: counts items, not bytes, and returns fewer near the end. With 3000 bytes left, a
// request for 8500 items of size 1 gets 3000; at the end it gets 0.
std::size_t memoryRead(void* ptr, std::size_t size, std::size_t count, void* source)
{
    auto* src = static_cast<MemorySource*>(source);
    if (size == 0)
        return 0;
    const std::size_t items = std::min(count, (src->bytes.size() - src->position) / size);
    std::memcpy(ptr, src->bytes.data() + src->position, items * size);
    src->position += items * size;
    return items;
}

int memorySeek(void* source, ogg_int64_t offset, int whence)
{
    auto* src = static_cast<MemorySource*>(source);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<ogg_int64_t>(src->position);
    else if (whence == SEEK_END)
        base = static_cast<ogg_int64_t>(src->bytes.size());
    const ogg_int64_t target = base + offset;
    // The end itself is a valid target, which lets the library measure the length by seeking
    // there. A refused seek leaves the position unchanged.
    if (target < 0 || target > static_cast<ogg_int64_t>(src->bytes.size()))
        return -1;
    src->position = static_cast<std::size_t>(target);
    return 0;
}

long memoryTell(void* source) { return static_cast<long>(static_cast<MemorySource*>(source)->position); }

// Whether the bytes end with a whole Ogg page that closes its stream. A file cut
// short, at a page's end or inside one, lacks it and would otherwise play part of
// itself without a word.
bool endsWithLastPage(const std::uint8_t* tail, std::size_t n)
{
    constexpr std::size_t kHeader = 27;
    if (n < kHeader)
        return false;
    // Searches backwards from the last place a header could fit; for n = 30 that means i = 3, 2,
    // 1, 0.
    for (std::size_t i = n - kHeader + 1; i-- > 0;) {
        if (std::memcmp(tail + i, "OggS", 4) != 0)
            continue;
        const std::size_t segments = tail[i + 26];
        if (n - i < kHeader + segments)
            continue;
        // Byte 26 counts the segments, and the table after the header holds their lengths. Lengths
        // of 255 and 10 make a page of 27 + 2 + 265 = 294 bytes.
        std::size_t size = kHeader + segments;
        for (std::size_t s = 0; s < segments; ++s)
            size += tail[i + kHeader + s];
        // The page must end exactly with the data, so an "OggS" that merely occurs inside a page's
        // content is normally passed over. The flag 0x04 marks the last page of a stream.
        if (i + size == n)
            return (tail[i + 5] & 0x04) != 0;
    }
    return false;
}

// The largest Ogg page: its header, 255 lacing values and 255 segments of 255 bytes.
constexpr std::size_t kLargestPage = 27 + 255 + 255 * 255;

// Reads just the last 65307 bytes, or the whole file if smaller: a page that ends the file cannot
// begin earlier than that.
bool fileEndsWithLastPage(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    const std::streamoff from = std::max<std::streamoff>(0, size - static_cast<std::streamoff>(kLargestPage));
    std::vector<std::uint8_t> tail(static_cast<std::size_t>(size - from));
    in.seekg(from);
    if (!in || !in.read(reinterpret_cast<char*>(tail.data()), static_cast<std::streamsize>(tail.size())))
        return false;
    return endsWithLastPage(tail.data(), tail.size());
}

void reportCutShort(const std::string& name)
{
    kv::host::debugOutput("The Ogg Vorbis file " + name + " was refused: it ends before its last page (cut short).\n");
}

class VorbisDecoder final : public AudioDecoder {
public:
    static std::unique_ptr<VorbisDecoder> openMemory(std::vector<std::uint8_t> bytes)
    {
        // Checked while the bytes are still here; they are moved into the decoder below.
        if (!endsWithLastPage(bytes.data(), bytes.size())) {
            reportCutShort("in memory");
            return nullptr;
        }
        auto decoder = std::unique_ptr<VorbisDecoder>(new VorbisDecoder());
        decoder->m_memory = std::make_unique<MemorySource>();
        decoder->m_memory->bytes = std::move(bytes);
        // There is no close callback because the decoder owns the memory.
        const ov_callbacks callbacks{memoryRead, memorySeek, nullptr, memoryTell};
        if (ov_open_callbacks(decoder->m_memory.get(), &decoder->m_file, nullptr, 0, callbacks) != 0)
            return nullptr;
        // Set only after a successful open, so the destructor does not clear a file the library
        // never opened. If describe() refuses, the destructor does the clean-up.
        decoder->m_open = true;
        return decoder->describe("in memory") ? std::move(decoder) : nullptr;
    }

    static std::unique_ptr<VorbisDecoder> openFile(const std::string& path)
    {
        if (!fileEndsWithLastPage(path)) {
            reportCutShort("'" + path + "'");
            return nullptr;
        }
        auto decoder = std::unique_ptr<VorbisDecoder>(new VorbisDecoder());
        if (ov_fopen(path.c_str(), &decoder->m_file) != 0)
            return nullptr;
        decoder->m_open = true;
        return decoder->describe("'" + path + "'") ? std::move(decoder) : nullptr;
    }

    ~VorbisDecoder() override
    {
        // The members are destroyed after this body, so m_memory still exists while the library
        // lets go of it.
        if (m_open)
            ov_clear(&m_file);
    }

    int channels() const override { return std::min(m_fileChannels, 2); }
    int rate() const override { return m_rate; }

    // The library returns as many frames as it has at hand, often fewer than asked, so the loop
    // runs until maxFrames or the end. On an error the frames already decoded are returned first;
    // -1 appears only when there are none.
    int read(float* out, int maxFrames) override
    {
        int done = 0;
        const int outChannels = channels();
        while (done < maxFrames) {
            float** pcm = nullptr;
            int link = 0;
            const long got = ov_read_float(&m_file, &pcm, maxFrames - done, &link);
            if (got == OV_HOLE)
                continue; // a gap in the page stream: decoding resumes after it
            if (got < 0)
                return done > 0 ? done : -1;
            if (got == 0)
                break;
            // Each link of a chained file has its own channels; never index past them.
            const vorbis_info* info = ov_info(&m_file, link);
            // describe() has compared the rates already; the test is repeated here for the link
            // actually being decoded.
            if (!info || info->channels < 1 || info->rate != m_rate)
                return done > 0 ? done : -1;
            const int linkChannels = info->channels;
            for (long f = 0; f < got; ++f) {
                // A stereo link in a file that began in mono is averaged: 0.5 and 0.25 give 0.375.
                // More than two channels mix only their first two.
                if (outChannels == 1 && linkChannels >= 2) {
                    *out++ = 0.5f * (pcm[0][f] + pcm[1][f]);
                } else {
                    // The library keeps one array per channel, and the output alternates between
                    // them. A mono link in a stereo file has linkChannels - 1 = 0, so both sides
                    // get its one channel.
                    for (int c = 0; c < outChannels; ++c)
                        *out++ = pcm[std::min(c, linkChannels - 1)][f];
                }
            }
            done += static_cast<int>(got);
        }
        return done;
    }

    bool rewind() override { return ov_pcm_seek(&m_file, 0) == 0; }

private:
    VorbisDecoder() = default;

    // The first link sets the channels and the rate. Later links are converted to
    // those channels as they are read; a file whose links differ in rate is refused,
    // since it would play part of itself at the wrong speed.
    bool describe(const std::string& name)
    {
        const vorbis_info* info = ov_info(&m_file, 0);
        if (!info || info->channels < 1 || info->rate < 1)
            return false;
        m_fileChannels = info->channels;
        m_rate = static_cast<int>(info->rate);
        const long links = ov_streams(&m_file);
        // Starts at 1, since link 0 is what the others are compared with. A different number of
        // channels is no reason to refuse; read() converts it.
        for (long link = 1; link < links; ++link) {
            const vorbis_info* other = ov_info(&m_file, static_cast<int>(link));
            if (!other || other->channels < 1 || other->rate != info->rate) {
                kv::host::debugOutput("The Ogg Vorbis file " + name + " was refused: its link " + std::to_string(link) +
                                      " plays at " + std::to_string(other ? other->rate : 0) + " Hz, its first at " +
                                      std::to_string(info->rate) + " Hz.\n");
                return false;
            }
        }
        return true;
    }

    OggVorbis_File m_file{};
    std::unique_ptr<MemorySource> m_memory;
    bool m_open = false;
    int m_fileChannels = 0;
    int m_rate = 0;
};

// The length is compared first, so short or empty data is not read past its end.
bool startsWith(const std::vector<std::uint8_t>& bytes, const char* magic)
{
    const std::size_t n = std::strlen(magic);
    return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
}

} // namespace

// Takes the bytes over; the decoder keeps them for as long as it lives. Null for data that starts
// with neither mark.
std::unique_ptr<AudioDecoder> openDecoder(std::vector<std::uint8_t> bytes)
{
    if (startsWith(bytes, "RIFF"))
        return WavDecoder::open(std::move(bytes));
    if (startsWith(bytes, "OggS"))
        return VorbisDecoder::openMemory(std::move(bytes));
    return nullptr;
}

// Ogg files stay on disk and are decoded from there; other files are loaded whole and sent through
// openDecoder(). A file shorter than four bytes gives null.
std::unique_ptr<AudioDecoder> openDecoderFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    if (!in.read(magic, sizeof magic))
        return nullptr;
    in.close();
    if (std::memcmp(magic, "OggS", 4) == 0)
        return VorbisDecoder::openFile(path);
    auto bytes = readWholeFile(path);
    return bytes ? openDecoder(std::move(*bytes)) : nullptr;
}

// Decodes from where the decoder stands, without rewinding it first. An error at any point
// discards what was gathered and gives nullopt.
std::optional<Pcm> decodeAll(AudioDecoder& decoder)
{
    Pcm pcm;
    pcm.channels = decoder.channels();
    pcm.rate = decoder.rate();
    constexpr int kBlock = 4096;
    // read() counts frames but fills samples, so a stereo block needs 4096 * 2 = 8192 floats.
    std::vector<float> block(static_cast<std::size_t>(kBlock * pcm.channels));
    for (;;) {
        const int got = decoder.read(block.data(), kBlock);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        // Only the part just filled is appended: 1000 stereo frames add 2000 samples.
        pcm.samples.insert(pcm.samples.end(), block.begin(), block.begin() + got * pcm.channels);
    }
    return pcm;
}

// An empty file gives an empty vector; nullopt means that it could not be opened or that reading
// failed.
std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // Stream buffer iterators take the raw bytes; formatted reading would skip those that look
    // like white space.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

} // namespace kv::audio
