#pragma once
// Turns its client (through its render state) from a start to an end angle in
// radians over `duration`, optionally eased; or, continuous, turns without end at
// `endAngle` whole turns per `duration` until it is finished or removed from
// outside. Both switches may be set by code after construction.
// Main thread only.
#include "framework/scene/Modifier.h"

namespace QZ2 {

class ModifierRotation : public Modifier {
    QZ2_OBJECT(types::ModifierRotation)
public:
    ModifierRotation(int durationMs, float startAngle, float endAngle);

    void describe(std::string& out) const override;
    using BaseObject::describe;
    void update(int elapsedMs) override;
    void finish() override;

    void setContinuous(bool on) { continuous = on; }
    void setEaseInOut(bool on) { easeInOut = on; }

    float startAngle;
    float endAngle; // continuous: turns per duration
    float angle;
    int elapsed = 0; // continuous: within one duration
    float turnsDone = 0.0f; // continuous: fraction of a turn left by the whole durations passed
    int duration;
    bool easeInOut = false;
    bool continuous = false;

private:
    void write(float radians);
};

} // namespace QZ2
