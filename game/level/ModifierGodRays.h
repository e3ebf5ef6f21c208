#pragma once
// Two glows that pulse behind a newly won trophy: the leading glow fades out while
// the other fades in, and they swap every frame time. Never finishes on its own;
// the trophy show ends it.
//
// Runs in the level scene's modifier tree; holds the two glows (made on the first
// update, drawn right behind the target), not the target. Main thread only.
#include "framework/core/SmartPtr.h"
#include "framework/scene/Modifier.h"
#include "game/common/GameTypeRecords.h"

namespace QZ2 {
class Sprite;
}

class ModifierGodRays : public QZ2::Modifier {
    QZ2_OBJECT(kv::types::ModifierGodRays)

public:
    ModifierGodRays(int frameTimeMs, QZ2::Sprite* target);
    // The glows leave the scene with the modifier.
    ~ModifierGodRays() override;

    void update(int elapsedMs) override;

    int frameTime;
    int timeLeft;
    int leadingGlow = 0;
    QZ2::SmartPtr<QZ2::Sprite> glows[2];
    QZ2::Sprite* targetSprite; // not held

private:
    void makeGlows();
    void setGlowAlphas(int leading);
};
