#pragma once
// The speech balloon over a dig hole: shows what the hole, its workers or Lucy ask
// for as one or two icons. A click on it counts as a click on its hole.
//
// Made by its hole and moved into the scene's balloon layer; the scene tree and the
// hole hold it. It points back at its hole without holding it: the hole clears
// that pointer when it goes. Main thread only.
#include "framework/core/SmartPtr.h"
#include "game/objects/ClickObject.h"

namespace QZ2 {
class Image;
class PropertyNode;
class Sprite;
} // namespace QZ2

class KavrinHole;

class KavrinReqBalloon : public ClickObject {
    QZ2_OBJECT(kv::types::KavrinReqBalloon)

public:
    explicit KavrinReqBalloon(const QZ2::PropertyNode* node);
    KavrinReqBalloon(float x, float y, QZ2::Image* image);
    ~KavrinReqBalloon() override;

    bool isRequestBalloon() override;
    ClickObject* getOwner() override;
    bool isHoverable() override;
    bool glowsOnHover() override;

    void setHole(KavrinHole* owner);
    // Draws the two request codes; true when the balloon is shown.
    bool showRequests(int r1, int r2);
    void setVisibleWithIcons(bool visible);

    KavrinHole* hole = nullptr; // not held; cleared by the hole
    QZ2::SmartPtr<QZ2::Sprite> icons[2];
    bool iconShown[2] = {false, false};
};
