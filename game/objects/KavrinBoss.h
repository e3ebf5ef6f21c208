#pragma once
// The player-directed characters' common part: a home point to rest at, two hands
// that carry items (with their icons drawn in the hands), small markers on the
// items queued for the boss, the pick-up at the two tables, the hand-over of
// carried items at a target and the hopping win animation. Hannah and Lucy derive
// from it.
//
// Owned by the level scene (held in LevelSite); a boss holds its carried items,
// their hand sprites and its item markers. Main thread only.
#include <string>

#include "framework/core/Point.h"
#include "framework/core/QZVector.h"
#include "framework/core/SmartPtr.h"
#include "framework/scene/Modifier.h"
#include "game/objects/KavrinCharacter.h"

namespace QZ2 {
class PropertyNode;
class Sprite;
} // namespace QZ2

class KavrinBoss : public KavrinCharacter {
    QZ2_OBJECT(kv::types::KavrinBoss)

public:
    // Stations shared with the items' categories: the tool and the food table.
    static constexpr int StationToolTable = 2;
    static constexpr int StationFoodTable = 3;

    KavrinBoss(float x, float y);
    explicit KavrinBoss(const QZ2::PropertyNode* node);
    ~KavrinBoss() override;

    // ClickObject and KavrinCharacter overrides.
    bool interactWith(ClickObject* target) override;
    void goTo(QZ2::SmartPtr<KVNode> path, ClickObject* target) override;
    bool onArrival() override;
    void setIdleLook(bool on) override;
    void getShadowName(std::string& out) override;
    void playWinLoseAnimation(QZ2::ModifierContainer* container, bool won) override;
    void endWinLoseAnimation() override;
    bool isBoss() override;
    bool isAtHome() override;
    QZ2::Point_t<float> getHomePoint() override;
    void getHomePosition(float& x, float& y) override;
    int getCarriedItemCount() override;
    int getMaxCarriedItems() override;
    int getFreeHandCount() override;
    void pickUpItems() override;
    void showStandLook() override;
    bool skipsItemUse() override;
    bool staysAfterArrival() override;
    void refreshItemCheckmarks() override;
    bool isCarrying(ClickObject* item) override;

    // New virtual operations, in slot order.
    virtual void placeAtTent();
    virtual bool deliversAllItems();
    // Whether x and y equal the station's point exactly.
    virtual bool isAtStation(int station);
    virtual int getBossValue();
    // Where hand 0 or 1 holds an item icon for a look, in the boss's own coordinates.
    virtual void getHandPoint(QZ2::Point_t<float>& point, int hand, int look, bool mirrored, float& scale);
    virtual int getMode();
    virtual void setMode(int mode);
    virtual void clearPopupPlaces();

    // Puts the boss on its home point at once (the day reset).
    void placeAtHome();
    // The first "kavrin" image of that name becomes the look, anchored bottom-left;
    // the home point stands shapeHeight lower than the given y.
    void loadBossLook(const std::string& imageName, int homeX, int homeY, int speed);
    // Leaves x and y unchanged for a station other than 2 and 3.
    void getStationPoint(int station, float& x, float& y);
    void addCarriedItem(ClickObject* item);
    void removeCarriedItem(ClickObject* item);
    void dropAllItems();
    // Carried, or waiting in the task queue.
    bool isCarryingOrQueued(ClickObject* item);
    void placeCarriedItemSprites(int look, bool mirrored);
    // Hands the carried items to the target; true when anything was accepted.
    bool deliver(ClickObject* target);
    // The whistle: the holes queued for the boss go, but `keep`; what is in hand or
    // walked to is finished. Queued after the time is up, they would only hold the
    // day's end.
    void dropQueuedHoles(ClickObject* keep);
    // On her way to a hole other than `keep`: she gives the walk up and goes home from
    // where she stands.
    void turnHomeFromHole(ClickObject* keep);
    // `hole` needs her no more (a worker took its place): she forgets it in her
    // queue and, walking there, turns to her next task or home.
    void giveUpHole(ClickObject* hole);
    // Walks home from where she stands, with nothing to do there.
    void walkHomeFromHere();
    // The end call-back of one win hop: while the delay is kept, hop again.
    void onWinLoseCycleEnd();

    QZ2::Point_t<float> homePoint;
    int tripDeliveries = 0;
    float shapeHeight = 0.0f;
    QZ2::SmartPtr<ClickObject> carriedItems[2];
    QZ2::SmartPtr<QZ2::Sprite> handSprites[2];
    QZ2::QZVector<QZ2::SmartPtr<QZ2::Sprite>> itemCheckmarks;
    // Whether the running win or lose cycle celebrates.
    bool winLoseWon = false;
};

// The boss's win hop: each frame of the win look raised by 5 pixels, its shadow
// left on the ground line; blocking.
class ModifierBossWin : public QZ2::Modifier {
    QZ2_OBJECT(kv::types::ModifierBossWin)

public:
    explicit ModifierBossWin(int frameTimeMs);
    void update(int elapsedMs) override;

    int frameTime = 0;
    int remaining = 0;
    bool started = false;
};
