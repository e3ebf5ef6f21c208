#pragma once
// Interpolating modifiers that write their client's render state (its
// GraphicsSettings part): alpha, scale and skew. While running they write
// start + (end - start) x fraction; their finish writes the end value. A client
// without a render state is left alone.
// Main thread only.
#include "framework/scene/ModifierFraction.h"

namespace QZ2 {

class GraphicsSettings;

// The render-state part of `node`, or null.
GraphicsSettings* renderStateOf(GameNode* node);

class ModifierAlpha : public ModifierFraction {
    QZ2_OBJECT(types::ModifierAlpha)
public:
    // Linear; the target is the client's render state unless set otherwise.
    ModifierAlpha(int durationMs, int startAlpha, int endAlpha);

    void describe(std::string& out) const override;
    using BaseObject::describe;
    void update(int elapsedMs) override;
    void finish() override;
    void setClient(GameNode* node) override;
    // A render state in place of the client's; the caller keeps it alive while the fade runs.
    virtual void setTarget(GraphicsSettings* settings);

    int startAlpha;
    int endAlpha;
    GraphicsSettings* target = nullptr; // not retained
    bool followsClient = true;          // the target is the client's render state

private:
    void write(int value);
};

// Moves two values of the render state, one per axis, from their starts to
// their ends; the axes not applied are left alone.
class ModifierAxisPair : public ModifierFraction {
public:
    using Setter = void (GraphicsSettings::*)(float);

    void update(int elapsedMs) override;
    void finish() override;

    float startX, startY, endX, endY;
    bool applyX = true;
    bool applyY = true;

protected:
    ModifierAxisPair(int durationMs, float sx, float sy, float ex, float ey, bool easeInOut, Setter setX, Setter setY);

private:
    void write(float vx, float vy);
    Setter m_setX;
    Setter m_setY;
};

class ModifierScale : public ModifierAxisPair {
    QZ2_OBJECT(types::ModifierScale)
public:
    // Both axes from the start to the end scale.
    ModifierScale(int durationMs, float startScale, float endScale, bool easeInOut);
};

class ModifierSkew : public ModifierAxisPair {
    QZ2_OBJECT(types::ModifierSkew)
public:
    ModifierSkew(int durationMs, float startSkewX, float startSkewY, float endSkewX, float endSkewY, bool easeInOut);
};

} // namespace QZ2
