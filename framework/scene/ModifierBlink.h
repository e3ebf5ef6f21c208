#pragma once
// Blinks render states: holds the low alpha, fades up, holds the high alpha,
// fades down, and again, starting with the fade up. With `maxCycles` above 0 it
// finishes after that many low holds, on the low alpha. It writes to its
// targets, or to its client's render state when it has none.
//
// An update passes every phase boundary its time has reached; when all four
// times are 0 it takes one cycle (four steps) an update.
// Main thread only.
#include <cstdint>

#include "framework/core/QZVector.h"
#include "framework/scene/Modifier.h"

namespace QZ2 {

class GraphicsSettings;

class ModifierBlink : public Modifier {
    QZ2_OBJECT(types::ModifierBlink)
public:
    ModifierBlink(int lowAlpha, int riseTime, int fallTime, int highHold, int lowHold);

    void update(int elapsedMs) override;
    void finish() override;

    // Adds a render state to blink (each once; not retained).
    void addTarget(GraphicsSettings* settings);

    int64_t phaseElapsed = 0;
    int phaseLength = 0;
    int phase = 0; // 0 low hold, 1 rise, 2 high hold, 3 fall
    int lowAlpha;
    int alpha;
    int highAlpha = 255;
    int riseTime;
    int fallTime;
    int highHold;
    int lowHold;
    int cycles = 0;
    int maxCycles = -1;
    QZVector<GraphicsSettings*> targets;

private:
    void write(int value);
};

} // namespace QZ2
