#pragma once
// The surveyor: surveys new holes, takes notes at an uncovered artifact, asks for
// the tools she needs, works the artifact free with each tool Hannah brings,
// photographs it and sends it into one of the camp's crates. Between jobs she reads
// her map at home. Adds to the boss a small activity machine driven by her hole's
// state, the timed animations of each activity, the tool requests shown in her
// hole's balloon and a path-finder block at the hole while she works there.
//
// Made and held by the level scene (LevelSite::lucy); she holds her current hole,
// the container of her tool-work look, the artifact being collected and its text
// label. Her chains run in the scene's modifier tree with her as client, so they go
// with her. Main thread only.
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
    // Her own looks beyond the character's.
    static constexpr int LookActivity = 14;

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
    // Her patience with a wait nobody answers once the day's time is up.
    void update(int32_t elapsedMs) override;

    void loadSettings();
    [[nodiscard]] bool hasHoleQueued(ClickObject* hole);
    // Lets go of the hole she had (its first stand block off, with blocks) and holds
    // the new one (its first stand block on, with blocks), so others walk around her.
    void setCurrentHole(KavrinHole* hole, bool withBlocks);
    bool findWantedRequest(ClickObject* item, int& request);
    // A tool handed to her at her hole: scored, then used, or kept for later while
    // the hole is being worked on.
    bool useTool(int request);
    void showActivity(bool on);
    void markWaitStart();
    // The first wanted entry equal to the code becomes 0 and the count drops.
    void clearWantedRequest(int code);
    // The hole's tool work ended: back to the hole look, and on with her work.
    void onToolWorkDone();
    [[nodiscard]] bool isImpatient();
    // How long she waits before she is impatient: the level's own time, else the
    // camp's constant.
    [[nodiscard]] int patience();
    // After the time is up, a wait for tools that nobody answers within her patience
    // ends: she lets go of her hole and her queued holes and walks home, so that the
    // day can end. The wait counts from the time up on, held only while Hannah brings
    // her a tool she wants or a tool works in her hole; nothing starts it again.
    void waitAfterTimeUp(int elapsedMs);
    void giveUpWaiting();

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
    // Moves the shown find's name sideways off the faces of the figures standing still.
    void keepArtifactTextOffFaces();
    void hideHoleArtifact();
    void onArtifactInCrate();
    // The upgrade factor of her photo zooms: type-3 effects / 100, else 1.
    [[nodiscard]] float upgradeTimeFactor();
    // Map reading at home: the start and the end of one reading.
    void onMapReadStart();
    void onMapReadEnd();

    int activity = ActivityNone;
    int wantedRequests[2] = {0, 0};
    int wantedCount = 0;
    int crateIndex = -1;
    int waitStart = 0;
    // Waited, unanswered, since the time ran out (ms).
    int waitedAfterTimeUp = 0;
    QZ2::SmartPtr<KavrinHole> currentHole;
    // Held, so that a container the scene has already purged is never touched.
    QZ2::SmartPtr<QZ2::Modifier> activityModifier;
    QZ2::QZVector<int> queuedToolRequests;
    QZ2::SmartPtr<QZ2::Label> artifactText;
    // The artifact sprite of the running collection.
    QZ2::SmartPtr<QZ2::Sprite> collectedArtifact;

private:
    // Runs the hole's work for the tool request (no score, no queue).
    void workWithTool(int request);
    // Ends her activity 1 to 5 arrival: refreshes the hole's requests and markers.
    void refreshHole();
    // Waits at her hole for the tools she wants.
    void waitForTools();
    // Hannah is on her way to her hole, or handing over there, with a tool she wants.
    [[nodiscard]] bool isBeingBroughtATool();
    // A member of hers as the next step of a chain, with her as client.
    QZ2::Modifier* then(QZ2::Modifier* parent, void (Lucy::*member)());
};
