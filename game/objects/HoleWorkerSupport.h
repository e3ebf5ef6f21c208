#pragma once
// What the digger and the picker do alike: the need schedule from their kind's
// constants, the look chosen by activity, the stroke of their work cycle (forward
// frames, a hit at the turning point, backward frames, the stroke end) and the end
// of their work at a hole. Each kind passes its own constants and layer test.
//
// Free functions over a worker the caller holds; the stroke container they make
// belongs to the scene's modifier tree and is held by the worker. Main thread only.
#include <string>

#include "framework/core/SmartPtr.h"
#include "framework/scene/Modifier.h"
#include "framework/scene/iGuiMethod.h"

class KavrinWorker;
class LevelSite;

namespace holework {

// Upgrade types the workers read.
inline constexpr int kUpgradeWalk = 6;
inline constexpr int kUpgradeDig = 7;
inline constexpr int kUpgradePick = 10;
inline constexpr int kUpgradeEat = 11;
inline constexpr int kUpgradeDrink = 12;

// The constants of one kind's needs.
struct NeedKeys {
    std::string hungerBase;
    std::string hungerRange;
    std::string thirstBase;
    std::string thirstRange;
    std::string hungerDizzy;
    std::string thirstDizzy;
};

// The effect sum of the achieved upgrades of that type; 0 without upgrades.
[[nodiscard]] int upgradeEffect(int type);

// The worker's need schedule with the kind's constants (the scene, or the current
// level when null).
void scheduleNeed(KavrinWorker& worker, LevelSite* scene, const NeedKeys& keys);
// The dizzy delay of the open need: 0 while hypnotised or without a need.
[[nodiscard]] int dizzyDelay(const KavrinWorker& worker, const NeedKeys& keys);

// The start of a day at set-up: activity 0, and in the running day a fresh wait and
// idle animation; otherwise only the idle animation ends.
void resetActivity(KavrinWorker& worker);

// Look -1 resolved by activity (ASK with a need, the work, meal and dizzy looks),
// negated at the hole's mirrored place. Other looks pass unchanged.
[[nodiscard]] int lookByActivity(KavrinWorker& worker, int look);
// Shows a signed look: the image named by table[|look|] with `variant` filled in,
// frame 0, mirrored exactly when the look is negative. Looks without an image keep
// the picture.
void showLook(KavrinWorker& worker, int look, const char* const* table, int tableSize, int variant);

// Not on the move.
[[nodiscard]] bool isReady(KavrinWorker& worker);
// Ends a running work cycle; otherwise the character's own stop. The spiral's
// animation ends either way.
void stopActions(KavrinWorker& worker, QZ2::SmartPtr<QZ2::Modifier>& cycle);

// After the day's time is up (scene states 8 and 9) a worker at a hole has its hole
// release the workers without a need instead of going on; true when it did.
bool releasedAtDayEnd(KavrinWorker& worker);
// Starts one stroke when `start` holds, the worker has a hole with its kind of layer
// (`layerLeft`) and the day's time is not up: activity, the hole worked on, look 9
// with the place's flip, moved by (dx, 0) from its stand point, and the two-way frame
// cycle calling `hit` and `end` held in `cycle`. False when no stroke started.
bool startStroke(KavrinWorker& worker, bool start, bool layerLeft, int activity, float dx, int frameTime,
                 QZ2::SmartPtr<QZ2::Modifier>& cycle, QZ2::iGuiMethod::Function hit,
                 QZ2::iGuiMethod::Function end);
// The end of a stroke: the next stroke (or the end of the work) without a need; with
// one, the dizzy loop in activity 8 and a request refresh.
void onStrokeEnd(KavrinWorker& worker, bool layerLeft);
// The end of the work without a need: done (activity 14), and at an artifact the
// other workers are sent away.
void markDone(KavrinWorker& worker);
// No work of its kind left and no need: walked to the waiting area and off the hole.
void leaveIfNoWork(KavrinWorker& worker, bool layerLeft);

} // namespace holework
