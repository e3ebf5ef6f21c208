#pragma once
// The sparkle over the all-holes-finished text: steps the sparkle sprite through
// its six pictures while the day celebrates (all holes finished, or a trophy),
// and ends, letting the sprite go, in any other state of the level.
//
// Runs in the level scene's modifier tree; holds its sprite. Main thread only.
#include "framework/core/SmartPtr.h"
#include "framework/scene/Modifier.h"
#include "game/common/GameTypeRecords.h"

namespace QZ2 {
class Sprite;
}

class ModifierShimmer : public QZ2::Modifier {
    QZ2_OBJECT(kv::types::ModifierShimmer)

public:
    static constexpr int kPictures = 6;

    ModifierShimmer(int frameTimeMs, QZ2::Sprite* target);
    ~ModifierShimmer() override = default;

    void update(int elapsedMs) override;

    int frameTime;
    int imageNumber = 1;
    int timeLeft;
    QZ2::SmartPtr<QZ2::Sprite> sprite;
};
