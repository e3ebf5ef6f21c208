#include "framework/scene/ModifierBlink.h"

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
    for (int steps = 0; steps < 4 && static_cast<unsigned>(phaseElapsed) >= static_cast<unsigned>(phaseLength);
         ++steps) {
        phase = (phase + 1) % 4;
        phaseElapsed -= phaseLength;
        switch (phase) {
        case 0:
            phaseLength = lowHold;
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
