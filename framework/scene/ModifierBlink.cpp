/*
 * Runs a four-phase alpha cycle on elapsed time and sends the alpha to render states. The update
 * first steps past the phases whose time is used up, then either finishes or works out the alpha
 * of the current phase. It adds the frame's time only at the end, so the first update shows the
 * start of a phase. Running and final values both go out through write.
 */
#include "framework/scene/ModifierBlink.h"

#include <algorithm>
#include <climits>

#include "framework/render/GraphicsSettings.h"
#include "framework/scene/ModifierScale.h"

namespace QZ2 {

ModifierBlink::ModifierBlink(int low, int rise, int fall, int high, int lowHoldTime)
    : lowAlpha(low), alpha(low), riseTime(rise), fallTime(fall), highHold(high), lowHold(lowHoldTime)
{
}

void ModifierBlink::addTarget(GraphicsSettings* settings)
{
    if (settings && !targets.contains(settings))
        targets.pushBack(settings);
}

void ModifierBlink::write(int value)
{
    alpha = value;
    if (targets.count > 0) {
        for (GraphicsSettings* settings : targets)
            settings->setAlpha(value);
    } else if (GraphicsSettings* settings = renderStateOf(client)) {
        settings->setAlpha(value);
    }
}

void ModifierBlink::update(int elapsedMs)
{
    // Phases of no length at all could hold the loop: then one cycle an update.
    const bool noLength = lowHold == 0 && riseTime == 0 && highHold == 0 && fallTime == 0;
    // A negative length holds its phase for good, so only non-negative cycles are skipped whole.
    const int64_t cycleLength = lowHold >= 0 && riseTime >= 0 && highHold >= 0 && fallTime >= 0
                                    ? int64_t{lowHold} + riseTime + highHold + fallTime
                                    : 0;
    // Compared as unsigned, a negative length becomes a huge number, so that phase never ends. The
    // initial phase has length 0, so the first update goes straight on to the next one.
    for (int steps = 0;
         (!noLength || steps < 4) && static_cast<uint64_t>(phaseElapsed) >= static_cast<uint64_t>(int64_t{phaseLength});
         ++steps) {
        // Whole cycles past the end of this phase pass one low hold each.
        if (cycleLength > 0 && phaseElapsed - phaseLength >= cycleLength) {
            // With four phases of 100 ms, 950 ms in the rise is 850 past its end: two whole cycles
            // are dropped, 150 ms remain, and the step below leaves 50 ms of the high hold.
            const int64_t whole = (phaseElapsed - phaseLength) / cycleLength;
            phaseElapsed -= whole * cycleLength;
            cycles = static_cast<int>(std::min<int64_t>(int64_t{cycles} + whole, INT_MAX));
        }
        phase = (phase + 1) % 4;
        phaseElapsed -= phaseLength;
        switch (phase) {
        case 0:
            phaseLength = lowHold;
            // Counted on entering the low hold, so the last cycle ends as that hold begins.
            if (cycles < INT_MAX)
                ++cycles;
            break;
        case 1: phaseLength = riseTime; break;
        case 2: phaseLength = highHold; break;
        default: phaseLength = fallTime; break;
        }
    }
    if (maxCycles > 0 && cycles >= maxCycles) {
        alpha = lowAlpha;
        finish();
    } else {
        // A length of 0 or less counts as complete, which avoids dividing by zero.
        const float t = phaseLength > 0 ? static_cast<float>(phaseElapsed) / static_cast<float>(phaseLength) : 1.0f;
        int value = lowAlpha;
        switch (phase) {
        case 1: value = static_cast<int>(static_cast<float>(lowAlpha) + static_cast<float>(highAlpha - lowAlpha) * t); break;
        case 2: value = highAlpha; break;
        case 3: value = static_cast<int>(static_cast<float>(highAlpha) + static_cast<float>(lowAlpha - highAlpha) * t); break;
        default: break;
        }
        write(value);
    }
    phaseElapsed += elapsedMs;
}

void ModifierBlink::finish()
{
    Modifier::finish();
    write(lowAlpha);
}

} // namespace QZ2
