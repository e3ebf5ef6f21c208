#pragma once
// One excavation hole of the dig site. It owns the day's dig sequence (layers of
// dirt and rock to be dug by the workers, artifacts to be uncovered by Lucy), tracks
// how far it has been dug, keeps the two places where workers stand and their
// path-finder blocks, shows its depth, survey flag and finished ropes, asks for
// help through its request balloon, shows its progress in its dig meter and shows
// the uncovered artifact with Lucy's tools.
//
// Built by the object factory from a "HOLE<n>" component; the scene tree owns it.
// The hole holds its balloon and meter, which only point back; going, it clears
// their pointers and retires the balloon. A placed worker and the hole hold each
// other; removeWorker and the level's teardown (dropParts) break that. Main thread
// only.
#include <string>

#include "framework/core/Geometry.h"
#include "framework/core/Point.h"
#include "framework/core/SmartPtr.h"
#include "framework/scene/Modifier.h"
#include "game/objects/ClickObject.h"
#include "game/objects/KavrinRequest.h"

namespace QZ2 {
class PropertyNode;
class Sprite;
} // namespace QZ2

class KavrinMeter;
class KavrinReqBalloon;
class KavrinWorker;

class KavrinHole : public ClickObject {
    QZ2_OBJECT(kv::types::KavrinHole)

public:
    enum State : int {
        Inactive = -1,
        Survey = 100,
        Active = 101,
        Worked = 102,
        Finished = 103,
    };

    explicit KavrinHole(const QZ2::PropertyNode* node);
    ~KavrinHole() override;

    // Inherited virtual operations, in slot order.
    bool hitTest(float px, float py) override;
    int getInteraction(ClickObject* object) override;
    bool interactWith(ClickObject* object) override;
    bool isHoverable() override;
    bool glowsOnHover() override;
    bool needsSurveyor() override;
    void beginHandOver() override;
    void endHandOver() override;
    QZ2::Point_t<float> getStandPoint(int visitorKind) override;

    // The hole and its dig sequence.
    void buildAt(float x, float y);
    void pickGroundImages(std::string& backName, std::string& tileName);
    void generateDigSequence(int bronze, int silver, int gold);
    void placeRocks();
    [[nodiscard]] bool rockFits(int position) const;
    [[nodiscard]] bool isDirtLayer() const;
    [[nodiscard]] bool isRockLayer() const;
    [[nodiscard]] bool isAtArtifact() const;
    [[nodiscard]] bool needsDigger() const;
    [[nodiscard]] bool needsPicker() const;
    [[nodiscard]] int currentRequest() const;
    // The letter at the index; 0 at and beyond the end.
    [[nodiscard]] char layerAt(int index) const;
    // The current layer's letter (through layerAt).
    [[nodiscard]] char currentLayer() const;
    int upcomingLayers(std::string& out, int offset) const;
    int nextArtifactAfter(int index, char& letter) const;
    void clearDugDirt();
    void pickStroke();
    void completeStep();
    void setHoleState(State newState);
    void updateLook();
    [[nodiscard]] int holeFrame() const;
    void flapSurveyFlag();
    void onSurveyed();
    void tellMeter();
    [[nodiscard]] float meterDepth() const;

    // Geometry, relative to the hole's position.
    [[nodiscard]] QZ2::Point_t<float> standPointFor(int visitorKind) const;
    // The same for a hole standing at (x, y).
    [[nodiscard]] static QZ2::Point_t<float> standPointAt(float holeX, float holeY, int visitorKind);
    [[nodiscard]] QZ2::RectF pathBlockRect() const;
    [[nodiscard]] QZ2::RectF standRect() const;
    // The block that keeps walkers off a worker's place (0 left, 1 right) while he
    // stands there.
    [[nodiscard]] QZ2::RectF standBlockRect(int place);
    [[nodiscard]] QZ2::RectF hitRect() const;

    // Workers and requests.
    [[nodiscard]] int workerCount() const;
    // The first place (0, 1) nobody works at, or -1; -1 too while a worker on the
    // move, Lucy, Hannah or the thief still stands on that place (one who has just left it).
    [[nodiscard]] int freeWorkerPlace() const;
    // The same for `newcomer`, who never crowds a place himself.
    [[nodiscard]] int freePlaceFor(const KavrinWorker* newcomer) const;
    // Whether a worker on the move other than `newcomer`, Lucy, Hannah or the thief
    // (or the end of their walk) stands so near the place's stand point that a
    // worker there would be drawn over them.
    [[nodiscard]] bool isPlaceCrowded(int place, const KavrinWorker* newcomer) const;
    KavrinWorker* otherWorker(KavrinWorker* worker) const;
    [[nodiscard]] int alertWorkerCount() const;
    [[nodiscard]] bool isMirroredPlace(const KavrinWorker* worker) const;
    bool acceptsWorker(KavrinWorker* worker);
    void addWorker(KavrinWorker* worker);
    void removeWorker(KavrinWorker* worker);
    void releaseWorkersWithoutNeed();
    void sendAllWorkersAway();
    void sendOtherWorkersAway(KavrinWorker* worker);
    void onCelebrationDone();
    void panicWorkers(bool on);
    bool refreshRequest();
    [[nodiscard]] bool waitsForLucy() const;
    bool acceptsDelivery(ClickObject* object, int& which);

    // The artifact and Lucy's tools.
    void revealArtifact();
    void pickDirtImage(std::string& out);
    bool sift();
    bool brush();
    bool spray(int servedCode);
    void liftArtifact();
    void removeArtifact();
    void hideTool();
    void showTool(int tool);
    void showDust(int tool);
    void removeDust();
    int drawArtifactPicture();
    [[nodiscard]] int siftTime() const;
    [[nodiscard]] int brushTime() const;
    void createSparkles();
    void startSparkles(bool on);
    void restartSparkles();
    void removeSparkles();
    void onToolWorkDone();

    // The level's teardown: drops balloon and meter and empties the worker places.
    void dropParts();

    // The place (0, 1) the worker stands in here, or -1.
    [[nodiscard]] int placeOf(const KavrinWorker* worker) const;
    // Switches the path-finder block of a worker place.
    void enableStandBlock(int place, bool on);
    // Shows the tool and its dust, starts Lucy's working look and clears her wanted
    // request; the container of the work, or null outside a level.
    QZ2::Modifier* startToolWork(int tool, int code);
    // Ends the tool's work after `last` and plays its sound.
    void finishToolWork(QZ2::Modifier* last, int tool);

    QZ2::SmartPtr<QZ2::Sprite> holeSprite;
    QZ2::SmartPtr<QZ2::Sprite> tileSprite;
    QZ2::SmartPtr<QZ2::Sprite> ropesSprite;
    QZ2::SmartPtr<QZ2::Sprite> toolSprite;
    QZ2::SmartPtr<QZ2::Sprite> dustSprite;
    QZ2::SmartPtr<QZ2::Sprite> artifactSprite;
    QZ2::SmartPtr<QZ2::Sprite> artifactDirtSprite;
    QZ2::SmartPtr<QZ2::Sprite> sparkleSprites[3];
    QZ2::SmartPtr<KavrinWorker> workerPlaces[2];
    QZ2::SmartPtr<KavrinReqBalloon> balloon;
    QZ2::SmartPtr<KavrinMeter> meter;
    State holeState = Inactive;
    State startState = Active;
    int artifactPicture = 0;
    bool servedThisRound[2] = {false, false};
    int standBlocks[2] = {-1, -1};
    int sequenceLength = 0;
    // The dig sequence, NUL-terminated (sequenceLength letters).
    std::string digSequence;
    // Picks needed per rock, in placing order, zero-filled.
    std::string rockPicks;
    int rockCount = 0;
    int stepIndex = 0;
    int rockIndex = 0;
    signed char picksLeft = 0;
    int stepsDone = 0;
    int celebrationsDone = 0;
    QZ2::SmartPtr<QZ2::Modifier> flagAnimation;
    QZ2::SmartPtr<QZ2::Modifier> sparkleAnimation;
};
