#pragma once
// The surveyor: surveys new holes, takes notes at an uncovered artifact, asks for
// the tools she needs, works the artifact free with each tool Hannah brings,
// photographs it and sends it into one of the camp's crates. Between jobs she reads
// her map at home. Adds to the boss a small activity machine driven by her hole's
// state, the timed animations of each activity, the tool requests shown in her
// hole's balloon and a path-finder block at the hole while she works there.
//
// Made and held by the level scene (LevelSite::lucy); she holds her current hole and
// the artifact's text label. Main thread only.
#include <string>

#include "framework/core/QZVector.h"
#include "framework/core/SmartPtr.h"
#include "framework/scene/Modifier.h"
#include "game/objects/KavrinBoss.h"

namespace QZ2 {
class Label;
class Sprite;
} // namespace QZ2

class KavrinHole;

class Lucy : public KavrinBoss {
    QZ2_OBJECT(kv::types::Lucy)

public:
    // Lucy::activity values.
    enum Activity : int {
        ActivityNone = 0,
        ActivitySurveying = 1,
        ActivityTakingNotes = 2,
        ActivityWaitingForTools = 3,
        ActivityUsingTool = 4,
        ActivityCollecting = 5,
    };

    Lucy();
    explicit Lucy(const QZ2::PropertyNode* node);
    ~Lucy() override;

    void getDirection(int& dx, int& dy) override;
    void setLook(int look) override;
    bool onArrival() override;
    bool interactWith(ClickObject* target) override;
    bool isReady() override;
    bool isHoverable() override;
    bool glowsOnHover() override;
    bool matchesItemKind(int request, int detail) override;
    void startIdleAnimation() override;
    void setIdleLook(bool on) override;
    int getIdleFrameTime() override;
    bool usesBlinkAnimation() override;
    bool canQueueHole(ClickObject* object) override;
    int getActivity() override;
    void setActivity(int newActivity) override;
    int getUpgradeBonus() override;
    void placeAtTent() override;

    void loadSettings();
    [[nodiscard]] bool hasHoleQueued(ClickObject* hole);
    void setCurrentHole(KavrinHole* hole, bool withBlocks);
    bool findWantedRequest(ClickObject* item, int& request);
    bool useTool(int request);
    void showActivity(bool on);
    void markWaitStart();
    // The first wanted entry equal to the code becomes 0 and the count drops.
    void clearWantedRequest(int code);
    // The hole's tool work ended: back to the hole look, and on with her work.
    void onToolWorkDone();
    [[nodiscard]] bool isImpatient();

    // The activity machine and its chains.
    void advanceActivity();
    void startSurvey();
    void onSurveyEnd();
    void takeNotes();
    [[nodiscard]] int notesTime();
    void onNotesEnd();
    int chooseWantedRequests();
    void collectArtifact();
    void toggleArtifactText();
    void hideHoleArtifact();
    void onArtifactInCrate();
    // The upgrade factor of her photo zooms and notes: type-3 effects / 100, else 1.
    [[nodiscard]] float upgradeTimeFactor();
    // Map reading at home, one frame of a pass at a time.
    void onMapReadStart();
    void onMapReadEnd();

    int activity = ActivityNone;
    int wantedRequests[2] = {0, 0};
    int wantedCount = 0;
    int crateIndex = -1;
    int waitStart = 0;
    QZ2::SmartPtr<KavrinHole> currentHole;
    QZ2::Modifier* activityModifier = nullptr; // not held; ended by marking it removed
    QZ2::QZVector<int> queuedToolRequests;
    QZ2::SmartPtr<QZ2::Label> artifactText;
    // The artifact sprite of the running collection.
    QZ2::SmartPtr<QZ2::Sprite> collectedArtifact;
};

// Lucy's photograph: the camera look stepped through its frames with pauses;
// blocking.
class ModifierLucyTakesPhoto : public QZ2::Modifier {
    QZ2_OBJECT(kv::types::ModifierLucyTakesPhoto)

public:
    explicit ModifierLucyTakesPhoto(Lucy* photographer);
    ~ModifierLucyTakesPhoto() override;
    void update(int elapsedMs) override;

    int durations[5] = {};
    int step = 0;
    int elapsed = 0;
    bool started = false;
    QZ2::SmartPtr<Lucy> lucy;
};
