#pragma once
// The timing core of the interpolating modifiers: turns elapsed milliseconds into
// a fraction 0..1 (optionally shaped by a timing curve) and finishes the modifier
// when the time has run out. Subclasses map the fraction to one property of the
// client and put the end value in place in their finish().
// Main thread only.
#include "framework/scene/Modifier.h"

namespace QZ2 {

class ModifierFraction : public Modifier {
    QZ2_OBJECT(types::ModifierFraction)
public:
    using Curve = float (*)(float);

    explicit ModifierFraction(int durationMs, Curve timing = nullptr) : duration(durationMs), curve(timing) {}

    void describe(std::string& out) const override;
    using BaseObject::describe;
    void update(int elapsedMs) override;
    void finish() override;

    // Whether the time has not run out yet.
    [[nodiscard]] bool running() const { return elapsed < duration; }

    int duration;
    int elapsed = 0;
    float fraction = 0.0f;
    Curve curve; // null: linear
};

} // namespace QZ2
