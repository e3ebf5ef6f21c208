/*
 * Moves a node along a straight line by scaling the way from start to target with the inherited
 * fraction; every position goes through place, which can leave either axis alone.
 */
#include "framework/scene/ModifierLocation.h"

#include "framework/scene/GameNode.h"

namespace QZ2 {

ModifierLocation::ModifierLocation(int durationMs, float sx, float sy)
    : ModifierFraction(durationMs), startX(sx), startY(sy), x(sx), y(sy)
{
}

void ModifierLocation::place(float px, float py)
{
    x = px;
    y = py;
    // Without a client the position is still recorded in x and y.
    if (!client)
        return;
    if (moveX)
        client->setX(x);
    if (moveY)
        client->setY(y);
}

ModifierLocationLine::ModifierLocationLine(int durationMs, float sx, float sy)
    : ModifierLocation(durationMs, sx, sy), targetX(sx), targetY(sy)
{
}

ModifierLocationLine::ModifierLocationLine(int durationMs, float sx, float sy, float endX, float endY, Curve easing)
    : ModifierLocation(durationMs, sx, sy), targetX(endX), targetY(endY)
{
    curve = easing;
}

void ModifierLocationLine::update(int elapsedMs)
{
    ModifierFraction::update(elapsedMs);
    // When the base update ends the move, finish has already placed the exact target, and
    // interpolating again could miss it by rounding.
    if (running())
        place(startX + (targetX - startX) * fraction, startY + (targetY - startY) * fraction);
}

void ModifierLocationLine::finish()
{
    ModifierFraction::finish();
    place(targetX, targetY);
}

} // namespace QZ2
