/*
 * Computes an angle from elapsed time and writes it to the client's render state, then adds the
 * frame's time for the next update. A bounded turn interpolates between two angles and finishes; a
 * continuous one folds whole durations into turnsDone, so neither the time nor the angle grows
 * without limit.
 */
#include "framework/scene/ModifierRotation.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "framework/core/StringUtils.h"
#include "framework/render/GraphicsSettings.h"
#include "framework/scene/ModifierScale.h"

namespace QZ2 {

namespace {
constexpr float fullTurn = 6.2831855f;
}

ModifierRotation::ModifierRotation(int durationMs, float start, float end)
    : startAngle(start), endAngle(end), angle(start), duration(durationMs)
{
}

void ModifierRotation::describe(std::string& out) const
{
    Modifier::describe(out);
    if (continuous)
        out += "Continuously rotating";
    else
        out += "[" + floatToString(startAngle) + " -> " + floatToString(endAngle) + "]";
    out += " in " + intToString(duration) + "ms; ";
}

void ModifierRotation::write(float radians)
{
    if (GraphicsSettings* settings = renderStateOf(client))
        settings->setRotation(radians);
}

void ModifierRotation::update(int elapsedMs)
{
    if (continuous) {
        // A turn needs a length of time; without one the angle stays at the start.
        angle = duration > 0 ? startAngle + turnsDone * fullTurn +
                                   endAngle * (static_cast<float>(elapsed) * fullTurn) / static_cast<float>(duration)
                             : startAngle;
    } else {
        // Tested before the division, so a duration of zero or less goes straight to the end
        // angle.
        if (elapsed >= duration) {
            finish();
            return;
        }
        float f = static_cast<float>(elapsed) / static_cast<float>(duration);
        if (easeInOut)
            f = easeInOutCurve(f);
        angle = startAngle + (endAngle - startAngle) * f;
    }
    write(angle);
    // Summed in 64 bits because elapsed may already be close to INT_MAX; the last line clamps the
    // result back into an int.
    int64_t next = int64_t{elapsed} + elapsedMs;
    if (continuous && duration > 0 && next >= duration) {
        // Without end: the time stays within one duration and the whole durations
        // passed become the fraction of a turn they leave.
        const int64_t periods = next / duration;
        // Example at 0.25 turns per 1000 ms: elapsed 900 plus 200 gives 1100, so one period
        // passes, elapsed becomes 100 and turnsDone 0.25. The next angle is 0.25 + 0.25 x 0.1 =
        // 0.275 turns past the start, with no jump at the wrap. Dropping whole turns changes
        // nothing visible and keeps the float precise.
        next %= duration;
        turnsDone = static_cast<float>(
            std::fmod(static_cast<double>(turnsDone) + static_cast<double>(endAngle) * static_cast<double>(periods), 1.0));
    }
    elapsed = static_cast<int>(std::min<int64_t>(next, INT_MAX));
}

void ModifierRotation::finish()
{
    elapsed = duration;
    // A continuous turn has no end angle, as endAngle is then a rate, so it comes to rest at the
    // start angle.
    angle = continuous ? startAngle : endAngle;
    write(angle);
    Modifier::finish();
}

} // namespace QZ2
