#pragma once
// The strip under a dig hole that shows what lies ahead in its dig sequence and how
// far the dirt has been dug. The dirt is dug here: the meter keeps the depth into
// the current run of dirt and deepens it from the hole's digging diggers in time
// slices; the hole reads that depth for its current layer.
//
// Made by its hole as its last child; the scene tree and the hole hold it. It points
// back at its hole without holding it: the hole clears that pointer when it goes.
// Main thread only.
#include "framework/core/QZVector.h"
#include "framework/core/SmartPtr.h"
#include "framework/scene/Modifier.h"
#include "game/objects/ClickObject.h"

namespace QZ2 {
class Image;
class PropertyNode;
class Sprite;
} // namespace QZ2

class KavrinHole;

class KavrinMeter : public ClickObject {
    QZ2_OBJECT(kv::types::KavrinMeter)

public:
    // The visible strip is this wide; a dirt letter takes 4 pixels.
    static constexpr int StripWidth = 160;

    explicit KavrinMeter(const QZ2::PropertyNode* node);
    KavrinMeter(float x, float y, QZ2::Image* image);
    ~KavrinMeter() override;

    void update(int32_t elapsedMs) override;
    bool isMeter() override;
    ClickObject* getOwner() override;

    void setHole(KavrinHole* owner);
    void rebuildStrip();
    void pulseArrow(bool on);
    void showSparkles(bool on);
    [[nodiscard]] bool tutorialHoldsBack();
    QZ2::Sprite* artifactMarker(int n);
    void setMarkerKind(QZ2::Sprite* marker, char letter);
    void createSparkles();
    // The next sprite of a pool (made when the pool runs out); `used` counts them.
    QZ2::Sprite* poolSprite(QZ2::QZVector<QZ2::SmartPtr<QZ2::Sprite>>& pool, int& used);
    // Retires the pool's sprites past the first `used`.
    void trimPool(QZ2::QZVector<QZ2::SmartPtr<QZ2::Sprite>>& pool, int used);
    void onPulseDone();
    void onSparkleDone();

    KavrinHole* hole = nullptr; // not held; cleared by the hole
    float depth = 0.0f;
    int sliceTime = 0;
    int sliceLength = 0;
    QZ2::SmartPtr<QZ2::Sprite> dirtStrips[2];
    QZ2::SmartPtr<QZ2::Sprite> sparkleSprites[3];
    QZ2::QZVector<QZ2::SmartPtr<QZ2::Sprite>> rockPool;
    QZ2::QZVector<QZ2::SmartPtr<QZ2::Sprite>> shadowPool;
    QZ2::SmartPtr<QZ2::Sprite> extraBack;
    QZ2::SmartPtr<QZ2::Sprite> markers[8];
    QZ2::SmartPtr<QZ2::Sprite> arrow;
    QZ2::SmartPtr<QZ2::Modifier> arrowPulse;
    QZ2::SmartPtr<QZ2::Modifier> sparkleAnimation;
};
