#pragma once
// The clock in the corner of the dig site: it measures the day's playing time,
// turns its hand half a turn over the day, warns through the last ten seconds
// (red frame and a tick), asks the level to end the day once the time is up, and
// while an hourglass bonus is spent it stops the day's time and drains the
// hourglass's sand inside its face.
//
// Built by the factory from the level's "CLOCK" component; the scene's tree holds
// it and the level keeps a plain pointer. The clock holds its hand, its warning
// frame and, during a bonus, the sand sprite, the sand's pixel copy, the mask and
// the sparkles. It reads its level through activeLevel() each update (during the
// level's show the current scene is still the transition). Main thread only.
#include <cstdint>

#include "framework/core/SmartPtr.h"
#include "framework/scene/Sprite.h"
#include "framework/scene/iGuiMethod.h"
#include "framework/scene/iInputListener.h"
#include "game/common/GameTypeRecords.h"

namespace QZ2 {
class AbstractProperty;
class Image;
class Modifier;
class PropertyNode;
} // namespace QZ2

class SceneGame;

class KavrinClock : public QZ2::Sprite, public QZ2::iInputListener, public QZ2::iGuiMethod {
    QZ2_OBJECT(kv::types::KavrinClock)

public:
    // A warning cycle starts once this little time is left.
    static constexpr int kWarningTimeMs = 10000;
    // Half a turn over the whole day.
    static constexpr float kHalfTurn = 3.1415927f;

    static BaseObject* create(QZ2::AbstractProperty* property);
    explicit KavrinClock(const QZ2::PropertyNode* node);
    ~KavrinClock() override;
    KavrinClock(const KavrinClock&) = delete;
    KavrinClock& operator=(const KavrinClock&) = delete;

    void* queryInterface(const QZ2::TypeRecord* record) override;
    using BaseObject::queryInterface;
    void update(int32_t elapsedMs) override;
    // Shows that frame of the clock's own image unless it is the one shown last.
    virtual void setFrameIfChanged(int index);

    // The hand is the first child; the warning frame the first later sibling named
    // "CLOCK_FRAME" (hidden).
    void attachParts();
    // A new day: the limit from the level's seconds (0 or less: no limit; capped
    // to what an int of milliseconds holds), nothing elapsed, the hand at rest.
    void startDay(int totalSeconds);
    [[nodiscard]] static int limitFromSeconds(int totalSeconds);
    // A limit is set and the elapsed time has reached it.
    [[nodiscard]] bool isTimeUp() const { return timeLimit > 0 && elapsedTime >= timeLimit; }

    void startWarning();
    void endWarning();
    void updateSand();

    bool warningActive = false;
    bool bonusMode = false;
    bool bonusCountdown = false;
    int bonusRemaining = 0;
    int bonusTotal = 0;
    int shownFrame = 0;
    int timeLimit = 0;
    int elapsedTime = 0;
    QZ2::SmartPtr<QZ2::Sprite> hand;
    QZ2::SmartPtr<QZ2::Sprite> warningFrame;
    QZ2::SmartPtr<QZ2::Sprite> sand;
    QZ2::SmartPtr<QZ2::Image> sandCopy;
    QZ2::SmartPtr<QZ2::Image> sandMask;
    QZ2::SmartPtr<QZ2::Sprite> sparkles;
    QZ2::SmartPtr<QZ2::Modifier> warningContainer;

private:
    // The level that owns this clock, or null outside a level.
    [[nodiscard]] static SceneGame* level();
    void makeSand();
    void releaseSand();
};
