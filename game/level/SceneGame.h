#pragma once
// The scene of one working day at a dig site, built from a level blueprint
// ("LEVEL<world>_<day>"). It reads the day's tuning from the blueprint's
// "variables", builds the camp on its first show, runs the day's state machine and
// offers the dig-site objects their services (through LevelSite).
//
// Owned like every scene: held by the scene manager's map while registered; it
// holds the camp's characters, workers, makers and its own sprites. Main thread
// only.
#include <string>
#include <vector>

#include "framework/app/HighScoreEntry.h"
#include "framework/core/Geometry.h"
#include "framework/core/Point.h"
#include "framework/core/QZVector.h"
#include "framework/core/SmartPtr.h"
#include "framework/core/UTF8String.h"
#include "framework/gui/Label.h"
#include "framework/scene/Modifier.h"
#include "framework/platform/MouseCursorCounter.h"
#include "framework/platform/iMessageListener.h"
#include "game/common/SceneKavrin.h"
#include "game/objects/LevelSite.h"

namespace QZ2 {
class AbstractProperty;
class Button;
class Dialog;
class GameNode;
class PropertyVector;
class Sprite;
} // namespace QZ2

class KavrinClock;
class Tutorial;

class SceneGame : public SceneKavrin, public QZ2::iMessageListener, public LevelSite {
    QZ2_OBJECT(kv::types::SceneGame)

public:
    using State = int;
    // Score kinds, index into the score tables.
    enum ScoreKind : int {
        PLACE_DIGGER = 0,
        MATCH_DIGGER_COLOR = 1,
        DIGGER_LOVE_MATCH = 2,
        LUCY_SURVEYS_HOLE = 3,
        HANNAH_GIVES_TOOL = 4,
        COOKIE_GIVES_FOOD = 5,
        LUCY_DOCUMENT_ARTIFACT = 6,
        LUCY_HELPS_DIGGER = 7,
        HIT_GNEAUGOOD = 8,
        HANNAH_GIVES_TWO_TOOLS = 9,
        COOKIE_GIVES_TWO_MEALS = 10,
        ARTIFACT_IN_CRATE_BRONZE = 11,
        ARTIFACT_IN_CRATE_SILVER = 12,
        ARTIFACT_IN_CRATE_GOLD = 13,
        GNEAUGOOD_STEALS_ITEM = 14,
        GNEAUGOOD_STEALS_ARTIFACT = 15,
        FINISHED_ALL_HOLES = 16,
        MINIGAME_MATCH = 17,
        MINIGAME_WIN = 18,
    };
    static constexpr int kScoreKinds = 19;
    // How long a score pop-up rises and fades.
    static constexpr int kScorePopupMs = 1500;
    // How far down from its picture's top edge every country's tool table has its
    // solid top board: the toolmaker behind it is cut there.
    static constexpr float kTableTopDepth = 21.0f;

    // A member of the scene as a GUI call-back whose object is the scene.
    template <void (SceneGame::*Member)()>
    static void callback(void* scene, void*)
    {
        if (scene)
            (static_cast<SceneGame*>(scene)->*Member)();
    }

    // The factory's creator: a property that is not a node builds from the empty node.
    static BaseObject* create(QZ2::AbstractProperty* property);
    explicit SceneGame(const QZ2::PropertyNode* node);
    ~SceneGame() override;

    // The scene's overrides.
    void update(int32_t elapsedMs) override;
    bool show() override;
    void hide() override;
    void resume() override;
    void buildComponents() override;
    virtual void onButtonClicked(QZ2::GameNode* component);
    bool onMouseMove(QZ2::MouseMessageData* message) override;
    bool onMouseUp(QZ2::MouseMessageData* message) override;
    bool handleMessage(QZ2::Message* message) override;
    // The day's work while it can still count: from the start of play until the
    // result of a won day is recorded (as the card game opens); then the cards' pairs.
    [[nodiscard]] std::string unsavedWork() const override;
    // The text key of the in-game menu's question before leaving the day.
    [[nodiscard]] std::string stopQuestion() const;

    // Construction.
    // Fills the thief's settings from the "variables" vector.
    void readGneaugoodSettings(const QZ2::PropertyVector& variables);
    void loadScoreTables();

    // Camp set-up and day reset.
    void resetDay();
    void linkTableItemsToMakers();
    void unlinkTableItems();
    void hideOptionalTools();
    void chooseCrushPair();
    void drawDiggerTypes(QZ2::QZVector<int>& colours);
    void distributeArtifacts();
    void dropHoleParts();
    // The crate lids of Lucy's table and their drop points.
    void findCrateLids(QZ2::GameNode* lucysTable);
    // The camp's part of the teardown: the cast and the makers, then the crew.
    void releaseCast();
    void releaseWorkers();
    // The camp's pictures that only some days show: the crew's looks by gender and
    // colour, the thief's, the tutorial's. At the day's start those of the families
    // this day does not show go and are set aside (nothing holds them; the camp queued
    // again leaves them out), and those it shows that were set aside load; one asked
    // for later loads on the spot.
    void fitCampPicturesToTheDay();
    // The family of such a picture ("DIGGER_FEMALE2_", "PICKER1_", "GNEAUGOOD_",
    // "TUTORIAL_"), or empty for a picture every day may show.
    [[nodiscard]] static std::string campPictureFamily(const std::string& name);
    // The families this day shows.
    [[nodiscard]] QZ2::QZVector<std::string> shownCampPictureFamilies() const;

    // The day's state machine and its dialogs.
    void setState(int newState) override;
    void onMenuButton();
    void openUpgradeDialog();
    void openStageStartDialog() override;
    void askTutorial();
    void openMiniGame();
    void openStageEndDialog();
    void onDialogClosedResume();
    void onUpgradeDialogClosed();
    void onTutorialQuestionClosed();
    // Fades the tutorial question out; its close goes on to onTutorialQuestionClosed.
    void closeTutorialQuestion();
    void onMiniGameClosed();
    void onTutorialYes();
    void onTutorialNo();
    void onFirstDayStartClosed();
    void onStageStartClosed();
    // The context step of the tutorial that is meant for the day's start, or -1.
    [[nodiscard]] static int dayStartTutorialStep(int world, int day);
    // Whether the step is one of the notes a day's start shows.
    [[nodiscard]] static bool isDayStartTutorialStep(int step);
    // The day-start note to show now, or -1: the first the player has not seen that
    // is meant for this day or an earlier one and that this day's camp makes true
    // (a pair of diggers in the same band, a hole with a rock, a hole to survey).
    [[nodiscard]] int dayStartTutorialNote();
    // Shows that note; also called when one closes, so that a day shows each of its.
    void offerDayStartTutorial();
    void closeMenuDialogs();
    void disableObjectInput();
    void leaveLevel();
    // "MUSIC_" and the upper-case name of the current world.
    std::string musicName() const;

    // The crew in the camp.
    void resetWaitSlots(int diggers, int pickers);
    int reserveWaitSlot(KavrinWorker* worker) override;
    void waitSlotPosition(int slot, int& x, int& y) override;
    void walkWorkerToWaitArea(KavrinWorker* worker) override;
    // The dig meters on show, as areas of the screen a walker's body keeps off.
    std::vector<KVPathFinder::Area> meterAreas();
    // Sends the worker from where he stands to his wait slot's foot point (x, y), past
    // the dig meters; dx, dy choose the plain route's first leg.
    void walkToWaitSlot(KavrinWorker& worker, int x, int y, int dx, int dy);
    void sendWorkerOffHole(KavrinWorker* worker) override;
    void recallWorkers(int newState) override;
    void setHeldWorker(KavrinWorker* worker) override;
    // The ring at the held worker's feet follows him; without one it is hidden.
    void placeHeldMark();
    bool placeHeldWorkerAtHole(KavrinHole* hole) override;
    bool anyHoleAccepts(KavrinWorker* worker) override;
    void pollHoleWork(bool& diggerWork, bool& pickerWork);
    void announceWork() override;
    [[nodiscard]] bool allWorkersWaiting();
    void freeWaitSlot(int slot, char kindLetter) override;
    void countStartArrival() override;
    bool readClock(int& elapsedMs, int& limitMs) override;

    // Services to the dig site.
    KavrinHole* getHole(int n, bool includeInactive) override;
    void sendCharacterTo(KavrinCharacter* character, ClickObject* target) override;
    int standKind(ClickObject* target, ClickObject* visitor) override;
    bool isLucysHole(ClickObject* object) override;
    bool isLucysCurrentHole(ClickObject* object) override;
    bool pickItemToSteal(int& x, int& y, int& kind) override;
    void takeItemsOfKind(int kind) override;
    bool pickArtifactToSteal(int& x, int& y, int& holeNumber) override;
    bool pickWorkerToHypnotize(int& x, int& y, KavrinHole*& hole) override;
    bool keepThiefClear(int& x, int y) override;
    void hypnotizeAllWorkers() override;
    void hideHypnoSpirals() override;
    [[nodiscard]] bool canHypnotize();
    bool isTimeUp() override;
    void getCratePoint(int crate, int& x, int& y) override;
    QZ2::Sprite* crateLid(int crate) override;
    KavrinCharacter* lucyCharacter() override;
    KavrinCharacter* hannahCharacter() override;
    KavrinCharacter* gneaugoodCharacter() override;
    KavrinCharacter* heldCharacter() override;
    ClickObject* lucysCurrentHole() override;

    // The crew and the tutorial as the click handler sees them.
    int holeState(ClickObject* object) override;
    ClickObject* workerHole(ClickObject* object) override;
    bool holeAcceptsWorker(ClickObject* hole, ClickObject* worker) override;
    bool placeHeldWorkerAt(ClickObject* object) override;

    // Scoring.
    int addScore(int kind, bool penalty, ClickObject* object, int crateIndex) override;
    // The same for a sprite that is no click object: a mini-game card, the mini-game dialog.
    // Every score passes through here (addScore forwards), so a level that watches scores
    // overrides this.
    virtual int addSpriteScore(int kind, bool penalty, QZ2::Sprite* object, int crateIndex);
    [[nodiscard]] int scoreAmount(int kind, bool penalty);
    [[nodiscard]] int crateScoreAmount(int kind);
    void showScorePopup(int amount, int kind, bool penalty, QZ2::Sprite* object, int crateIndex);
    void addScorePopupLabel(float x, float y, float width, float height, const std::string& fontName,
                            const std::string& sectionName, const QZ2::UTF8String& text,
                            QZ2::GameNode* anchor, float rising);
    void removeScorePopupLabel(QZ2::Label* label);
    // A pop-up asked for where the camp has no clear place for it: its two lines and
    // the box it was asked for on the screen. It waits for the pop-ups then rising to
    // make room; the funds have counted it already.
    struct WaitingPopup {
        float left = 0, top = 0, width = 0, lineWidth = 0, amountLine = 0;
        std::string line, font;
        QZ2::UTF8String caption;
        int waitedMs = 0;
    };
    // Shows the pop-up at the nearest clear place; false when there is none, unless
    // `crowded`, where it then stands just clear of the live pop-ups.
    bool showPopupAt(const WaitingPopup& popup, QZ2::Sprite* anchor, bool crowded);
    // The waiting pop-ups that have a clear place by now, first come first.
    void showWaitingPopups(int elapsedMs);
    std::vector<WaitingPopup> waitingPopups;
    // Moves the live pop-ups whose rest of the rise would cross what just came up
    // (a tutorial note, a hole's balloon, a dialog's message) to the nearest clear
    // place.
    void keepScorePopupsClear();
    // Whether a live pop-up stands on the face of a figure standing still.
    [[nodiscard]] bool scorePopupOnAFace();
    // What the player watches besides the faces, which pop-ups keep off as they keep
    // off faces, each named: the finds at the holes with the tools on them and the
    // bosses' badges there, the tables' items (Lucy's crates too), the bin, what
    // Hannah carries and the thief's cloud; on the screen.
    [[nodiscard]] std::vector<std::pair<std::string, QZ2::RectF>> popupWatchedThings();
    void requestBalloonShown() override { keepScorePopupsClear(); }
    // The node a new pop-up label is linked right after (null: at the scene's end).
    QZ2::GameNode* popupLink(QZ2::GameNode* anchor);
    virtual void onScoreThresholdPassed();
    // The screen boxes of the HUD's shown signs (plate, clock, day, goal and funds
    // labels, menu button), which what comes up over the camp keeps clear of.
    [[nodiscard]] std::vector<QZ2::RectF> hudSignBoxes();
    // The end of one bling's animation; the chain holds its own bling until here.
    void releaseThresholdBling(QZ2::SmartPtr<QZ2::Sprite> bling);
    void refreshFundsLabels();
    void formatGoalText(QZ2::UTF8String& out);
    void formatExpertText(QZ2::UTF8String& out);
    void formatEarnedText(QZ2::UTF8String& out);
    void formatArtifactsFoundText(QZ2::UTF8String& out);

    // The end of the day.
    void addFoundArtifact(int artifactNumber) override;
    void checkEndOfDay() override;
    void checkAllHolesFinished() override;
    [[nodiscard]] bool allHolesFinished() override;
    void recordDayResult();
    void blowWhistle();
    void onWhistleDone();
    void removeWhistle();
    void refreshHoleRequests();
    void sendHannahToBin() override;
    void showFoundArtifacts();
    void onFoundArtifactsShown();
    void onAllHolesShown();
    void hideRisenArtifacts();
    void playWinLoseAnimation();
    void onWinLoseShown();
    void endWinLoseAnimations();
    // The trophy the day earned (1..12), or 0.
    [[nodiscard]] int checkNewTrophy();
    void showTrophy();
    void onTrophiesShown();
    void startGodRays();
    void removeGodRays();
    [[nodiscard]] bool isLucyIdleAtHome();
    void stopWorkersForDayEnd();
    void stopBossesForDayEnd();
    void flapSurveyFlags();
    void addHighScoreEntry();
    // The row this day put in the high scores: the cards' pairs replace it, not add one.
    QZ2::SmartPtr<QZ2::HighScoreEntry> dayScoreRow;

    // The tutorial.
    void showTutorial(int step, bool showIt) override;
    void hideTutorialPopup() override;
    [[nodiscard]] bool isTutorialPopupShown() override;
    void releaseTutorial();
    [[nodiscard]] int pendingTutorialStep() override;
    bool tutorialAllowsClick(ClickObject* object) override;
    bool isTutorialGating() override;
    bool tutorialAllowsPickUp() override;
    bool tutorialAllowsTarget(ClickObject* object) override;
    void offerTutorial(int step, ClickObject* object) override;
    void advanceIntroTutorial(KavrinWorker* worker) override;
    // What the step's arrow points at, on the screen (empty when nothing of the kind
    // is in the camp now): the holes, items, tables or people its text names. With
    // `ownBalloons`, the shown balloons of the holes among them are added there.
    [[nodiscard]] std::vector<QZ2::RectF> tutorialTargets(int step, std::vector<QZ2::RectF>* ownBalloons = nullptr);
    // What the step's note may light up in place of an arrow that can find no clear
    // place: the diggers whose band another digger wears too, or Hannah for the
    // two-items note; none for other steps.
    [[nodiscard]] std::vector<ClickObject*> tutorialMarkables(int step);
    // The shown dig meters on the screen, which a tutorial note keeps off.
    [[nodiscard]] std::vector<QZ2::RectF> meterBoxes();
    // The shown request balloons on the screen, which a tutorial arrow keeps off.
    [[nodiscard]] std::vector<QZ2::RectF> balloonBoxes();
    // The holes' ground, and the bin beside the tables (empty when it does not show),
    // which a tutorial note keeps off where it can: the camp the notes talk about.
    [[nodiscard]] std::vector<QZ2::RectF> groundBoxes();
    [[nodiscard]] std::vector<QZ2::RectF> binBoxes();
    // The screen boxes of that part of each hole, where it shows.
    template <class Part>
    [[nodiscard]] std::vector<QZ2::RectF> holePartBoxes(QZ2::SmartPtr<Part> KavrinHole::*part);
    // Whether what a context step says holds now (object: what it is offered about).
    [[nodiscard]] bool tutorialMomentHolds(int step, ClickObject* object);
    // The day is over: a note still up leaves, the game no longer held.
    void closeTutorialAtDayEnd();
    void forceIntroHunger(KavrinWorker* worker);
    bool anyHoleAtArtifact() override;
    std::string hannahsSingleItemName() override;

    // The hourglass.
    void setupHourglassButton();
    void updateHourglassButton() override;
    void onHourglassClicked();
    void startHourglassAnimation();
    void onHourglassArrived();
    void refreshAfterUpgrade();

    // Level effects.
    QZ2::Sprite* effectSprite(int index) override;
    void releaseEffectSprites();

    // Utilities.
    void showDialogShade(QZ2::Dialog* dialog, bool showIt);
    // Whether the in-game menu is up but fading out after Resume.
    bool menuFadingOut();
    void setHoverCursor(bool hover) override;
    void startIdleLooks();
    void levelWorldName(std::string& out) const;

    // Members, in the scene's own order (the day's data and the cast are LevelSite's).
    QZ2::Button* hourglassButton = nullptr;
    bool menuRequested = false;
    int artifactsFoundToday = 0;
    // The number of each artifact found today (its picture's), in the order found: the
    // day's end shows them.
    std::vector<int> foundArtifactNumbers;
    // The day's finds are shown larger than in the holes, so that they read as a reward.
    static constexpr float kFoundArtifactScale = 1.5f;
    // The scale they land at today: smaller on a long day, whose rows all stay in view.
    float foundArtifactScale = kFoundArtifactScale;
    // What the last artifact put into a crate earned, shown with it among the day's finds.
    int lastCrateAmount = 0;
    // Its grade ("BRONZE", "SILVER", "GOLD"), which set that amount; null when none.
    const char* lastCrateGrade = nullptr;
    int artifactsAtDayStart = 0;
    int newTrophy = 0;
    bool diggerWorkKnown = false;
    bool pickerWorkKnown = false;
    int workersArrived = 0;
    QZ2::SmartPtr<QZ2::Sprite> crateLids[2];
    int scoreAmounts[kScoreKinds] = {};
    int penaltyAmounts[kScoreKinds] = {};
    QZ2::UTF8String scoreTexts[kScoreKinds];
    // One letter per wait slot: 'O' free for a digger, 'P' for a picker, 'X' taken.
    std::string waitSlots;
    KavrinClock* clock = nullptr;
    QZ2::SmartPtr<QZ2::Sprite> dialogShade;
    QZ2::SmartPtr<QZ2::Sprite> balloonMarker;
    // "HELD_MARK": the ring under the worker held on the mouse, linked right before
    // him while he is held and out of the tree otherwise.
    QZ2::SmartPtr<QZ2::Sprite> heldMark;
    QZ2::SmartPtr<QZ2::Sprite> artifactMarker;
    QZ2::QZVector<QZ2::SmartPtr<QZ2::Label>> scorePopupLabels;
    QZ2::SmartPtr<QZ2::Sprite> thresholdBling;
    QZ2::QZVector<QZ2::SmartPtr<QZ2::Sprite>> foundArtifacts;
    // The whistle, its steam, the speech bubble and the bubble's text.
    QZ2::SmartPtr<QZ2::Sprite> whistleSprites[4];
    QZ2::SmartPtr<QZ2::Modifier> whistleAnimation;
    QZ2::SmartPtr<QZ2::Sprite> finishText;
    QZ2::SmartPtr<QZ2::Sprite> finishShimmer;
    // The shade over the camp under the banner, up to the finds shown after it.
    QZ2::SmartPtr<QZ2::Sprite> finishShade;
    // The trophy, its count label, its text label, its earned label, the ribbon under
    // that and the shade over the camp behind them all.
    static constexpr int kTrophyBanner = 4;
    static constexpr int kTrophyShade = 5;
    // The caption's panel: its rim and its wood.
    static constexpr int kTrophyPanelRim = 6;
    static constexpr int kTrophyPanel = 7;
    QZ2::SmartPtr<QZ2::Sprite> trophySprites[8];
    QZ2::SmartPtr<QZ2::Modifier> godRays;
    QZ2::SmartPtr<QZ2::Sprite> resultBling;
    QZ2::SmartPtr<QZ2::Sprite> hourglassSprite;
    QZ2::SmartPtr<QZ2::Modifier> hourglassAnimation;
    QZ2::SmartPtr<QZ2::Sprite> puffSprites[3];
    QZ2::Dialog* tutorialQuestion = nullptr;
    // Made on first use; held (one reference) until the scene's teardown.
    Tutorial* tutorial = nullptr;
    QZ2::MouseCursorCounter cursorRequest{QZ2::MouseCursorCounter::Arrow, false};
    QZ2::ModifierContainer* effectContainer = nullptr;
};

// The day-end dialog's totals of the current player, through the checked formatter
// (the formats are data): "TEXT_TOTAL_EARNED" with the money earned in all days,
// "TEXT_TOTAL_ARTIFACTS_FOUND" with the artifacts found.
void formatTotalEarnedText(QZ2::UTF8String& out);
void formatTotalArtifactsText(QZ2::UTF8String& out);
