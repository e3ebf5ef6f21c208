#pragma once
// A trophy of the trophy room (KavrinTrophy) and the fade that presents a newly
// earned one (ModifierFadeTrophy). A trophy's image has four frames: 0 not
// earned, 1 not earned and highlighted, 2 earned, 3 earned and highlighted. It
// lights up (with a sound as the highlight comes on) while the pointer is on its
// picture, once the room it belongs to answers the pointer.
//
// Trophies are built by the factory ("KavrinTrophy") from the room's data and
// live in its display tree; `ownerRoom` is a plain back-pointer, set by the
// room's show and cleared by its hide and its destructor, so neither keeps the
// other alive. The fade lives in the room's modifier tree and holds its copy of
// the picture. Main thread only.
#include "framework/core/SmartPtr.h"
#include "framework/scene/Modifier.h"
#include "framework/scene/Sprite.h"
#include "game/objects/ClickObject.h"

class SceneTrophy;

class KavrinTrophy : public ClickObject {
    QZ2_OBJECT(kv::types::KavrinTrophy)

public:
    static constexpr int kFrameNotEarned = 0;
    static constexpr int kFrameNotEarnedLit = 1;
    static constexpr int kFrameEarned = 2;
    static constexpr int kFrameEarnedLit = 3;

    // ClickObject's part; "hitmaskthreshold", when given, replaces its threshold.
    explicit KavrinTrophy(const QZ2::PropertyNode* node);

    void setHighlighted(bool on) override;
    bool isHoverable() override;
    bool onMouseMove(QZ2::MouseMessageData* data) override;

    // The point passes the sprite's hit test, lies in its shape and on its mask.
    [[nodiscard]] bool hitTrophy(float x, float y);
    // By the current player's record; false without one.
    [[nodiscard]] bool isEarned() const;

    int trophyNumber = 0;
    SceneTrophy* ownerRoom = nullptr; // not retained
};

class ModifierFadeTrophy : public QZ2::Modifier {
    QZ2_OBJECT(kv::types::ModifierFadeTrophy)

public:
    // Lays a copy of the trophy's picture at its earned frame, transparent, over it.
    ModifierFadeTrophy(KavrinTrophy* trophy, int durationMs);
    // The trophy shows its earned frame, also when the fade was cut short.
    ~ModifierFadeTrophy() override;

    void update(int elapsedMs) override;

    QZ2::SmartPtr<QZ2::Sprite> earnedCopy;
    int remaining = 0;
    int duration = 0;
};
