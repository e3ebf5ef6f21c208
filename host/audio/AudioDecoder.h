#pragma once
// Decoders that turn sound files (Ogg Vorbis, WAV) into float PCM.
//
// A decoder reads a file incrementally: music streams pull a few thousand frames
// at a time while they play; samples are decoded whole once with decodeAll().
// A chained Ogg Vorbis file reads with the channels of its first link (later
// links are converted) and is refused when its links differ in rate.
// A decoder belongs to one owner and is not thread-safe; the mixer only touches
// its decoders under its own lock.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kv::audio {

// Interleaved float frames, 1 or 2 channels, at `rate` frames per second.
struct Pcm {
    int channels = 0;
    int rate = 0;
    std::vector<float> samples;

    [[nodiscard]] std::size_t frameCount() const
    {
        return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    }
};

class AudioDecoder {
public:
    virtual ~AudioDecoder() = default;
    // 1 or 2 (files with more channels give their first two).
    [[nodiscard]] virtual int channels() const = 0;
    [[nodiscard]] virtual int rate() const = 0;
    // Up to `maxFrames` interleaved frames into `out`; 0 at the end of the file,
    // negative on a decoding error.
    virtual int read(float* out, int maxFrames) = 0;
    // Back to the first frame; false when the file cannot seek.
    virtual bool rewind() = 0;
};

// A decoder over a whole file held in memory (the decoder keeps the bytes);
// null when the bytes are neither WAV nor Ogg Vorbis or are malformed.
std::unique_ptr<AudioDecoder> openDecoder(std::vector<std::uint8_t> bytes);

// A decoder over a file on disk; Ogg Vorbis is read from disk as it plays.
std::unique_ptr<AudioDecoder> openDecoderFile(const std::string& path);

// The whole content of a decoder; nothing when it fails before the end.
std::optional<Pcm> decodeAll(AudioDecoder& decoder);

// Reads a whole file; nothing when it cannot be read.
std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path);

} // namespace kv::audio
