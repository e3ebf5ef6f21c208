/*
 * Fades, scales and skews by passing a fraction from the base class to setters of the client's
 * render state. Each update lets the base advance first and then writes the interpolated value if
 * the modifier is still running; finish writes the exact end value. The render state is looked up
 * from the client at each write, except for an alpha target set by hand.
 */
#include "framework/scene/ModifierScale.h"

#include "framework/core/StringUtils.h"
#include "framework/render/GraphicsSettings.h"
#include "framework/scene/GameNode.h"

namespace QZ2 {

GraphicsSettings* renderStateOf(GameNode* node) { return node ? node->queryInterface<GraphicsSettings>() : nullptr; }

// --- alpha -----------------------------------------------------------------------------

ModifierAlpha::ModifierAlpha(int durationMs, int start, int end)
    : ModifierFraction(durationMs), startAlpha(start), endAlpha(end)
{
}

void ModifierAlpha::describe(std::string& out) const
{
    ModifierFraction::describe(out);
    out += "[" + intToString(startAlpha) + " -> " + intToString(endAlpha) + "] ";
}

// A non-null client replaces a target set by hand and turns following back on, so setTarget has to
// come after setClient to take effect. A null client leaves such a target in place.
void ModifierAlpha::setClient(GameNode* node)
{
    Modifier::setClient(node);
    // A client that goes takes its render state along; a target set by hand stays.
    if (node || followsClient) {
        target = renderStateOf(node);
        followsClient = true;
    }
}

// Switches following off, so later writes go to this pointer without looking at the client. Null
// makes the fade write nothing.
void ModifierAlpha::setTarget(GraphicsSettings* settings)
{
    target = settings;
    followsClient = false;
}

void ModifierAlpha::write(int value)
{
    // The client may have gone since it was set (its link is then cleared): its
    // render state is looked up again rather than trusted from before.
    if (followsClient)
        target = renderStateOf(client);
    if (target)
        target->setAlpha(value);
}

void ModifierAlpha::update(int elapsedMs)
{
    ModifierFraction::update(elapsedMs);
    // The cast cuts off the fraction: from 255 to 0 at 0.25 the value is 191.25, written as 191.
    // Once the modifier is no longer running, nothing is written here, which leaves the end value
    // from finish in place.
    if (running())
        write(static_cast<int>(static_cast<float>(startAlpha) + static_cast<float>(endAlpha - startAlpha) * fraction));
}

void ModifierAlpha::finish()
{
    ModifierFraction::finish();
    write(endAlpha);
}

// --- scale and skew -------------------------------------------------------------------

ModifierAxisPair::ModifierAxisPair(int durationMs, float sx, float sy, float ex, float ey, bool easeInOut,
                                   Setter setX, Setter setY)
    : ModifierFraction(durationMs, easeInOut ? easeInOutCurve : nullptr),
      startX(sx), startY(sy), endX(ex), endY(ey), m_setX(setX), m_setY(setY)
{
}

// The two member pointers chosen by the subclass decide which properties are written, so scale and
// skew share all the timing code. An axis switched off is skipped in finish as well, and keeps its
// value throughout.
void ModifierAxisPair::write(float vx, float vy)
{
    GraphicsSettings* settings = renderStateOf(client);
    if (!settings)
        return;
    if (applyX)
        (settings->*m_setX)(vx);
    if (applyY)
        (settings->*m_setY)(vy);
}

void ModifierAxisPair::update(int elapsedMs)
{
    ModifierFraction::update(elapsedMs);
    if (running())
        write(startX + (endX - startX) * fraction, startY + (endY - startY) * fraction);
}

void ModifierAxisPair::finish()
{
    ModifierFraction::finish();
    write(endX, endY);
}

// One scale serves both axes; different values per axis need the public start and end fields
// changed after construction.
ModifierScale::ModifierScale(int durationMs, float startScale, float endScale, bool easeInOut)
    : ModifierAxisPair(durationMs, startScale, startScale, endScale, endScale, easeInOut, &GraphicsSettings::setScaleX,
                       &GraphicsSettings::setScaleY)
{
}

ModifierSkew::ModifierSkew(int durationMs, float sx, float sy, float ex, float ey, bool easeInOut)
    : ModifierAxisPair(durationMs, sx, sy, ex, ey, easeInOut, &GraphicsSettings::setSkewX, &GraphicsSettings::setSkewY)
{
}

} // namespace QZ2
