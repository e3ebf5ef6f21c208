#include "host/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kv::audio {

namespace {

constexpr int kIndexBits = 6; // room for kMaxChannelCount channels
constexpr std::uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr std::uint32_t kMaxGeneration = (1u << (31 - kIndexBits)) - 1;
constexpr int kStreamBlock = 4096;

int clampInt(int value, int low, int high) { return std::min(std::max(value, low), high); }

// Balance pan that keeps the centre at full level on both sides.
void panGains(int pan, float gain, float& left, float& right)
{
    left = gain * std::min(1.0f, float(kPanRight - pan) / 127.0f);
    right = gain * std::min(1.0f, float(pan) / 128.0f);
}

// The mix, clamped to full scale, rounded to the nearest 16-bit value (ties to even,
// as lrint rounds in the default mode). SSE2's conversion rounds the same way and takes
// four values at a time where lrint is a library call for each; a NaN gives 0 either way.
#if defined(__SSE2__)
__m128i toSamples4(const float* mix)
{
    const __m128 x = _mm_loadu_ps(mix);
    const __m128 scaled = _mm_mul_ps(_mm_min_ps(_mm_max_ps(x, _mm_set1_ps(-1.0f)), _mm_set1_ps(1.0f)),
                                     _mm_set1_ps(32767.0f));
    return _mm_andnot_si128(_mm_castps_si128(_mm_cmpunord_ps(x, x)), _mm_cvtps_epi32(scaled));
}
#endif

void toSamples(const std::vector<float>& mix, std::int16_t* out)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= mix.size(); i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(toSamples4(&mix[i]), toSamples4(&mix[i + 4])));
#endif
    for (; i < mix.size(); ++i)
        out[i] = static_cast<std::int16_t>(std::lrint(std::clamp(mix[i], -1.0f, 1.0f) * 32767.0f));
}

} // namespace

struct Mixer::SampleData {
    std::vector<std::int16_t> frames; // mono
    int rate = 0;
    LoopMode mode = LoopMode::Once;
};

struct Mixer::Stream {
    std::unique_ptr<AudioDecoder> decoder;
    LoopMode mode = LoopMode::Once;
    std::vector<SyncPoint> syncPoints;
    int channel = kNoChannel;
    // Decoded frames not yet played: frame `bufferStart` of the play sequence (which
    // counts on across loops) is at the front of `buffer`.
    std::vector<float> buffer;
    std::uint64_t bufferStart = 0;
    std::uint64_t sequenceOrigin = 0; // file frame at sequence frame 0
    std::uint64_t fileLength = 0;     // known once the end was reached
    bool ended = false;
    std::vector<float> block;

    [[nodiscard]] int channels() const { return decoder->channels(); }
    [[nodiscard]] std::uint64_t bufferedFrames() const
    {
        return buffer.size() / static_cast<std::size_t>(channels());
    }
    void reset()
    {
        decoder->rewind();
        buffer.clear();
        bufferStart = 0;
        sequenceOrigin = 0;
        ended = false;
    }
};

struct Mixer::Channel {
    std::uint32_t generation = 0;
    bool inUse = false;
    bool paused = false;
    bool absolute = false;
    int volume = kMaxVolume;
    int pan = kPanCentre;
    int frequency = 0;
    LoopMode mode = LoopMode::Once;
    std::shared_ptr<SampleData> sample;
    Stream* stream = nullptr; // owned by m_streams; cleared before the stream goes
    double position = 0.0;
};

Mixer::Mixer(int outputRate, int channelCount)
    : m_outputRate(outputRate > 0 ? outputRate : kOutputRate),
      m_channels(static_cast<std::size_t>(clampInt(channelCount, 1, kMaxChannelCount)))
{
}

Mixer::~Mixer() = default;

int Mixer::channelCount() const { return static_cast<int>(m_channels.size()); }

// ---------------------------------------------------------------------------------------
// Channels

Mixer::Channel* Mixer::lookup(int handle)
{
    return const_cast<Channel*>(static_cast<const Mixer*>(this)->lookup(handle));
}

const Mixer::Channel* Mixer::lookup(int handle) const
{
    if (handle <= 0)
        return nullptr;
    const std::uint32_t bits = static_cast<std::uint32_t>(handle);
    const std::uint32_t index = bits & kIndexMask;
    if (index >= m_channels.size())
        return nullptr;
    const Channel& channel = m_channels[index];
    if (!channel.inUse || channel.generation != bits >> kIndexBits)
        return nullptr;
    return &channel;
}

int Mixer::handleOf(const Channel& channel) const
{
    const auto index = static_cast<std::uint32_t>(&channel - m_channels.data());
    return static_cast<int>(channel.generation << kIndexBits | index);
}

Mixer::Channel* Mixer::allocate()
{
    for (Channel& channel : m_channels) {
        if (channel.inUse)
            continue;
        const std::uint32_t generation = channel.generation >= kMaxGeneration ? 1 : channel.generation + 1;
        channel = Channel{};
        channel.generation = generation;
        channel.inUse = true;
        return &channel;
    }
    return nullptr;
}

void Mixer::release(Channel& channel)
{
    if (Stream* stream = channel.stream) {
        // The stream resumes where this channel left it.
        const std::uint64_t reached = std::max(stream->bufferStart, static_cast<std::uint64_t>(channel.position));
        const std::uint64_t drop = std::min(reached - stream->bufferStart, stream->bufferedFrames());
        stream->buffer.erase(stream->buffer.begin(),
                             stream->buffer.begin() + static_cast<std::ptrdiff_t>(drop * stream->channels()));
        stream->bufferStart = reached;
        stream->channel = kNoChannel;
    }
    const std::uint32_t generation = channel.generation;
    channel = Channel{};
    channel.generation = generation;
}

int Mixer::play(SampleId sample, bool paused)
{
    const int channel = startSample(sample, paused);
    note(channel > 0, paused ? "play paused" : "play");
    return channel;
}

int Mixer::startSample(SampleId sample, bool paused)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_samples.find(sample);
    if (it == m_samples.end())
        return kNoChannel;
    Channel* channel = allocate();
    if (!channel)
        return kNoChannel;
    channel->sample = it->second;
    channel->mode = it->second->mode;
    channel->frequency = it->second->rate;
    channel->paused = paused;
    return handleOf(*channel);
}

// Applies `change` to the handle's channel under the lock; false for a stale handle.
template <class Change>
bool Mixer::updateChannel(int handle, Change&& change)
{
    std::lock_guard lock(m_mutex);
    Channel* channel = lookup(handle);
    if (!channel)
        return false;
    change(*channel);
    return true;
}

bool Mixer::stop(int handle)
{
    return note(updateChannel(handle, [this](Channel& c) { release(c); }), "stop");
}

bool Mixer::setPaused(int handle, bool paused)
{
    return note(updateChannel(handle, [paused](Channel& c) { c.paused = paused; }),
                paused ? "paused 1" : "paused 0");
}

bool Mixer::setVolume(int handle, int volume)
{
    volume = clampInt(volume, 0, kMaxVolume);
    return note(updateChannel(handle, [volume](Channel& c) {
                    c.volume = volume;
                    c.absolute = false;
                }),
                "volume " + std::to_string(volume));
}

bool Mixer::setVolumeAbsolute(int handle, int volume)
{
    volume = clampInt(volume, 0, kMaxVolume);
    return note(updateChannel(handle, [volume](Channel& c) {
                    c.volume = volume;
                    c.absolute = true;
                }),
                "volume absolute " + std::to_string(volume));
}

bool Mixer::setPan(int handle, int pan)
{
    pan = clampInt(pan, kPanLeft, kPanRight);
    return note(updateChannel(handle, [pan](Channel& c) { c.pan = pan; }), "pan " + std::to_string(pan));
}

bool Mixer::setFrequency(int handle, int frequency)
{
    frequency = clampInt(frequency, kMinFrequency, kMaxFrequency);
    return note(updateChannel(handle, [frequency](Channel& c) { c.frequency = frequency; }),
                "frequency " + std::to_string(frequency));
}

bool Mixer::isPlaying(int handle) const
{
    std::lock_guard lock(m_mutex);
    return lookup(handle) != nullptr;
}

bool Mixer::channelInfo(int handle, ChannelInfo& info) const
{
    std::lock_guard lock(m_mutex);
    const Channel* channel = lookup(handle);
    if (!channel)
        return false;
    info = ChannelInfo{channel->paused, channel->absolute, channel->volume,
                       channel->pan, channel->frequency, channel->stream != nullptr};
    return true;
}

int Mixer::playingChannelCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(std::count_if(m_channels.begin(), m_channels.end(),
                                          [](const Channel& c) { return c.inUse; }));
}

void Mixer::setEffectsMasterVolume(int volume)
{
    volume = clampInt(volume, 0, kMaxVolume);
    {
        std::lock_guard lock(m_mutex);
        m_effectsMaster = volume;
    }
    note(true, "master " + std::to_string(volume));
}

int Mixer::effectsMasterVolume() const
{
    std::lock_guard lock(m_mutex);
    return m_effectsMaster;
}

// ---------------------------------------------------------------------------------------
// Samples

SampleId Mixer::loadSample(const std::string& path, LoopMode mode)
{
    return addSample(openDecoderFile(path), mode);
}

SampleId Mixer::loadSample(std::span<const std::uint8_t> bytes, LoopMode mode)
{
    return addSample(openDecoder(std::vector<std::uint8_t>(bytes.begin(), bytes.end())), mode);
}

SampleId Mixer::addSample(std::unique_ptr<AudioDecoder> decoder, LoopMode mode)
{
    if (!decoder)
        return 0;
    const std::optional<Pcm> pcm = decodeAll(*decoder);
    if (!pcm || pcm->frameCount() == 0)
        return 0;
    // Samples are kept as 16-bit mono: stereo files are folded to their average.
    auto data = std::make_shared<SampleData>();
    data->rate = pcm->rate;
    data->mode = mode;
    data->frames.resize(pcm->frameCount());
    const auto channels = static_cast<std::size_t>(pcm->channels);
    for (std::size_t f = 0; f < data->frames.size(); ++f) {
        float sum = 0.0f;
        for (std::size_t c = 0; c < channels; ++c)
            sum += pcm->samples[f * channels + c];
        const float value = std::clamp(sum / float(channels), -1.0f, 1.0f);
        data->frames[f] = static_cast<std::int16_t>(std::lrint(value * 32767.0f));
    }
    std::lock_guard lock(m_mutex);
    const SampleId id = m_nextSample++;
    m_samples.emplace(id, std::move(data));
    return id;
}

void Mixer::freeSample(SampleId sample)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_samples.find(sample);
    if (it == m_samples.end())
        return;
    note(true, "free sample");
    for (Channel& channel : m_channels)
        if (channel.inUse && channel.sample == it->second)
            release(channel);
    m_samples.erase(it);
}

bool Mixer::setSampleMode(SampleId sample, LoopMode mode)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_samples.find(sample);
    if (it == m_samples.end())
        return false;
    it->second->mode = mode;
    return note(true, mode == LoopMode::Loop ? "sample mode loop" : "sample mode once");
}

std::uint32_t Mixer::sampleLength(SampleId sample) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_samples.find(sample);
    return it == m_samples.end() ? 0 : static_cast<std::uint32_t>(it->second->frames.size());
}

int Mixer::sampleFrequency(SampleId sample) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_samples.find(sample);
    return it == m_samples.end() ? 0 : it->second->rate;
}

// ---------------------------------------------------------------------------------------
// Streams

StreamId Mixer::openStream(const std::string& path, LoopMode mode)
{
    auto stream = std::make_unique<Stream>();
    stream->decoder = openDecoderFile(path);
    if (!stream->decoder)
        return 0;
    stream->mode = mode;
    std::lock_guard lock(m_mutex);
    const StreamId id = m_nextStream++;
    m_streams.emplace(id, std::move(stream));
    note(true, "open stream");
    return id;
}

void Mixer::releaseStreamChannel(Stream& stream)
{
    if (Channel* channel = lookup(stream.channel))
        release(*channel);
}

bool Mixer::closeStream(StreamId id)
{
    std::unique_ptr<Stream> doomed;
    std::lock_guard lock(m_mutex);
    const auto it = m_streams.find(id);
    if (it == m_streams.end())
        return false;
    releaseStreamChannel(*it->second);
    doomed = std::move(it->second);
    m_streams.erase(it);
    return note(true, "close stream");
}

int Mixer::playStream(StreamId id, bool paused)
{
    const int channel = startStream(id, paused);
    note(channel > 0, paused ? "play stream paused" : "play stream");
    return channel;
}

int Mixer::startStream(StreamId id, bool paused)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_streams.find(id);
    if (it == m_streams.end())
        return kNoChannel;
    Stream& stream = *it->second;
    if (Channel* playing = lookup(stream.channel)) {
        playing->paused = paused;
        return stream.channel;
    }
    Channel* channel = allocate();
    if (!channel)
        return kNoChannel;
    channel->stream = &stream;
    channel->mode = stream.mode;
    channel->frequency = stream.decoder->rate();
    channel->paused = paused;
    channel->position = static_cast<double>(stream.bufferStart);
    stream.channel = handleOf(*channel);
    return stream.channel;
}

bool Mixer::stopStream(StreamId id)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_streams.find(id);
    if (it == m_streams.end())
        return false;
    releaseStreamChannel(*it->second);
    it->second->reset();
    return note(true, "stop stream");
}

bool Mixer::setStreamPosition(StreamId id, std::uint32_t frame)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_streams.find(id);
    if (it == m_streams.end())
        return false;
    Stream& stream = *it->second;
    stream.reset();
    // The decoders seek to the start only; later positions are reached by decoding.
    std::vector<float> skip(static_cast<std::size_t>(kStreamBlock * stream.channels()));
    std::uint32_t left = frame;
    while (left > 0) {
        const int got = stream.decoder->read(skip.data(), static_cast<int>(std::min<std::uint32_t>(left, kStreamBlock)));
        if (got <= 0)
            break;
        left -= static_cast<std::uint32_t>(got);
    }
    stream.sequenceOrigin = frame - left;
    if (Channel* channel = lookup(stream.channel))
        channel->position = 0.0;
    return note(true, "stream position " + std::to_string(frame));
}

std::uint32_t Mixer::streamPosition(StreamId id) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_streams.find(id);
    if (it == m_streams.end())
        return 0;
    const Stream& stream = *it->second;
    std::uint64_t played = stream.bufferStart;
    if (const Channel* channel = lookup(stream.channel))
        played = static_cast<std::uint64_t>(channel->position);
    std::uint64_t position = stream.sequenceOrigin + played;
    if (stream.fileLength > 0)
        position %= stream.fileLength;
    return static_cast<std::uint32_t>(position);
}

bool Mixer::addSyncPoint(StreamId id, std::uint32_t frame, std::string name)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_streams.find(id);
    if (it == m_streams.end())
        return false;
    it->second->syncPoints.push_back(SyncPoint{frame, std::move(name)});
    return note(true, "sync point " + std::to_string(frame));
}

std::vector<SyncPoint> Mixer::syncPoints(StreamId id) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_streams.find(id);
    return it == m_streams.end() ? std::vector<SyncPoint>{} : it->second->syncPoints;
}

int Mixer::streamChannel(StreamId id) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_streams.find(id);
    return it == m_streams.end() ? kNoChannel : it->second->channel;
}

// Decodes until sequence frame `frame` is buffered; false when the stream ended
// before it. A looping stream goes back to its start on the spot, so the frames
// after the last one are the first ones again and the loop has no gap.
bool Mixer::fillStream(Stream& stream, std::uint64_t frame)
{
    const int channels = stream.channels();
    while (frame >= stream.bufferStart + stream.bufferedFrames()) {
        if (stream.ended)
            return false;
        stream.block.resize(static_cast<std::size_t>(kStreamBlock * channels));
        int got = stream.decoder->read(stream.block.data(), kStreamBlock);
        if (got == 0 && stream.mode == LoopMode::Loop) {
            const std::uint64_t reached = stream.sequenceOrigin + stream.bufferStart + stream.bufferedFrames();
            if (stream.fileLength == 0)
                stream.fileLength = reached;
            if (stream.decoder->rewind())
                got = stream.decoder->read(stream.block.data(), kStreamBlock);
        }
        if (got <= 0) {
            stream.ended = true;
            return false;
        }
        stream.buffer.insert(stream.buffer.end(), stream.block.begin(), stream.block.begin() + got * channels);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Recording

void Mixer::startRecording()
{
    std::lock_guard lock(m_recordMutex);
    m_recording = true;
    m_record.clear();
}

std::vector<std::string> Mixer::takeRecording()
{
    std::lock_guard lock(m_recordMutex);
    return std::exchange(m_record, {});
}

bool Mixer::note(bool ok, std::string line)
{
    std::lock_guard lock(m_recordMutex);
    if (ok && m_recording)
        m_record.push_back(std::move(line));
    return ok;
}

// ---------------------------------------------------------------------------------------
// Mixing

void Mixer::mixChannel(Channel& channel, float* acc, int frames)
{
    const float master = channel.absolute ? 1.0f : float(m_effectsMaster) / 255.0f;
    float left = 0.0f;
    float right = 0.0f;
    panGains(channel.pan, float(channel.volume) / 255.0f * master, left, right);
    const double step = double(channel.frequency) / double(m_outputRate);

    if (channel.sample) {
        const std::vector<std::int16_t>& data = channel.sample->frames;
        const auto length = static_cast<double>(data.size());
        const bool loop = channel.mode == LoopMode::Loop;
        for (int i = 0; i < frames; ++i) {
            if (channel.position >= length) {
                if (!loop) {
                    release(channel);
                    return;
                }
                channel.position = std::fmod(channel.position, length);
            }
            const auto index = static_cast<std::size_t>(channel.position);
            const float frac = float(channel.position - double(index));
            const float a = data[index];
            const float b = index + 1 < data.size() ? data[index + 1] : (loop ? data[0] : 0.0f);
            const float value = (a + (b - a) * frac) / 32768.0f;
            acc[2 * i] += value * left;
            acc[2 * i + 1] += value * right;
            channel.position += step;
        }
        if (!loop && channel.position >= length)
            release(channel);
        return;
    }

    Stream& stream = *channel.stream;
    const int channels = stream.channels();
    const auto at = [&](int i, const float* a, const float* b) {
        const float frac = float(channel.position - double(static_cast<std::uint64_t>(channel.position)));
        const float l = a[0] + (b[0] - a[0]) * frac;
        const float r = channels > 1 ? a[1] + (b[1] - a[1]) * frac : l;
        acc[2 * i] += l * left;
        acc[2 * i + 1] += r * right;
        channel.position += step;
    };
    for (int i = 0; i < frames;) {
        // While a frame and the one after it are both decoded, no call into the buffer
        // is needed: the same arithmetic, without two calls and two decoder queries a frame.
        const std::uint64_t bufferEnd = stream.bufferStart + stream.buffer.size() / static_cast<std::size_t>(channels);
        const float* base = stream.buffer.data();
        for (; i < frames; ++i) {
            const auto index = static_cast<std::uint64_t>(channel.position);
            if (index + 1 >= bufferEnd)
                break;
            const float* a = base + (index - stream.bufferStart) * static_cast<std::uint64_t>(channels);
            at(i, a, a + channels);
        }
        if (i == frames)
            break;
        const auto index = static_cast<std::uint64_t>(channel.position);
        if (!fillStream(stream, index)) {
            release(channel);
            return;
        }
        const bool haveNext = fillStream(stream, index + 1);
        const float* a = stream.buffer.data() + (index - stream.bufferStart) * channels;
        at(i, a, haveNext ? a + channels : a);
        ++i;
    }
    // Drop what has been played, keeping the frame the next mix interpolates from.
    const auto keepFrom = static_cast<std::uint64_t>(channel.position);
    if (keepFrom > stream.bufferStart + kStreamBlock) {
        const std::uint64_t drop = std::min<std::uint64_t>(keepFrom - stream.bufferStart, stream.bufferedFrames());
        stream.buffer.erase(stream.buffer.begin(), stream.buffer.begin() + static_cast<std::ptrdiff_t>(drop * channels));
        stream.bufferStart += drop;
    }
}

void Mixer::mix(std::int16_t* out, int frames)
{
    if (frames <= 0)
        return;
    std::lock_guard lock(m_mutex);
    m_accumulator.assign(static_cast<std::size_t>(frames) * 2, 0.0f);
    for (Channel& channel : m_channels)
        if (channel.inUse && !channel.paused)
            mixChannel(channel, m_accumulator.data(), frames);
    toSamples(m_accumulator, out);
}

} // namespace kv::audio
