/*
 * Music sits in two slots, current and incoming. The public calls choose which stream goes where
 * and which level it should reach; update() then moves both levels, sends them to the mixer and
 * swaps the slots when a cross-fade has run its course. playStream() is where a stream gets opened
 * and started, and stopStream() closes it and resets its handle to 0, the mark of a stream that is
 * not open. Fade levels are kept in the streams themselves, so they go on moving while the mute
 * switch or the window state keeps the mixer silent.
 */
#include "framework/sound/SoundManager.h"

#include <cmath>

#include "framework/core/DataFaults.h"
#include "framework/files/PropertyStore.h"
#include "framework/core/Platform.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "framework/platform/GameWindow.h"
#include "host/audio/AudioSystem.h"

namespace QZ2 {

namespace {

constexpr int kRequiredVersion = 375;
constexpr int kOutputRate = 44100;
constexpr int kChannels = 32;

float clamp01(float value)
{
    if (!(value >= 0.0f))
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

// Gives null while sound is not available, so a caller needs only one pointer test before it talks
// to the mixer.
kv::audio::Mixer* availableMixer()
{
    return SoundManager::soundAvailable ? kv::audio::mixer() : nullptr;
}

// Moves `level` towards `target` by `step`, landing exactly on the target.
float approach(float level, float target, float step)
{
    // update() compares level and target with ==, so the last step must land on the target itself.
    // From 0.95 towards 1 with a step of 0.16 the sum would be 1.11, and the target is returned
    // instead.
    if (level < target)
        return level + step >= target ? target : level + step;
    if (level > target)
        return level - step <= target ? target : level - step;
    return target;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Set-up

void SoundManager::createInstance()
{
    // The tests run left to right and stop at the first failure, so init() is tried only with a
    // recent enough mixer and at least one driver.
    if (kv::audio::version() >= kRequiredVersion && kv::audio::driverCount() > 0 &&
        kv::audio::init(kOutputRate, kChannels))
        soundAvailable = true;
    auto* manager = new SoundManager();
    if (instance)
        instance->release();
    instance = manager;
    manager->addRef();
}

SoundManager::SoundManager()
{
    if (GameWindow* window = GameWindow::instance)
        window->messageHandler.addListener(this);
}

SoundManager::~SoundManager()
{
    if (instance == this)
        instance = nullptr;
    // The flag falls before the mixer shuts down, so calls that test it first keep away from a
    // closed mixer.
    soundAvailable = false;
    kv::audio::shutdown();
}

// ---------------------------------------------------------------------------------------
// Music

bool SoundManager::stopStream(SoundStream* stream)
{
    if (!soundAvailable || !stream || stream->stream == 0)
        return false;
    kv::audio::Mixer* mixer = kv::audio::mixer();
    // Both calls are made before either result is looked at, so a failed stop does not skip the
    // close.
    const bool stopped = mixer->stopStream(stream->stream);
    const bool closed = mixer->closeStream(stream->stream);
    if (!stopped || !closed)
        return false;
    stream->stream = 0;
    stream->channel = -1;
    return true;
}

bool SoundManager::stopMusic()
{
    return stopStream(currentMusic);
}

void SoundManager::stopAllMusic()
{
    stopStream(currentMusic);
    stopStream(incomingMusic);
}

// Only records the fade; the level moves when update() runs. From 1 to 0 over 500 ms gives a speed
// of 0.002 per ms, so a frame of 16 ms takes off 0.032.
void SoundManager::setFade(SoundStream* stream, float from, float to, int durationMs)
{
    if (!stream)
        return;
    // Levels stay within 0..1, so a target outside could never be reached.
    to = clamp01(to);
    stream->fadeVolume = from;
    stream->fadeTarget = to;
    // A duration of zero or less counts as 1 ms, which avoids the division by zero and completes
    // the fade within the first millisecond.
    stream->fadeSpeed = std::fabs(to - from) / float(durationMs > 0 ? durationMs : 1);
}

// The order matters: the outgoing music is closed while it is still in the current slot. After the
// swap it stays in the incoming slot, and the caller has to clear the cross-fade flag.
void SoundManager::finishCrossFade()
{
    stopStream(currentMusic);
    std::swap(currentMusic, incomingMusic);
}

void SoundManager::endCrossFade()
{
    finishCrossFade();
    // Left set, the flag would let a later fade step finish this cross-fade again
    // and close the music that has just taken over.
    crossFading = false;
    incomingMusic = nullptr;
}

// `previous` is the music the caller regards as already playing: if it equals `stream`, nothing is
// started and the call succeeds. Callers that want the current music started again pass null to
// get past that test.
bool SoundManager::playStream(SoundStream* stream, SoundStream* previous, int openFlags)
{
    kv::audio::Mixer* mixer = availableMixer();
    if (!mixer)
        return false;
    if (stream == previous)
        return true;
    if (!stream)
        return false;
    if (stream != currentMusic) {
        // During a cross-fade the outgoing music must keep sounding, so the current slot is left
        // alone and only the new stream is closed. Otherwise the new stream replaces the current
        // one at once.
        if (crossFading) {
            stopStream(stream); // starts afresh
        } else {
            stopStream(currentMusic);
            currentMusic = stream;
        }
    }
    // A tune whose file was missing has no file: its resource told it when it loaded.
    if (stream->stream == 0 && stream->fileName.empty())
        return false;
    if (stream->stream == 0) {
        const auto mode = (openFlags & STREAM_LOOP_BIT) ? kv::audio::LoopMode::Loop : kv::audio::LoopMode::Once;
        stream->stream = mixer->openStream(stream->fileName, mode);
        if (stream->stream == 0) {
            // A tune that does not open (a damaged file) leaves the game quiet, not stuck.
            DataFaults::report(stream->fileName, "damaged", DataFaults::Need::Missable);
            return false;
        }
        // Sync points are handed over once per opening, not on each play; positions loaded while
        // the stream is open reach the mixer only at its next opening.
        for (unsigned int position : stream->syncPoints)
            mixer->addSyncPoint(stream->stream, position, "");
    }
    stream->channel = mixer->playStream(stream->stream);
    // Comes after the start because the volume goes to the channel that the start has just
    // assigned.
    setStreamVolume(stream, stream->fadeVolume);
    return stream->channel >= 0;
}

void SoundManager::crossFadeMusic(SoundStream* stream, int fadeOutMs, float volume, int startDelayMs)
{
    if (!soundAvailable)
        return;
    // A cross-fade still running is cut short first: its incoming music becomes the current one
    // and is what the new cross-fade fades out.
    if (crossFading)
        endCrossFade();
    // File names are compared, not pointers, so two streams of the same file count as the same
    // music and it does not fade into itself.
    if (currentMusic && stream && currentMusic->fileName == stream->fileName) {
        setFade(currentMusic, currentMusic->fadeVolume, volume, fadeOutMs);
        playStream(currentMusic, nullptr, STREAM_LOOPED);
        return;
    }
    // Slot and flag are set before playStream(), which would otherwise close the current music
    // instead of letting it fade out. A null stream is allowed: the current music then fades to
    // silence.
    incomingMusic = stream;
    crossFading = true;
    startDelay = startDelayMs;
    if (currentMusic)
        setFade(currentMusic, currentMusic->fadeVolume, 0.0f, fadeOutMs);
    setFade(incomingMusic, 0.0f, volume, CROSSFADE_IN_MS);
    playStream(incomingMusic, currentMusic, STREAM_LOOPED);
}

void SoundManager::playMusic(SoundStream* stream)
{
    if (!soundAvailable)
        return;
    if (!stream) {
        if (currentMusic)
            playStream(currentMusic, nullptr, STREAM_LOOPED);
        return;
    }
    if (stream == currentMusic)
        return;
    // If `stream` was the incoming music, it becomes the current one here, and playStream() below
    // then finds it equal to `previous` and lets it play on.
    if (crossFading)
        endCrossFade();
    fadePending = 0;
    playStream(stream, currentMusic, STREAM_LOOPED);
}

void SoundManager::resumeMusic()
{
    if (!soundAvailable || !currentMusic)
        return;
    // Unlike playMusic(), this goes back to the outgoing music: both streams are stopped, the
    // slots are not swapped, and playStream() opens the current one again.
    if (crossFading) {
        stopAllMusic();
        crossFading = false;
    }
    fadePending = 0;
    playStream(currentMusic, nullptr, STREAM_LOOPED);
}

void SoundManager::fadeMusicTo(float target)
{
    if (!soundAvailable || !currentMusic)
        return;
    SoundStream* music = crossFading && incomingMusic ? incomingMusic : currentMusic;
    setFade(music, music->fadeVolume, target, MUSIC_FADE_MS);
}

// Positions are appended to those already there, so a second call for the same stream would list
// them twice. Returns false only for a null stream.
bool SoundManager::loadSyncPoints(SoundStream* stream)
{
    if (!stream)
        return false;
    SmartPtr<PropertyStore> store(new PropertyStore(stream->syncPointsFile));
    store->loadAll();
    for (const SmartPtr<AbstractProperty>& item : store->getVector("SyncPoints")->items()) {
        if (!item || item->kind() != PropertyKind::Node)
            continue;
        const auto* point = static_cast<const PropertyNode*>(item.get());
        if (!point->hasProperty("value"))
            continue;
        const int position = point->getValue("value")->getInt();
        if (position < 0) {
            // Before the start of the music: no position to mark.
            Platform::debugLog("", "Warning: " + stream->syncPointsFile + ": a sync point has value=\"" +
                                       point->getString("value") + "\", which is no position; it is skipped.\n");
            continue;
        }
        stream->syncPoints.pushBack(static_cast<unsigned int>(position));
    }
    return true;
}

bool SoundManager::stopChannel(int channel)
{
    kv::audio::Mixer* mixer = availableMixer();
    return mixer && mixer->stop(channel);
}

// ---------------------------------------------------------------------------------------
// Volumes

void SoundManager::setSoundVolume(float volume)
{
    // The value is kept even while muted, so that applyVolumes() can send it once the mute ends.
    soundVolume = clamp01(volume);
    if (kv::audio::Mixer* mixer = availableMixer(); mixer && !muted)
        mixer->setEffectsMasterVolume(static_cast<int>(soundVolume * 255.0f));
}

// Nothing is sent here; update() multiplies the new value in when it next sets the stream volumes.
void SoundManager::setMusicVolume(float volume)
{
    musicVolume = clamp01(volume);
}

void SoundManager::setStreamVolume(SoundStream* stream, float fadeLevel)
{
    if (!stream)
        return;
    // Stored before the mute tests, so a fade keeps its timing while nothing is heard.
    stream->fadeVolume = clamp01(fadeLevel);
    kv::audio::Mixer* mixer = availableMixer();
    if (!mixer || muted || inactive || stream->stream == 0)
        return;
    // A declared stream volume above 1 asks for more than full level: full it is.
    const float level = stream->fadeVolume * stream->volume * musicVolume * 255.0f;
    // The range is checked before the cast, since converting an out-of-range float to int is
    // undefined; NaN becomes 0. A fade level of 0.5 with a music volume of 0.5 and a stream volume
    // of 1 gives 63.75, sent as 63.
    const int volume = !(level > 0.0f) ? 0 : level >= 255.0f ? 255 : static_cast<int>(level);
    mixer->setVolumeAbsolute(stream->channel, volume);
}

// Needed after each change of `muted` or `inactive`: setStreamVolume() sends nothing while either
// is set, so without this call music would stay at its last audible level.
void SoundManager::applyVolumes()
{
    if (!muted && !inactive) {
        setSoundVolume(soundVolume);
        setStreamVolume(currentMusic, currentMusic ? currentMusic->fadeVolume : 0.0f);
        setStreamVolume(incomingMusic, incomingMusic ? incomingMusic->fadeVolume : 0.0f);
        return;
    }
    kv::audio::Mixer* mixer = availableMixer();
    if (!mixer)
        return;
    mixer->setEffectsMasterVolume(0);
    for (SoundStream* music : {currentMusic, incomingMusic})
        if (music && music->stream != 0)
            mixer->setVolumeAbsolute(music->channel, 0);
}

bool SoundManager::handleMessage(Message* message)
{
    if (!message || (message->kind != MessageType::Minimised && message->kind != MessageType::Focus))
        return false;
    // The record test cannot tell the bool payload from other template payloads.
    const auto* data = dynamic_cast<const BoolMessageData*>(message->data.get());
    if (!data)
        return false;
    // The two payloads have opposite senses: true means silent for Minimised and audible for
    // Focus. Both write the same flag, so the latest message decides.
    inactive = message->kind == MessageType::Minimised ? data->value : !data->value;
    applyVolumes();
    return false;
}

// ---------------------------------------------------------------------------------------
// Fade step

void SoundManager::update(int elapsedMs)
{
    if (!soundAvailable)
        return;
    kv::audio::service();
    kv::audio::Mixer* mixer = kv::audio::mixer();
    for (int slot = 0; slot < 2; ++slot) {
        SoundStream* music = slot == 0 ? currentMusic : incomingMusic;
        if (!music)
            continue;
        float level = music->fadeVolume;
        // While the delay runs, the incoming music plays at its starting level and does not fade.
        // With a delay of 20 ms and frames of 16 ms, 4 ms remain after the first frame; the second
        // rewinds the music, and the fade-in starts on the third.
        if (slot == 1 && crossFading && startDelay != 0) {
            startDelay -= elapsedMs;
            // A delay used up exactly by a frame starts the music over too; else it
            // would carry on from wherever it has silently got to.
            if (startDelay <= 0) {
                mixer->setStreamPosition(music->stream, 0);
                startDelay = 0;
            }
        } else {
            level = approach(level, music->fadeTarget, float(elapsedMs) * music->fadeSpeed);
        }
        setStreamVolume(music, level);
    }
    // A slot whose stream has gone (or never was) has nothing left to fade.
    const auto faded = [](const SoundStream* music) { return !music || music->fadeVolume == music->fadeTarget; };
    // Both sides must be done: a short fade-out waits for the incoming music to reach its level,
    // and a long one keeps the old music open until it is silent.
    if (crossFading && faded(currentMusic) && faded(incomingMusic)) {
        finishCrossFade();
        crossFading = false;
    }
}

} // namespace QZ2
