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

void ModifierAlpha::setClient(GameNode* node)
{
    Modifier::setClient(node);
    target = renderStateOf(node);
}

void ModifierAlpha::write(int value)
{
    if (target)
        target->setAlpha(value);
}

void ModifierAlpha::update(int elapsedMs)
{
    ModifierFraction::update(elapsedMs);
    if (running())
        write(static_cast<int>(static_cast<float>(startAlpha) + static_cast<float>(endAlpha - startAlpha) * fraction));
}

void ModifierAlpha::finish()
{
    ModifierFraction::finish();
    write(endAlpha);
}

// --- scale -----------------------------------------------------------------------------

ModifierScale::ModifierScale(int durationMs, float startScale, float endScale, bool easeInOut)
    : ModifierFraction(durationMs, easeInOut ? easeInOutCurve : nullptr),
      startX(startScale), startY(startScale), endX(endScale), endY(endScale)
{
}

void ModifierScale::write(float sx, float sy)
{
    GraphicsSettings* settings = renderStateOf(client);
    if (!settings)
        return;
    if (applyX)
        settings->setScaleX(sx);
    if (applyY)
        settings->setScaleY(sy);
}

void ModifierScale::update(int elapsedMs)
{
    ModifierFraction::update(elapsedMs);
    if (running())
        write(startX + (endX - startX) * fraction, startY + (endY - startY) * fraction);
}

void ModifierScale::finish()
{
    ModifierFraction::finish();
    write(endX, endY);
}

// --- skew ------------------------------------------------------------------------------

ModifierSkew::ModifierSkew(int durationMs, float sx, float sy, float ex, float ey, bool easeInOut)
    : ModifierFraction(durationMs, easeInOut ? easeInOutCurve : nullptr), startX(sx), startY(sy), endX(ex), endY(ey)
{
}

void ModifierSkew::write(float kx, float ky)
{
    GraphicsSettings* settings = renderStateOf(client);
    if (!settings)
        return;
    if (applyX)
        settings->setSkewX(kx);
    if (applyY)
        settings->setSkewY(ky);
}

void ModifierSkew::update(int elapsedMs)
{
    ModifierFraction::update(elapsedMs);
    if (running())
        write(startX + (endX - startX) * fraction, startY + (endY - startY) * fraction);
}

void ModifierSkew::finish()
{
    ModifierFraction::finish();
    write(endX, endY);
}

} // namespace QZ2
