/*
 * Cross-fades two glow sprites: the time left in the current frame sets the leading glow's alpha,
 * the other gets the rest of 255, and the roles swap when the time runs out.
 */
#include "game/level/ModifierGodRays.h"

#include <cstdio>

#include "framework/scene/Sprite.h"
#include "game/objects/SiteAssets.h"

ModifierGodRays::ModifierGodRays(int frameTimeMs, QZ2::Sprite* target)
    : frameTime(frameTimeMs), timeLeft(frameTimeMs), targetSprite(target)
{
    options = Blocking;
}

ModifierGodRays::~ModifierGodRays()
{
    for (QZ2::SmartPtr<QZ2::Sprite>& glow : glows) {
        if (glow)
            glow->setObsolete(true);
        glow = nullptr;
    }
}

void ModifierGodRays::makeGlows()
{
    const float x = siteFloat("TROPHY_END_X");
    const float y = siteFloat("TROPHY_END_Y");
    for (int n = 0; n < 2; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "GODRAYS_GLOW%02d", n + 1);
        QZ2::Image* picture = siteImage(name);
        // A missing picture still yields an empty sprite, because setGlowAlphas uses both glows
        // without a null test.
        glows[n] = picture ? new QZ2::Sprite(x, y, picture) : new QZ2::Sprite(x, y, 0.0f, 0.0f);
        glows[n]->setAnchor(static_cast<int32_t>(QZ2::AnchorPoint::Center));
        if (targetSprite && targetSprite->parent)
            QZ2::GameNode::insertBefore(glows[n].get(), targetSprite);
    }
}

void ModifierGodRays::setGlowAlphas(int leading)
{
    glows[leadingGlow]->setAlpha(leading);
    glows[1 - leadingGlow]->setAlpha(255 - leading);
}

void ModifierGodRays::update(int elapsedMs)
{
    if (!glows[0]) {
        makeGlows();
        setGlowAlphas(255);
    }
    timeLeft -= elapsedMs;
    if (timeLeft > 0 && frameTime > 0) {
        // Widened so that a long frame time can't overflow when multiplied by 255. With 250 of
        // 1000 ms left the leading glow gets 63 and the other 192.
        setGlowAlphas(static_cast<int>(static_cast<long long>(timeLeft) * 255 / frameTime));
        return;
    }
    timeLeft = frameTime;
    leadingGlow = 1 - leadingGlow;
    setGlowAlphas(255);
}
