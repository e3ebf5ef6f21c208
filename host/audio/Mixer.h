#pragma once
// Our software mixer: samples and music streams played on a fixed set of channels,
// mixed into signed 16-bit stereo at the output rate.
//
// What it offers is what the framework's sound layer needs: samples loaded whole
// (from a file or from memory, WAV or Ogg Vorbis, folded to mono), each set to loop
// or play once; channels with volume 0..255, pan 1..255 (128 centre; 0 also means
// hard left), frequency 100..705600 Hz (linear resampling), pause and stop; an
// effects master volume that scales every channel whose volume was set the plain
// way, while channels set with an absolute volume (music) ignore it; music streams
// decoded a block at a time while they play, looping without a gap, seekable, with
// sync points stored.
//
// Channel handles are positive: the channel's index in the low bits and a
// generation count above them, bumped whenever the channel is given out again, so a
// handle that outlived its sound never touches the sound now on that channel.
// Sample and stream ids are never reused; 0 is "none" and every call ignores it.
//
// Every operation takes one lock and may be called from any thread (the resource
// loader loads samples while the main thread plays, and the output device pulls
// mix() from its own thread). Decoding a sample file happens outside the lock.
// The mixer does not own an output: AudioSystem attaches the SDL device, and tests
// pull mix() by hand.
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/audio/AudioDecoder.h"

namespace kv::audio {

inline constexpr int kOutputRate = 44100;
inline constexpr int kChannelCount = 32;
inline constexpr int kMaxChannelCount = 64;
inline constexpr int kMinFrequency = 100;
inline constexpr int kMaxFrequency = 705600;
inline constexpr int kPanLeft = 0;
inline constexpr int kPanCentre = 128;
inline constexpr int kPanRight = 255;
inline constexpr int kMaxVolume = 255;
inline constexpr int kNoChannel = -1;

enum class LoopMode { Once, Loop };

using SampleId = std::uint32_t;
using StreamId = std::uint32_t;

struct SyncPoint {
    std::uint32_t frame = 0;
    std::string name;
};

// What a channel is doing; for tests and diagnostics.
struct ChannelInfo {
    bool paused = false;
    bool absoluteVolume = false;
    int volume = 0;
    int pan = kPanCentre;
    int frequency = 0;
    bool isStream = false;
};

class Mixer {
public:
    explicit Mixer(int outputRate = kOutputRate, int channelCount = kChannelCount);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    [[nodiscard]] int outputRate() const { return m_outputRate; }
    [[nodiscard]] int channelCount() const;

    // --- Samples ------------------------------------------------------------------
    // 0 when the file cannot be read or decoded.
    SampleId loadSample(const std::string& path, LoopMode mode);
    SampleId loadSample(std::span<const std::uint8_t> bytes, LoopMode mode);
    // Frees the sample and stops the channels playing it.
    void freeSample(SampleId sample);
    bool setSampleMode(SampleId sample, LoopMode mode);
    // Length in frames at the sample's own rate; 0 for an unknown sample.
    [[nodiscard]] std::uint32_t sampleLength(SampleId sample) const;
    // The sample's own rate in Hz; 0 for an unknown sample.
    [[nodiscard]] int sampleFrequency(SampleId sample) const;

    // --- Channels -----------------------------------------------------------------
    // Starts the sample on a free channel at full volume, centred, at its own rate,
    // with the sample's loop mode; the handle, or kNoChannel when no channel is free
    // or the sample is unknown.
    int play(SampleId sample, bool paused = false);
    bool stop(int channel);
    bool setPaused(int channel, bool paused);
    bool setVolume(int channel, int volume);         // 0..255, times the effects master
    bool setVolumeAbsolute(int channel, int volume); // 0..255, master ignored
    bool setPan(int channel, int pan);               // 0..255, 128 centre
    bool setFrequency(int channel, int frequency);   // clamped to 100..705600 Hz
    // True while the handle's sound holds its channel (paused counts).
    [[nodiscard]] bool isPlaying(int channel) const;
    [[nodiscard]] bool channelInfo(int channel, ChannelInfo& info) const;
    [[nodiscard]] int playingChannelCount() const;

    void setEffectsMasterVolume(int volume); // 0..255
    [[nodiscard]] int effectsMasterVolume() const;

    // --- Music streams --------------------------------------------------------------
    // Opens a stream (its header only; the music is decoded while it plays); 0 when
    // the file cannot be opened.
    StreamId openStream(const std::string& path, LoopMode mode);
    // Stops and forgets the stream; false for an unknown id.
    bool closeStream(StreamId stream);
    // Plays the stream on a free channel from where it stands. A stream that is
    // already on a channel keeps playing there (unpaused) and keeps its handle.
    int playStream(StreamId stream, bool paused = false);
    // Stops the stream's channel and sets it back to its beginning.
    bool stopStream(StreamId stream);
    // Moves the stream to `frame` of its file (0 restarts it).
    bool setStreamPosition(StreamId stream, std::uint32_t frame);
    [[nodiscard]] std::uint32_t streamPosition(StreamId stream) const;
    bool addSyncPoint(StreamId stream, std::uint32_t frame, std::string name);
    [[nodiscard]] std::vector<SyncPoint> syncPoints(StreamId stream) const;
    [[nodiscard]] int streamChannel(StreamId stream) const;

    // --- Recording ------------------------------------------------------------------
    // From startRecording() on, every operation that changes a sound and succeeds is
    // noted as one line ("play paused", "volume 127", "pan 128", "stop", ...), so
    // tests can check which calls were made and in what order.
    void startRecording();
    [[nodiscard]] std::vector<std::string> takeRecording();

    // --- Output -------------------------------------------------------------------
    // Mixes `frames` stereo frames (interleaved left, right) and advances every
    // playing channel by that much.
    void mix(std::int16_t* out, int frames);

private:
    struct SampleData;
    struct Stream;
    struct Channel;

    [[nodiscard]] Channel* lookup(int handle);
    [[nodiscard]] const Channel* lookup(int handle) const;
    Channel* allocate();
    template <class Change>
    bool updateChannel(int handle, Change&& change);
    int handleOf(const Channel& channel) const;
    void release(Channel& channel);
    void releaseStreamChannel(Stream& stream);
    int startSample(SampleId sample, bool paused);
    int startStream(StreamId stream, bool paused);
    SampleId addSample(std::unique_ptr<AudioDecoder> decoder, LoopMode mode);
    void mixChannel(Channel& channel, float* acc, int frames);
    static bool fillStream(Stream& stream, std::uint64_t frame);
    bool note(bool ok, std::string line);

    const int m_outputRate;
    mutable std::mutex m_mutex;
    std::vector<Channel> m_channels;
    std::unordered_map<SampleId, std::shared_ptr<SampleData>> m_samples;
    std::unordered_map<StreamId, std::unique_ptr<Stream>> m_streams;
    SampleId m_nextSample = 1;
    StreamId m_nextStream = 1;
    int m_effectsMaster = kMaxVolume;
    std::vector<float> m_accumulator;
    std::mutex m_recordMutex;
    bool m_recording = false;
    std::vector<std::string> m_record;
};

} // namespace kv::audio
