#pragma once
// A node that owns one sound effect with its playing rules: how many overlapping
// plays it allows, how soon it may restart, whether it loops, and whether its pan
// follows its parent's horizontal place on the screen.
//
// Built from data (creator "SoundNode") and linked into the game tree like any
// node; sound modifiers whose client it is play it through play(). It holds one
// reference on its sound. A non-looped play stops itself in update() once its
// length has run out. Main thread only; with sound unavailable every operation
// does nothing.
#include <cstdint>

#include "framework/core/SmartPtr.h"
#include "framework/scene/GameNode.h"
#include "framework/sound/Sound.h"

namespace QZ2 {

class SoundNode : public GameNode {
    QZ2_OBJECT(types::SoundNode)
public:
    // The node keys, then "sound" with "section", "looped", "volume", "panning",
    // "pitch", "screenpospanning", "panminvalue", "panmaxvalue", "forcedrestart",
    // "forcedstop", "maxusers", "minstartinterval", each only when present.
    explicit SoundNode(const PropertyNode* node);
    // Stops the node's channel and empties its modifier queue.
    ~SoundNode() override;

    // Counts a play request and starts the sound unless the limits refuse it; the
    // channel of the last start (-1 without sound).
    int32_t play(float playVolume, float playPan, float playPitch);
    // Counts a stop request; stops the channel when no request is left. True when
    // the channel was stopped.
    bool stop();
    // Its scene goes out of play (left for another): a loop stops, a single play
    // runs out by itself, and no play request counts any more, so the node starts
    // afresh when the scene is back.
    void quiet();
    // Its scene is paused or goes on: a loop holds where it stands, or goes on from there.
    void hold(bool held);
    // Clamps to [panMinValue, panMaxValue], stores it as `panning` and pans the
    // channel by it times the sound's own pan factor.
    void setPan(float value);
    void update(int32_t elapsedMs) override;

    SmartPtr<Sound> sound;      // one reference held; null when the resource is missing
    int32_t channel = -1;       // of the last start; -1 none
    bool looped = false;
    int32_t users = 0;          // play requests not yet matched by a stop
    float volume = 1.0f;
    float panning = 0.0f;
    float pitch = 1.0f;
    bool screenPosPanning = false;
    float panMinValue = -1.0f;
    float panMaxValue = 1.0f;
    bool forcedRestart = false; // every request starts the sound
    bool forcedStop = false;    // one stop request stops it
    int32_t maxUsers = 1;
    int32_t remainingMs = 0;    // left of the current non-looped play
    int32_t minStartInterval = 200;
};

} // namespace QZ2
