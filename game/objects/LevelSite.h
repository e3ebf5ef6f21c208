#pragma once
// What the dig-site objects (characters, holes, items, makers) see of the level
// they play in: the day's data they read and write directly and the services they
// ask for. The level scene (game/level) is the only implementation; objects sit
// below it and reach it through activeLevel().
//
// The level scene owns everything held here; the objects never keep a reference
// on the site itself. Main thread only.
#include <string>
#include "framework/core/QZVector.h"
#include "game/common/ExpertMark.h"
#include "game/common/GoalMark.h"
#include "game/objects/KVPathFinder.h"

namespace QZ2 {
class Scene;
class Sprite;
} // namespace QZ2

class ClickObject;
class Gneaugood;
class Hannah;
class KavrinCharacter;
class KavrinGenerator;
class KavrinHole;
class KavrinItem;
class KavrinWorker;
class KVClickHandler;
class Lucy;

// The thief's tuning, read from the level's variables only when the level has him.
struct GneaugoodSettings {
    int initialWaitMin = 0;
    int idleWaitMin = 0;
    int idleWaitRange = 0;
    int percentChanceMove = 0;
    int hypnotizeSpeed = 0;
    int maxDeedsTrip = 0;
    int maxDeedsTotal = 0;
    int preDeedDelay = 0;
    int preMassHypnoDelay = 0;
    int massHypnoSpeed = 0;
    int stealItemFrameSpeed = 0;
    int stealArtifactFrameSpeed = 0;
    int maxBonks = 0;
    int numClicksToBonk = 0;
    int timeBetweenDeedsMin = 0;
    int timeBetweenDeedsMax = 0;
    int bonkDelay = 0;
    int chanceStealItem = 0;
    int chanceStealArtifact = 0;
    int chanceHypnotize = 0;
    int chanceMassHypnotize = 0;
};

class LevelSite {
public:
    // The day's states; 0 before the first day reset, 3 is never entered.
    enum State : int {
        StateNone = 0,
        StateDayReset = 1,
        StateUpgradeChoice = 2,
        StateCrewWalksIn = 4,
        StateDayStartDialog = 5,
        StateTutorialQuestion = 6,
        StatePlaying = 7,
        StateTimeUp = 8,
        StateAfterWhistle = 9,
        StateAllHolesFinished = 10,
        StateHannahClearsHands = 11,
        StateFoundArtifacts = 12,
        StateMiniGame = 13,
        StateNewTrophy = 14,
        StateWinLose = 15,
        StateDayEndDialog = 16,
        StateLeaving = 17,
    };

    struct CratePoint {
        float x = 0;
        float y = 0;
    };

    LevelSite() = default;
    virtual ~LevelSite() = default;
    LevelSite(const LevelSite&) = delete;
    LevelSite& operator=(const LevelSite&) = delete;

    // Services the objects call.
    // Hole n (1..8), or null; an inactive hole only when includeInactive.
    [[nodiscard]] virtual KavrinHole* getHole(int n, bool includeInactive) = 0;
    virtual void sendCharacterTo(KavrinCharacter* character, ClickObject* target) = 0;
    [[nodiscard]] virtual int standKind(ClickObject* target, ClickObject* visitor) = 0;
    [[nodiscard]] virtual bool isLucysHole(ClickObject* object) = 0;
    [[nodiscard]] virtual bool isLucysCurrentHole(ClickObject* object) = 0;
    virtual void setState(int newState) = 0;
    [[nodiscard]] virtual bool isTimeUp() = 0;
    // Whether the day ends won: every hole finished and the goal reached.
    [[nodiscard]] bool dayWon() const { return state >= StateAllHolesFinished && goalReached(funds, goal); }
    // A day won at or past its expert mark.
    [[nodiscard]] bool dayWonAsExpert() const { return dayWon() && expertMarkReached(funds, expertMark); }
    // Changes the funds by the kind's amount; answers the amount.
    virtual int addScore(int kind, bool penalty, ClickObject* object, int crateIndex) = 0;
    virtual void getCratePoint(int crate, int& x, int& y) = 0;
    // The lid sprite of crate 0 or 1, or null when the camp has none.
    [[nodiscard]] virtual QZ2::Sprite* crateLid(int) { return nullptr; }
    virtual void setHoverCursor(bool hover) = 0;

    // The crew.
    virtual void setHeldWorker(KavrinWorker* worker) = 0;
    virtual bool placeHeldWorkerAtHole(KavrinHole* hole) = 0;
    virtual int reserveWaitSlot(KavrinWorker* worker) = 0;
    virtual void waitSlotPosition(int slot, int& x, int& y) = 0;
    virtual void walkWorkerToWaitArea(KavrinWorker* worker) = 0;
    virtual void sendWorkerOffHole(KavrinWorker* worker) = 0;
    virtual void recallWorkers(int newState) = 0;
    [[nodiscard]] virtual bool anyHoleAccepts(KavrinWorker* worker) = 0;
    virtual void announceWork() = 0;
    virtual void openStageStartDialog() = 0;

    // The thief's deeds.
    virtual bool pickItemToSteal(int& x, int& y, int& kind) = 0;
    virtual void takeItemsOfKind(int kind) = 0;
    virtual bool pickArtifactToSteal(int& x, int& y, int& holeNumber) = 0;
    virtual bool pickWorkerToHypnotize(int& x, int& y, KavrinHole*& hole) = 0;
    // Moves the thief's point `x` sideways to the nearest one where he stands clear
    // of every figure; false when there is none near. A site without figures keeps it.
    virtual bool keepThiefClear(int& x, int y)
    {
        (void)x;
        (void)y;
        return true;
    }
    virtual void hypnotizeAllWorkers() = 0;
    virtual void hideHypnoSpirals() = 0;

    // The end of the day.
    virtual void checkEndOfDay() = 0;
    virtual void checkAllHolesFinished() = 0;
    virtual void addFoundArtifact(int artifactNumber) = 0;
    virtual void updateHourglassButton() = 0;

    // The tutorial's gates and hooks.
    [[nodiscard]] virtual bool isTutorialGating() = 0;
    [[nodiscard]] virtual bool tutorialAllowsPickUp() = 0;
    [[nodiscard]] virtual bool tutorialAllowsTarget(ClickObject* object) = 0;
    virtual void offerTutorial(int step, ClickObject* object) = 0;
    virtual void advanceIntroTutorial(KavrinWorker* worker) = 0;
    [[nodiscard]] virtual bool anyHoleAtArtifact() = 0;
    [[nodiscard]] virtual std::string hannahsSingleItemName() = 0;

    // The cast and the crew's state as the click handler and the walking figures see
    // them. Until the level builds those classes these answer "none"; a level without
    // its surveyor or carrier refuses clicks.
    [[nodiscard]] virtual KavrinCharacter* lucyCharacter() { return nullptr; }
    [[nodiscard]] virtual KavrinCharacter* hannahCharacter() { return nullptr; }
    [[nodiscard]] virtual KavrinCharacter* gneaugoodCharacter() { return nullptr; }
    // The worker on the mouse, as a figure.
    [[nodiscard]] virtual KavrinCharacter* heldCharacter() { return nullptr; }
    // The hole the surveyor works at now, or null.
    [[nodiscard]] virtual ClickObject* lucysCurrentHole() { return nullptr; }
    // A hole's own state (-1 inactive, 100 survey, 101 active, 102 worked on, 103
    // finished); -1 for anything that is not a hole.
    [[nodiscard]] virtual int holeState(ClickObject*) { return -1; }
    // The hole a worker stands at, or null.
    [[nodiscard]] virtual ClickObject* workerHole(ClickObject*) { return nullptr; }
    [[nodiscard]] virtual bool holeAcceptsWorker(ClickObject*, ClickObject*) { return false; }
    // placeHeldWorkerAtHole for an object that passed the hole test.
    virtual bool placeHeldWorkerAt(ClickObject*) { return false; }
    // The tutorial popup's gate on a click (null: a click on the popup itself).
    [[nodiscard]] virtual bool tutorialAllowsClick(ClickObject*) { return true; }
    // Turns off the highlight of every other item on the item's table.
    virtual void unhighlightSiblingItems(ClickObject* item);

    // The camp's shared effect sprites (0 the cook's dust cloud, 1 the toolmaker's).
    [[nodiscard]] virtual QZ2::Sprite* effectSprite(int) { return nullptr; }
    // The tutorial's pending step, -1 when none.
    [[nodiscard]] virtual int pendingTutorialStep() { return -1; }
    // Hides the tutorial popup while it shows.
    virtual void hideTutorialPopup() {}
    // Whether the tutorial popup is visible and not hidden (fading in or out, or shown).
    [[nodiscard]] virtual bool isTutorialPopupShown() { return false; }
    // Shows a tutorial step (or takes it back).
    virtual void showTutorial(int, bool) {}
    // A hole's balloon just came up: what rises through its place must step aside.
    virtual void requestBalloonShown() {}
    // Sends Hannah to the cook's bin at the end of the day.
    virtual void sendHannahToBin() {}
    // The level clock's elapsed time and time limit in ms (a limit of 0 or less is
    // none); false and both 0 without a clock.
    virtual bool readClock(int& elapsedMs, int& limitMs)
    {
        elapsedMs = limitMs = 0;
        return false;
    }
    // Gives a wait slot back to workers of that kind letter.
    virtual void freeWaitSlot(int, char) {}
    // A worker reached its start place while the crew walks in.
    virtual void countStartArrival() {}
    // Whether every hole of the day is finished.
    [[nodiscard]] virtual bool allHolesFinished() { return false; }

    // The day's data, read and written directly by the objects.
    int state = StateNone;
    bool paused = false;
    int funds = 0;
    int world = 0;
    int day = 1;

    // Level variables.
    int goal = 0;
    int expertMark = 0;
    int totalSeconds = 0;
    int numDiggersMale = 2;
    int numDiggersFemale = 0;
    int numDiggerColors = 1;
    int numPickers = 0;
    bool hasGneaugood = false;
    int sprayBottle = 0;
    float chanceLucyWantsTwoItems = 0.5f;
    float chanceBottleMultiColor = 0.5f;
    int numHolesWithArtifacts[8] = {};
    int numArtifactsSilver = 0;
    int numArtifactsGold = 0;
    int lucyTimeToSurveyHole = 10000;
    int minRocksPerHole = 0;
    int maxRocksPerHole = 0;
    float rockChancePerHole = 0.0f;
    int maxPicksPerRock = 1;
    int minPicksPerRock = 1;
    int minExcavationDepth = 12;
    int maxExcavationDepth = 12;
    float diggerHungerChance = 0.5f;
    int diggerHungerVariation = 0;
    int diggerThirstVariation = 0;
    int diggerDizzyVariation = 0;
    int timeUntilDiggerImpatient = 0;
    int minigameNumTries = 3;
    int minigamePreviewTime = 3000;
    int minigameCardsOfEachType = 4;
    GneaugoodSettings gneaugoodSettings;

    // The cast, each held by the level (null until the camp is built).
    Lucy* lucy = nullptr;
    Hannah* hannah = nullptr;
    Gneaugood* gneaugood = nullptr;
    // Diggers (males, then females), then pickers; each held.
    QZ2::QZVector<KavrinWorker*> workers;
    // The worker on the mouse cursor, held.
    KavrinWorker* heldWorker = nullptr;
    KavrinGenerator* toolmaker = nullptr;
    KavrinGenerator* cook = nullptr;
    CratePoint cratePoints[2];
    // Made by the camp set-up and owned by the level.
    KVClickHandler* clickHandler = nullptr;
    KVPathFinder pathFinder;
};

// The active scene when it is the level scene itself, else null: objects outside a
// level do nothing.
[[nodiscard]] LevelSite* activeLevel();
// The same test on a given scene (null gives null).
[[nodiscard]] LevelSite* levelOf(QZ2::Scene* scene);
