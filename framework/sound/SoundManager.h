#pragma once
// The sound service: starts the mixer, holds the master volumes, mutes everything
// while the window is minimised or without focus, and plays music with fades and
// cross-fades, moving the fades once per frame as a task.
//
// createInstance() makes the one instance (held once through `instance`); the
// application releases it at shutdown, which closes the mixer. The music streams
// it points at belong to their resources. The game reads and writes the public
// fields directly (mute switch, music slots, cross-fade flag, pending-fade byte).
// Main thread only.
#include "framework/core/BaseObject.h"
#include "framework/core/TypeRecords.h"
#include "framework/platform/Message.h"
#include "framework/platform/iTask.h"
#include "framework/platform/iMessageListener.h"
#include "framework/sound/SoundStream.h"

namespace QZ2 {

class SoundManager : public iTask, public iMessageListener, public iInstance<SoundManager> {
    QZ2_OBJECT(types::SoundManager)
public:
    // Open flags of looping music: 16-bit signed mono plus the loop bit.
    static constexpr int STREAM_LOOPED = 0x132;
    static constexpr int STREAM_LOOP_BIT = 0x2;
    // Length of the fade-in of a cross-fade's incoming music, ms.
    static constexpr int CROSSFADE_IN_MS = 100;
    // Duration of fadeMusicTo, ms.
    static constexpr int MUSIC_FADE_MS = 200;

    // Set by createInstance when the mixer started; false again once the manager
    // is destroyed. Every sound and music call tests it first.
    static inline bool soundAvailable = false;

    // Starts the mixer (44100 Hz, 32 channels) when a driver exists, then makes
    // the manager, registers it on the game window's bus when there is a window,
    // and makes it the instance. The manager exists even when sound does not.
    static void createInstance();

    ~SoundManager() override;

    // --- Music ----------------------------------------------------------------------
    // Makes `stream` the current music and plays it, opening it on first use with
    // `openFlags`; false when it cannot be opened or played.
    bool playStream(SoundStream* stream, SoundStream* previous, int openFlags);
    // Fades the current music out over `fadeOutMs` and the new one in to `volume`
    // after `startDelayMs`; the music already current is only faded to `volume`.
    void crossFadeMusic(SoundStream* stream, int fadeOutMs, float volume, int startDelayMs);
    bool stopMusic();
    void stopAllMusic();
    bool stopStream(SoundStream* stream);
    void setFade(SoundStream* stream, float from, float to, int durationMs);
    // Closes the current music and lets the incoming one take its place.
    void finishCrossFade();
    // Plays `stream` unless it is current already (a running cross-fade ends);
    // without a stream the current music plays again.
    void playMusic(SoundStream* stream);
    // Ends a running cross-fade and plays the current music again.
    void resumeMusic();
    // Fades the music (the incoming one during a cross-fade) to `target` in 200 ms.
    void fadeMusicTo(float target);

    // Reads the stream's sync-points file: every node of its "SyncPoints" vector
    // with a "value" adds that position. True.
    static bool loadSyncPoints(SoundStream* stream);

    // Stops one effect channel at once; false without sound or for a finished one.
    static bool stopChannel(int channel);

    // --- Volumes --------------------------------------------------------------------
    void setSoundVolume(float volume);
    void setMusicVolume(float volume);
    void setStreamVolume(SoundStream* stream, float fadeLevel);
    void applyVolumes();

    // Mutes while minimised (517) or without focus (518); other kinds are ignored.
    bool handleMessage(Message* message) override;
    void update(int elapsedMs) override;

    bool muted = false;     // the player's mute switch
    bool inactive = false;  // window minimised or without focus
    float soundVolume = 1.0f;
    float musicVolume = 1.0f;
    SoundStream* currentMusic = nullptr;  // not owned: its resource owns it
    SoundStream* incomingMusic = nullptr; // not owned
    bool crossFading = false;
    int startDelay = 0;
    // Set by the game while it holds a music fade for later; cleared whenever the
    // music is played again (playMusic, resumeMusic).
    unsigned char fadePending = 0;

private:
    SoundManager();
    // Finishes a running cross-fade before another music change and forgets it.
    void endCrossFade();
};

} // namespace QZ2
