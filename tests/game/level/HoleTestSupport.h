#pragma once
// Helpers for the dig-hole tests on the camp fixture: workers whose readiness for a
// hole the test decides, hiring them into the level's crew, and setting a hole's
// dig sequence directly. Main thread only.
#include <algorithm>
#include <cmath>
#include <string>

#include "game/objects/KavrinDigger.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinMeter.h"
#include "game/objects/KavrinPicker.h"
#include "game/objects/LevelSite.h"
#include "game/objects/SiteSupport.h"

namespace kv::test {

// Workers whose readiness for a hole the test decides; their class names stay
// "KavrinDigger" and "KavrinPicker".
class WillingDigger : public KavrinDigger {
public:
    WillingDigger() : KavrinDigger(1) {}
    bool canWorkAt(KavrinHole*) override { return willing; }
    bool willing = true;
};

class WillingPicker : public KavrinPicker {
public:
    bool canWorkAt(KavrinHole*) override { return willing; }
    bool willing = true;
};

// A worker of the level's crew: the level holds it and breaks its hole links when
// it goes.
template <class Worker>
Worker* hireWorker(LevelSite& level)
{
    auto* worker = new Worker();
    worker->addRef();
    level.workers.pushBack(worker);
    return worker;
}

// The hole's sequence as given, active, at that step, nothing dug into it.
inline void setHoleSequence(KavrinHole& hole, const std::string& letters, int step = 0)
{
    hole.digSequence = letters;
    hole.sequenceLength = static_cast<int>(letters.size());
    hole.stepIndex = step;
    hole.holeState = KavrinHole::Active;
    if (hole.meter)
        hole.meter->depth = 0.0f;
}

// Two figures drawn one over the other: feet nearer than a figure's width, or bodies
// (the middle half of the width, head to feet) sharing columns and more than the
// pictures' 8 px of clear margin in height.
inline bool overFigure(QZ2::Sprite& a, QZ2::Sprite& b)
{
    const QZ2::RectF ra = site::screenBox(a), rb = site::screenBox(b);
    const QZ2::Point_t<float> fa = site::feetOf(a), fb = site::feetOf(b);
    if (std::hypot(fa.x - fb.x, fa.y - fb.y) < std::min(ra.width, rb.width))
        return true;
    const float sharedColumns = std::min(ra.x + ra.width * 0.75f, rb.x + rb.width * 0.75f) -
                                std::max(ra.x + ra.width * 0.25f, rb.x + rb.width * 0.25f);
    const float sharedRows = std::min(ra.y + ra.height, rb.y + rb.height) - std::max(ra.y, rb.y);
    return sharedColumns > 0 && sharedRows > 8.0f;
}

} // namespace kv::test
