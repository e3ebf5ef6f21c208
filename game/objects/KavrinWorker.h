#pragma once
// The hired hole worker, base of the digger and the picker. It waits in the camp's
// waiting area, is picked up with the mouse and placed at a hole, and works there
// with its subclass's work cycle. While it works it develops needs for food and
// drink on a randomised timer; an unmet need turns it dizzy. The thief can
// hypnotise it, a hole can make it panic, medicine cures it.
//
// Made and held by the level scene (LevelSite::workers); a worker and its hole hold
// each other (the hole's places, the worker's hole). Main thread only.
#include <string>
#include <vector>

#include "framework/core/Geometry.h"
#include "framework/core/SmartPtr.h"
#include "framework/scene/Modifier.h"
#include "game/objects/KVPathFinder.h"
#include "game/objects/KavrinCharacter.h"

namespace QZ2 {
class PropertyNode;
class Sprite;
} // namespace QZ2

class KavrinHole;
class LevelSite;

// The camp's waiting area: left edge, wait line and width, from the constants.
void getWaitArea(int& x, int& y, int& width);

// How many columns of a dig meter a walker's body may cover and still read as passing
// beside it (his shoulder at its end).
inline constexpr float kMeterGraze = 10.0f;
// A worker's route from `start` to his wait slot at `target` (foot points of a figure
// `figureHeight` tall), past the dig meters `meters` (screen areas) as well as the
// router can: his body is never drawn along a meter, only across one where no way
// round it is shorter. `dx`, `dy` choose the plain route's first leg.
QZ2::SmartPtr<KVNode> routeToWaitRow(const KVPathFinder& router, KVPathFinder::Point start, KVPathFinder::Point target,
                                     int dx, int dy, float figureHeight, const std::vector<KVPathFinder::Area>& meters);

class KavrinWorker : public KavrinCharacter {
    QZ2_OBJECT(kv::types::KavrinWorker)

public:
    enum Activity : int {
        ActivityNone = 0,
        ActivityWalkingToHole = 1,
        ActivityDigging = 2,
        ActivityPicking = 3,
        ActivityAsking = 4,
        ActivityEating = 6,
        ActivityDrinking = 7,
        ActivityDizzy = 8,
        ActivityHypnotized = 9,
        ActivityPanicking = 10,
        ActivityCelebrating = 11,
        ActivityDone = 14,
        ActivityLeavingHole = 15,
        ActivityBreakOver = 16,
    };

    explicit KavrinWorker(const QZ2::PropertyNode* node);
    KavrinWorker(float x, float y);
    ~KavrinWorker() override;

    // Inherited operations.
    void update(int32_t elapsedMs) override;
    bool glowsOnHover() override;
    void goTo(QZ2::SmartPtr<KVNode> path, ClickObject* target) override;
    void getDirection(int& dx, int& dy) override;
    void setIdleLook(bool on) override;
    bool usesBlinkAnimation() override;
    void getIdleDelayRange(int& min, int& max) override;
    bool onArrival() override;
    void setActivity(int newActivity) override;
    bool onMouseDown(QZ2::MouseMessageData* message) override;
    bool onMouseUp(QZ2::MouseMessageData* message) override;

    // New virtual operations, in slot order.
    virtual void setupAt(int x, int y, LevelSite* scene);
    virtual void scheduleNeed(int gender, LevelSite* scene);
    virtual bool isInHoldArea();
    virtual bool isInWaitArea();
    virtual int getWaitLineY();
    virtual char getKindLetter();
    virtual bool canWorkAt(KavrinHole* hole);
    virtual void updateShovel();
    virtual bool isColourPartner();
    virtual int getGender();
    virtual void setGender(int value);
    virtual int getDizzyDelay();
    virtual void work(bool start);
    virtual bool hasWorkAtHole();
    virtual bool isWorking();
    // How far the worker's stroke at a hole is drawn past his standing figure on
    // either side (a swing frame is wider than a standing one).
    [[nodiscard]] virtual float strokeReach() const { return 0.0f; }
    virtual void startWorkBreak();
    virtual QZ2::Modifier* playLoopedLook(int look);
    virtual void hypnotize();
    virtual bool celebrate(QZ2::Modifier* parent);
    virtual void onCelebrated();
    virtual void consumeDelivery();
    virtual void recover();
    virtual void showActivity(bool on);
    virtual bool hasActivityAnimation();
    virtual void showHypnoSpiral(bool on);
    virtual void leaveWaitSlot();
    virtual void getStartPoint(float& x, float& y);
    virtual void setStartPoint(float x, float y);
    virtual void onWorkOffered(bool diggerWork, bool pickerWork);

    // Non-virtual operations.
    void postponeNeed();
    [[nodiscard]] bool isImpatient();
    void returnToWaitArea();
    void markWaitStart();
    [[nodiscard]] bool wantsItem(ClickObject* item);
    void hurryPartnerNeed();
    void refreshDizzy();
    [[nodiscard]] bool isNeedClockRunning();
    void onDeliveryConsumed();
    void onWorkBreakOver();
    void sortIntoDrawOrder();
    // Ends the activity container and puts a fresh one in its place.
    QZ2::Modifier* newActivityContainer();
    void endActivityAnimation();
    void restartSpiralAnimation(bool on);
    // The first "kavrin" image of that name, anchored bottom-left, its top on the
    // wait line at (x, y).
    void initLook(const std::string& imageName, int x, int y, int speed);
    [[nodiscard]] bool hasOpenNeed() const { return request >= 8; }

    // The need schedule both kinds follow, with the kind's constants: the kind of
    // the next need drawn against hungerChance, then its time (base, upgrades, a
    // draw in [1, range), the level's variation). A null scene is the active level.
    void drawNextNeed(LevelSite* scene, int hungerBase, int hungerRange, int thirstBase, int thirstRange);
    // The dizzy delay of the open need from the kind's two constants.
    [[nodiscard]] int dizzyDelayFor(int hungerDizzy, int thirstDizzy) const;
    [[nodiscard]] bool isFlipped() const;
    // Whether the worker stands in the hole's mirrored place.
    [[nodiscard]] bool isMirroredAtHole() const;
    // Whether the top of the picture lies exactly on the kind's wait line.
    [[nodiscard]] bool standsOnWaitLine();

    // Upgrade types that shorten or lengthen the needs.
    static constexpr int kUpgradeEat = 11;
    static constexpr int kUpgradeDrink = 12;

    QZ2::SmartPtr<KavrinHole> hole; // set and cleared by the hole
    int activity = ActivityNone;
    int request = 0;
    int requestDetail = 0;
    int pendingRequest = 0;
    int pendingDetail = 0;
    int needTimer = -1;
    bool nextNeedIsFood = true;
    float hungerChance = -1.0f;
    bool movedFromWaitArea = false;
    int waitStart = 0;
    bool impatientWhenPlaced = false;
    int dizzyFrameTime = 400;
    int eatDrinkFrameTime = 400;
    int eatDrinkLoops = 2;
    int waitSlot = -1;
    bool inCrushPair = false;
    int activityFrameTime = 0;
    QZ2::SmartPtr<QZ2::Modifier> spiralAnimation;
    // Held, so that a container the scene has already purged is never touched.
    QZ2::SmartPtr<QZ2::Modifier> activityAnimation;
    QZ2::SmartPtr<QZ2::Sprite> spiral;
    // Picking up by a click: the press that took the worker onto the mouse, until its
    // release, and where the worker stood then (screen coordinates). A release there
    // ends that click and leaves the worker on the mouse for the click on a hole.
    bool pickUpPressOpen = false;
    QZ2::RectF pickUpSpot;
};
