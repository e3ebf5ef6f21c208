#pragma once
// Helpers for the dig-hole tests on the camp fixture: workers whose readiness for a
// hole the test decides, hiring them into the level's crew, and setting a hole's
// dig sequence directly. Main thread only.
#include <string>

#include "game/objects/KavrinDigger.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinMeter.h"
#include "game/objects/KavrinPicker.h"
#include "game/objects/LevelSite.h"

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

} // namespace kv::test
