/*
 * Turns elapsed time into a progress fraction, passed through the curve when one is set.
 */
#include "framework/scene/ModifierFraction.h"

#include "framework/core/StringUtils.h"

namespace QZ2 {

void ModifierFraction::describe(std::string& out) const
{
    Modifier::describe(out);
    out += "in " + intToString(duration) + "ms; ";
}

void ModifierFraction::update(int elapsedMs)
{
    elapsed += elapsedMs;
    if (elapsed < duration) {
        fraction = static_cast<float>(elapsed) / static_cast<float>(duration);
        if (curve)
            fraction = curve(fraction);
    } else {
        finish();
    }
}

void ModifierFraction::finish()
{
    Modifier::finish();
    fraction = 1.0f;
    // Finishing early from outside thus also makes running() false, as if the time had run out.
    elapsed = duration;
}

} // namespace QZ2
