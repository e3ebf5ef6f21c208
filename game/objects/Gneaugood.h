#pragma once
// The trickster of the dig site: waits in his tent, turns up in a puff of smoke and
// steals items or an uncovered artifact, or hypnotises one or all working workers,
// then vanishes again. Clicks stun him and send him off; enough of them send him
// home for the trip, and at the level's bonk limit for the day.
//
// Made and held by the level scene (LevelSite::gneaugood) when the level has him;
// he holds his target hole and his head sprite. Main thread only.
#include "framework/core/SmartPtr.h"
#include "framework/scene/Modifier.h"
#include "game/objects/KavrinCharacter.h"

namespace QZ2 {
class PropertyNode;
class Sprite;
} // namespace QZ2

class KavrinHole;
class KavrinWorker;
struct GneaugoodSettings;

class Gneaugood : public KavrinCharacter {
    QZ2_OBJECT(kv::types::Gneaugood)

public:
    enum Behaviour : int {
        StayingAway = -1,
        TentFirstWait = 0,
        TentWait = 1,
        Appearing = 2,
        Snickering = 3,
        StealingItems = 4,
        ItemsStolen = 5,
        StealingArtifact = 6,
        ArtifactStolen = 7,
        HypnotizingOne = 8,
        MassHypnosis = 9,
        Leaving = 10,
        BetweenDeeds = 11,
        Stunned = 12,
        LeavingStunned = 13,
    };
    enum Deed : int {
        NoDeed = -1,
        DeedStealItem = 0,
        DeedStealArtifact = 1,
        DeedHypnotizeOne = 2,
        DeedMassHypnosis = 3,
    };

    Gneaugood();
    explicit Gneaugood(const QZ2::PropertyNode* node);
    ~Gneaugood() override;

    // Inherited operations.
    void update(int32_t elapsedMs) override;
    bool glowsOnHover() override;
    bool isStunnable() override;
    // Out of sight (between deeds he stays where the last one was) he is under no
    // pointer: the clicks there are for the hole or the worker the player sees.
    bool hitTest(float gx, float gy) override;
    void stun() override;
    void getDirection(int& dx, int& dy) override;
    void createShadow(float x, float y) override;
    bool keepsDrawOrderWhenStill() override;
    void setLook(int look) override;
    void stopActions() override;

    // New virtual operation: state 8's action.
    virtual void hypnotizeOne();

    void resetToDefault();
    void startDay(bool stayAway);
    void setBonkCount(int n);
    void runState();
    void advanceState();
    void returnToTent();
    [[nodiscard]] bool isAtTent();
    void waitThenAdvance(int ms);
    void snickerThenAdvance(int ms);
    [[nodiscard]] bool mayDoMoreDeeds();
    // The day's deed limit is reached: no more trips today.
    [[nodiscard]] bool doneForToday();
    bool chooseDeed();
    // One step of the poof and head call-backs (the step counter is poofStep).
    void runPoofStep();
    void leave(bool stunned);
    // The day's play is over: the time is up, or every hole is finished.
    [[nodiscard]] static bool playIsOver();
    // Not to be seen on the site: hidden, or at his tent off it.
    [[nodiscard]] bool isOutOfSight();
    // Home for the rest of the day at once, with no puff and no sound.
    void goHomeUnseen();
    // His arrival puff is playing.
    [[nodiscard]] bool isPuffingIn();
    // Neither he nor a puff of his is to be seen.
    [[nodiscard]] bool isOffStage();
    void stealItem();
    void stealArtifact();
    void takeItem();
    bool takeArtifact();
    bool checkHypnosisTarget();
    void hypnotizeAll();
    void startHypnosis(int place, KavrinWorker* worker);
    void startSnickerHead();
    void releaseSpirals();
    // Replaces the target hole, releasing the old one with a request refresh.
    void setTargetHole(KavrinHole* hole);
    // The level's tuning (defaults outside a level).
    [[nodiscard]] static const GneaugoodSettings& settings();

    QZ2::SmartPtr<KavrinHole> targetHole;
    // Held, so that a container the scene has already purged is never touched; ended by
    // marking it removed.
    QZ2::SmartPtr<QZ2::Modifier> deedAnimation;
    QZ2::SmartPtr<QZ2::Sprite> head;
    int behaviour = TentFirstWait;
    int deedIndex = NoDeed;
    int poofStep = -1;
    int tentX = 0;
    int tentY = 0;
    int tripsMade = 0;
    int deedsToday = 0;
    int deedsThisTrip = 0;
    int deedsAllowedThisTrip = 3;
    int bonkCount = 0;
    bool activeToday = false;
    int stealKind = 0;
    int clicksThisTrip = 0;
    int laughChannel = -1;
};

// Makes the thief snicker while he waits before a deed: never finishes by itself,
// and each time it is finished it starts his endless snicker frames again.
class ModifierSnicker : public QZ2::Modifier {
    QZ2_OBJECT(kv::types::ModifierSnicker)

public:
    // Acts on the level's thief: starts his snicker frames at once.
    ModifierSnicker();
    void update(int elapsedMs) override;
    void finish() override;
    // Look 1 at frame 0, and an endless snicker loop on him under his deed container.
    static void startSnicker();
};
