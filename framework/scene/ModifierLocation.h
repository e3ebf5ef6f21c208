#pragma once
// The movers: modifiers that move their client (any node) through its setX/setY.
//
// ModifierLocation keeps the start and the current point and which axes are
// written; ModifierLocationLine moves straight to a target, ending exactly on it
// whatever the frame timing; ModifierLocationPolygonicPath (ModifierPath.h) walks a
// polygon at constant speed.
// Main thread only.
#include "framework/scene/ModifierFraction.h"

namespace QZ2 {

class ModifierLocation : public ModifierFraction {
    QZ2_OBJECT(types::ModifierLocation)
public:
    ModifierLocation(int durationMs, float startX, float startY);

    float startX;
    float startY;
    float x; // the current point
    float y;
    bool moveX = true;
    bool moveY = true;

protected:
    // Stores the current point and writes the axes that move to the client.
    void place(float px, float py);
};

class ModifierLocationLine : public ModifierLocation {
    QZ2_OBJECT(types::ModifierLocationLine)
public:
    // The target starts at the start point; the creator sets it (and the curve).
    ModifierLocationLine(int durationMs, float startX, float startY);
    // From the start to the end point, the elapsed fraction shaped by `easing`
    // (null or linearCurve: constant speed).
    ModifierLocationLine(int durationMs, float startX, float startY, float endX, float endY, Curve easing);

    void update(int elapsedMs) override;
    void finish() override;

    float targetX;
    float targetY;
};

} // namespace QZ2
