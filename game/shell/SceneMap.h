#pragma once
// The world map between days: a turning globe with the seven countries and a plane
// on the country looked at, a book page of that country, its day buttons with the
// expert stars earned, a circle around the selected day, the country's title and
// sparkles. Arrows turn the globe to the next or previous unlocked country; a click
// on the circled day (or the play button) starts it. Reached after a day, it first
// plays what changed, in order: a newly earned expert star, the globe's turn to a
// newly reached country, a newly unlocked day, the circle's move; after a lost day
// it starts the same day again by itself.
//
// The one map is made with the other scenes at start, held by the scene manager and
// known as mapScene (its modifiers reach it through that global). It reads the
// current player's progress and reads and writes the world and day globals. It
// holds the nodes it made or looks after and the containers of its running
// sequences. Main thread only.
#include <array>
#include <string>

#include "framework/core/SmartPtr.h"
#include "framework/scene/Modifier.h"
#include "framework/scene/Sprite.h"
#include "game/common/SceneKavrin.h"

class SceneMap : public SceneKavrin {
    QZ2_OBJECT(kv::types::SceneMap)

public:
    static constexpr int kDayButtons = 10;
    static constexpr int kSparklePointCount = 14;
    static constexpr std::array<std::array<float, 2>, kSparklePointCount> kSparklePoints{{
        {583, 410}, {587, 427}, {576, 437}, {603, 437}, {616, 422}, {647, 436}, {628, 442},
        {648, 457}, {670, 442}, {687, 454}, {667, 466}, {710, 456}, {713, 470}, {700, 480}}};
    static constexpr int kPlaneTurnTime = 500;
    static constexpr int kMusicFadeOut = 500;
    static constexpr int kStingerDelay = 500;

    explicit SceneMap(const QZ2::PropertyNode* node);
    ~SceneMap() override;

    // Nothing per frame: the scene's start-up relayout does not run on the map.
    void update(int32_t elapsedMs) override;
    bool show() override;
    void hide() override;
    void buildComponents() override;

    // --- buttons ------------------------------------------------------------------
    void onBack();
    void onPlay();
    void onGlobeForward();
    void onGlobeBack();
    void onGlobeTurned();
    void onDayButton(QZ2::Sprite* button);
    void selectDay(int day);
    void startDay();

    // --- arrival ------------------------------------------------------------------
    void startArrival();
    void updateArrivalFlags();
    void chooseArrivalStep();
    void advanceArrivalStep();
    bool finishArrival(void* target = nullptr, void* sender = nullptr);
    bool startMapMusic(void* target = nullptr, void* sender = nullptr);
    void replayDayLater();
    // Stops the running sequence and makes a new container for the next.
    QZ2::ModifierContainer* newArrivalContainer();
    void stopArrivalContainer();

    // Each adds under `parent` (a fresh container when null) and answers the
    // modifier that what follows hangs under.
    QZ2::Modifier* revealExpertStar(QZ2::Modifier* parent);
    QZ2::Modifier* revealNewDay(QZ2::Modifier* parent);
    QZ2::Modifier* pulseDayCircle(QZ2::Modifier* parent);
    QZ2::Modifier* fadeOutDayCircle(QZ2::Modifier* parent);
    QZ2::Modifier* turnGlobe(bool forward, QZ2::Modifier* parent);
    QZ2::Modifier* turnPlane(QZ2::Modifier* parent, bool forward);
    QZ2::Modifier* flyPlane(QZ2::Modifier* parent);
    // A step: a function modifier under `parent` that advances the arrival step.
    QZ2::Modifier* addStep(QZ2::Modifier* parent);

    // --- refresh ------------------------------------------------------------------
    void refreshMap();
    void refreshGlobe();
    void showGlobeFrame(int frame);
    void placeGlobeSpot();
    void updateGlobeArrows(int world);
    void refreshDayButtons(bool showStars);
    void layDayTrail(int days);
    void refreshCountryLabel(bool visible);
    void placeDayCircle();
    int selectLastUnlockedWorld();
    bool selectLastUnlockedDay();
    [[nodiscard]] int lastUnlockedDay(int world) const;

    // --- sparkles -----------------------------------------------------------------
    void findSparkles();
    void runSparkles(bool on);
    void onSparkleDone();

    // --- country tables (a world outside 1..7 reads the nearest entry) ------------
    [[nodiscard]] static int globeFrameOf(int world);
    [[nodiscard]] static QZ2::PointF countrySpot(const std::string& countryName);
    [[nodiscard]] static float planeShiftOf(int smallerWorld);
    // The upper-case country of the pending world when it is a world, else of the current one.
    [[nodiscard]] static std::string mapCountryName();

    int arrivalStep = 0;
    bool currentDayEnabled = true;
    bool worldChanged = false;
    bool dayChanged = false;
    bool newExpertStar = false;
    bool newDayUnlocked = false;
    bool busy = false;
    QZ2::SmartPtr<QZ2::Sprite> backButton;
    QZ2::SmartPtr<QZ2::Sprite> playButton;
    QZ2::SmartPtr<QZ2::Sprite> globeForwardButton;
    QZ2::SmartPtr<QZ2::Sprite> globeBackButton;
    std::array<QZ2::SmartPtr<QZ2::Sprite>, 3> sparkles;
    QZ2::SmartPtr<QZ2::Sprite> globeSpin;
    QZ2::SmartPtr<QZ2::Sprite> globeSpot;
    QZ2::SmartPtr<QZ2::Sprite> globePlane;
    QZ2::SmartPtr<QZ2::Sprite> bookImage;
    QZ2::SmartPtr<QZ2::Sprite> photoGreece;
    QZ2::SmartPtr<QZ2::Sprite> photoEgypt;
    std::array<QZ2::SmartPtr<QZ2::Sprite>, kDayButtons> dayButtons;
    std::array<QZ2::SmartPtr<QZ2::Sprite>, kDayButtons> expertStars;
    // The day plates' places as the scene lays them out (the ten-day trail) and the
    // trail under them, which a country of fewer days swaps for its own.
    std::array<QZ2::PointF, kDayButtons> dayPlaces{};
    QZ2::SmartPtr<QZ2::Sprite> dayTrail;
    QZ2::SmartPtr<QZ2::Sprite> newDayGlow;
    QZ2::SmartPtr<QZ2::Sprite> dayCircle;
    QZ2::SmartPtr<QZ2::Sprite> countryLabel;
    QZ2::SmartPtr<QZ2::ModifierContainer> arrivalContainer;
    QZ2::SmartPtr<QZ2::ModifierContainer> sparkleContainer;
    int globeFrameDelta = 0;

private:
    void buildMapNodes();
    void setFourButtons(bool enabled);
    void makeNewDayGlow();
    [[nodiscard]] QZ2::Sprite* dayButton(int day) const;
    [[nodiscard]] QZ2::Sprite* expertStar(int day) const;
};

// The map when mapScene is one, else null.
[[nodiscard]] SceneMap* theMap();

// Turns the globe one frame per MAP_GLOBE_SPIN_FRAMERATE ms from the from world's
// frame to the to world's, then makes the new world pending and current. Blocking.
class ModifierGlobeRotate : public QZ2::Modifier {
    QZ2_OBJECT(kv::types::ModifierGlobeRotate)

public:
    // A from world below 0 stands for pendingWorld, a to world below 0 for currentWorld.
    ModifierGlobeRotate(bool forward, int fromWorld, int toWorld);

    void update(int elapsedMs) override;
    // One frame on; true once past the target frame.
    bool stepFrame();
    void arrive();

    bool forward;
    int fromFrame = 0;
    int toFrame = 0;
    int frame = 0;
    int countdown = 0;
    bool soundStarted = false;
};

// Moves the day circle to `day`: the old circle fades out (when asked and there is
// a pending day), a pause, then the circle pulses at the new day. It builds that
// chain beside itself under the parent and finishes only when the chain's end
// reaches it, so what hangs under it starts then. Blocking.
class ModifierFadeCircle : public QZ2::Modifier {
    QZ2_OBJECT(kv::types::ModifierFadeCircle)

public:
    ModifierFadeCircle(int day, QZ2::Modifier* parent, bool fadeOld);

    void update(int) override {}
    void onFadedOut();
    void onDone();

    int day;
};
