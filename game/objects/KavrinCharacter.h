#pragma once
// The base of every figure that walks on the dig site (the bosses, the hole workers,
// the thief). It turns a path of waypoints into a walk made of modifiers (a line
// movement and a look per leg, a looping frame animation, an optional pause to use
// the carried items at the target, an arrival call), keeps a shadow under the figure
// and the figure's place in the drawing order by its y, holds a queue of targets and
// the current target, and plays the win or lose loop at the end of a day.
//
// Created by the level's camp set-up and a child of the camp's node. Holds the walk
// container, the shadow, the current target and the served hole; the task queue's
// entries are not held. Main thread only.
#include <string>

#include "framework/core/Point.h"
#include "framework/core/QZVector.h"
#include "framework/core/SmartPtr.h"
#include "framework/scene/Modifier.h"
#include "game/objects/ClickObject.h"

namespace QZ2 {
class GameNode;
} // namespace QZ2

class KavrinCharacter : public ClickObject {
    QZ2_OBJECT(kv::types::KavrinCharacter)

public:
    // Look codes; a negative code shows the positive one mirrored horizontally.
    enum Look : int {
        LookRest = 1,
        LookStand = 2,
        LookWalkUp = 3,
        LookWalkUpCarrying = 4,
        LookWalkDown = 5,
        LookWalkDownCarrying = 6,
        LookWalkSideways = 7,
        LookWalkSidewaysCarrying = 8,
        LookWin = 17,
        LookLose = 18,
        LookIdle = 19,
    };
    // ClickObject::state of a character.
    enum CharacterState : int { StateIdle = 0, StateWalking = 1, StateArrived = 2, StatePlaced = 3 };
    // Below this y a figure is drawn behind everything but the back of the scenery.
    static constexpr float kBackRowY = 92.0f;

    KavrinCharacter(float x, float y);
    explicit KavrinCharacter(const QZ2::PropertyNode* node);
    ~KavrinCharacter() override;

    // --- inherited operations --------------------------------------------------------
    void setX(float value) override;
    void setY(float value) override;
    void setPosition(float px, float py) override;
    bool glowsWithRim() override;
    void goTo(QZ2::SmartPtr<KVNode> path, ClickObject* target) override;
    void playWinLoseAnimation(QZ2::ModifierContainer* container, bool won) override;
    void endWinLoseAnimation() override;

    // --- new operations, in slot order ----------------------------------------------------
    virtual void createShadow(float x, float y);
    virtual void getShadowName(std::string& out);
    virtual void walkTo(int x, int y, int dx, int dy, int startX, int startY);
    virtual void goToStation(int station);
    virtual bool keepsDrawOrderWhenStill();
    virtual void setLook(int look);
    virtual bool onArrival();
    virtual bool isBoss();
    virtual bool isAtHome();
    virtual bool isAtRestPlace();
    virtual int getStation();
    virtual QZ2::Point_t<float> getHomePoint();
    virtual void getHomePosition(float& x, float& y);
    virtual bool canQueueHole(ClickObject* hole);
    virtual int getCarriedItemCount();
    virtual int getMaxCarriedItems();
    virtual int getFreeHandCount();
    // Added to walkSpeed.
    virtual int getUpgradeBonus();
    virtual void pickUpItems();
    virtual void showStandLook();
    virtual void stopActions();
    virtual int getActivity();
    virtual void setActivity(int activity);
    virtual bool skipsItemUse();
    virtual bool staysAfterArrival();
    virtual void refreshItemCheckmarks();
    virtual void placeRelative(float dx, float dy);

    // --- task queue ------------------------------------------------------------------------
    // Items only while fewer than getMaxCarriedItems are queued; anything else always.
    void addTask(ClickObject* target);
    [[nodiscard]] int queuedItemCount();
    // On a walk with nothing to do at its end (the way home after a job): no target,
    // no hole being served, nothing queued.
    [[nodiscard]] bool walksWithNothingToDo();
    // Holds the new target and releases the old one.
    void setCurrentTarget(ClickObject* target);

    // --- drawing order ---------------------------------------------------------------------
    // Moves the figure among its siblings by its y.
    void updateDrawOrder();
    // The y by which `node` is sorted: its y, or for a hole Hannah's stand point + 1.
    [[nodiscard]] static float sortY(QZ2::GameNode* node);

    // Ends the walk container (or the win/lose delay) and forgets it.
    void endWalkModifier();
    // The walking speed now: the crew's walk-in speed in that state, else own speed
    // with upgrades; never below 1.
    [[nodiscard]] int currentWalkSpeed();

    int walkSpeed = 100;
    int walkPixelsPerFrame = 30;
    QZ2::QZVector<int> legLooks;
    int legIndex = 0;
    QZ2::Point_t<float> groundPoint;
    // Where the current (or last) walk ends: the figure's point once it arrives.
    QZ2::Point_t<float> walkEnd;
    QZ2::SmartPtr<QZ2::Modifier> walkModifier;
    QZ2::SmartPtr<QZ2::Sprite> shadow;
    QZ2::QZVector<ClickObject*> taskQueue;
    QZ2::SmartPtr<ClickObject> currentTarget;
    QZ2::SmartPtr<ClickObject> servedHole;

private:
    void initCharacter();
    void startWinLose(QZ2::ModifierContainer* container, bool won);
};
