/*
 * Plays the map's changes between two pairs of globals: pendingWorld and pendingDay are what the
 * page still shows, currentWorld and currentDay where the player is to end up. show() compares
 * them and builds a chain of modifiers for star, globe, new day and circle. Function steps in the
 * chain call advanceArrivalStep(), which acts on arrivalStep as it stands at that moment. The
 * arrows and day buttons reuse the same pieces. While busy is set the click handlers do nothing;
 * finishArrival() or onGlobeTurned() clears it. Starting a day registers its scene and leaves the
 * map.
 */
#include "game/shell/SceneMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/app/PlayerManager.h"
#include "framework/core/BasicProperties.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/Platform.h"
#include "framework/core/Rand.h"
#include "framework/files/DataManager.h"
#include "framework/gui/Button.h"
#include "framework/gui/Label.h"
#include "framework/resources/ResourceManager.h"
#include "framework/scene/ModifierDelay.h"
#include "framework/scene/ModifierDelegate.h"
#include "framework/scene/ModifierFrame.h"
#include "framework/scene/ModifierFunction.h"
#include "framework/scene/ModifierLocation.h"
#include "framework/scene/ModifierRotation.h"
#include "framework/scene/ModifierScale.h"
#include "framework/scene/ModifierSound.h"
#include "framework/scene/ModifierVisible.h"
#include "framework/scenes/SceneManager.h"
#include "framework/sound/SoundManager.h"
#include "framework/sound/SoundStream.h"
#include "game/common/ExpertMark.h"
#include "game/common/GameSound.h"
#include "game/common/KVUpgradeHandler.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/KavrinPlayer.h"
#include "game/common/WorldTables.h"
#include "game/shell/ShellScenes.h"
#include "game/shell/ShellSupport.h"

namespace {

const QZ2::CreatorRegistration kCreator("SceneMap", &QZ2::createFromNode<SceneMap>);

constexpr const char* kSection = "scenemap";
// The globe's land lies by longitude (42 frames a turn, eastwards): each country's
// frame brings it to the globe's front, where its spot stands.
constexpr std::array<int, kWorldCount> kGlobeFrames{1, 2, 10, 23, 27, 32, 37};
// How many pixels aside a neighbouring country lies for one globe frame, indexed by the smaller
// country of the pair: entry 0 serves 1 and 2. Seven countries make six pairs.
constexpr std::array<float, kWorldCount - 1> kPlaneShifts{16, 16, 16, 22, 20, 8};
constexpr float kFullTurn = 6.2825f; // the turn the plane's angles are brought into
constexpr float kPlaneScale = 0.6f;
constexpr int kPlaneFlightExtra = 300;

// Makes a plain function out of a member, so that call<&SceneMap::onBack> fits the callback slots.
// The first pointer has to be the SceneMap itself, since the cast checks nothing.
template <void (SceneMap::*Member)()>
void call(void* map, void*)
{
    (static_cast<SceneMap*>(map)->*Member)();
}

void dayButtonClicked(void* map, void* button)
{
    static_cast<SceneMap*>(map)->onDayButton(static_cast<QZ2::Sprite*>(button));
}

QZ2::Modifier* under(QZ2::Modifier* modifier, QZ2::Modifier* parent, QZ2::GameNode* client = nullptr)
{
    // The client is set on every call, to null when left out. A modifier that was built with a
    // client must therefore be given it again here, as the frame animations are.
    modifier->setClient(client);
    QZ2::Modifier::addChild(modifier, parent);
    return modifier;
}

QZ2::Modifier* blocking(QZ2::Modifier* modifier)
{
    modifier->options |= QZ2::Modifier::Blocking;
    return modifier;
}

int nextRandom(int min, int max)
{
    QZ2::Random* random = QZ2::Random::instance;
    // Without a generator the lowest value is used, which for the sparkles means the first sparkle
    // at the first point.
    return random ? random->nextInt(min, max) : min;
}

std::string numbered(const char* format, int number)
{
    char text[64];
    std::snprintf(text, sizeof text, format, number);
    return text;
}

QZ2::Image* mapImage(const std::string& name)
{
    QZ2::ResourceManager* resources = QZ2::ResourceManager::instance;
    return resources ? resources->getImage(name, kSection) : nullptr;
}

QZ2::SmartPtr<QZ2::Sprite> mapSprite(const std::string& imageName)
{
    return QZ2::SmartPtr<QZ2::Sprite>(new QZ2::Sprite(0.0f, 0.0f, mapImage(imageName)));
}

void setShown(QZ2::GameNode* node, bool shown)
{
    if (node)
        node->setVisible(shown);
}

void setEnabled(QZ2::Sprite* sprite, bool enabled)
{
    if (sprite && sprite->isKindOf(QZ2::types::Button))
        static_cast<QZ2::Button*>(sprite)->setEnabled(enabled);
}

void setLastFrame(QZ2::Sprite* sprite)
{
    // The max keeps a sprite without frames at frame 0 instead of -1.
    if (sprite)
        sprite->setFrame(std::max(0, sprite->getFrameCount() - 1));
}

KavrinPlayer::LevelRecord dayRecord(int world, int day)
{
    const KavrinPlayer* player = KavrinPlayer::current();
    return player ? player->level(world, day) : KavrinPlayer::LevelRecord{};
}

// A total below 0 marks a locked day. A total of 0 is a day that is open but has no result yet,
// which updateArrivalFlags() uses to spot a newly opened one.
bool isUnlocked(int world, int day) { return dayRecord(world, day).total >= 0; }

bool isStarEarned(int world, int day)
{
    const KavrinPlayer::LevelRecord record = dayRecord(world, day);
    return expertStarEarned(record.total, record.expert);
}

// The world the map shows: the pending one when there is one, else the current one.
int shownWorld() { return pendingWorld >= 0 ? pendingWorld : currentWorld; }

// Calls a member of a circle mover when its turn comes; holds the mover so the
// chain can never call one that is gone.
class CircleCall : public QZ2::Modifier {
public:
    using Member = void (ModifierFadeCircle::*)();
    CircleCall(ModifierFadeCircle* circle, Member member) : m_circle(circle), m_member(member) {}
    void update(int) override { finish(); }
    void finish() override
    {
        // Read before the base sets the bit, so a second finish() does not call the member again.
        const bool first = !finishedBit();
        Modifier::finish();
        if (first && m_circle)
            (m_circle.get()->*m_member)();
    }

private:
    QZ2::SmartPtr<ModifierFadeCircle> m_circle;
    Member m_member;
};

} // namespace

SceneMap* theMap()
{
    // The kind is tested before the cast because mapScene is held as a plain scene and is null
    // once the application has shut down.
    return mapScene && mapScene->isKindOf(kv::types::SceneMap) ? static_cast<SceneMap*>(mapScene) : nullptr;
}

// --- country tables ------------------------------------------------------------------

int SceneMap::globeFrameOf(int world) { return kGlobeFrames[size_t(std::clamp(world, 1, kWorldCount) - 1)]; }

float SceneMap::planeShiftOf(int smallerWorld)
{
    return kPlaneShifts[size_t(std::clamp(smallerWorld, 1, kWorldCount - 1) - 1)];
}

QZ2::PointF SceneMap::countrySpot(const std::string& name)
{
    struct Spot {
        const char* name;
        float x, y;
    };
    // On the globe's face at the country's latitude, where its frame turns it.
    static constexpr Spot spots[] = {{"GREECE", 120, 74}, {"EGYPT", 122, 89}, {"SIAM", 122, 103}, {"TAHITI", 119, 141},
                                     {"USA", 123, 77},    {"PERU", 120, 136}, {"ATLANTIS", 119, 84}};
    for (const Spot& spot : spots) {
        if (name == spot.name)
            return {spot.x, spot.y};
    }
    // An unknown name lands on the globe's corner instead of failing.
    return {0.0f, 0.0f};
}

std::string SceneMap::mapCountryName()
{
    std::string name;
    // Clamped, because the name goes into image names: a world of 0 or one past the last still has
    // to give a picture that exists.
    getWorldName(std::clamp(pendingWorld >= 1 ? pendingWorld : currentWorld, 1, kWorldCount), name);
    return name;
}

// --- construction --------------------------------------------------------------------

SceneMap::SceneMap(const QZ2::PropertyNode* node) : SceneKavrin(node) {}

SceneMap::~SceneMap()
{
    // The steps in both containers hold this map as a plain pointer, so neither may run on once
    // the map is gone.
    stopArrivalContainer();
    if (sparkleContainer) {
        sparkleContainer->setRemoved(true);
        sparkleContainer = nullptr;
    }
    for (auto& sparkle : sparkles)
        setShown(sparkle, false);
}

// Empty, so the base class's update does not run for the map either; what moves here is driven by
// modifiers under the container.
void SceneMap::update(int32_t) {}

QZ2::Sprite* SceneMap::dayButton(int day) const
{
    return day >= 1 && day <= kDayButtons ? dayButtons[size_t(day - 1)].get() : nullptr;
}

QZ2::Sprite* SceneMap::expertStar(int day) const
{
    return day >= 1 && day <= kDayButtons ? expertStars[size_t(day - 1)].get() : nullptr;
}

void SceneMap::buildComponents()
{
    Scene::buildComponents();
    buildMapNodes();
    backButton = setComponentCallback("BUTTON_BACK", this, &call<&SceneMap::onBack>);
    playButton = setComponentCallback("BUTTON_PLAY", this, &call<&SceneMap::onPlay>);
    globeForwardButton = setComponentCallback("GLOBE_ARROW_FWD", this, &call<&SceneMap::onGlobeForward>);
    globeBackButton = setComponentCallback("GLOBE_ARROW_BACK", this, &call<&SceneMap::onGlobeBack>);
    findSparkles();
    for (int i = 1; i <= kDayButtons; ++i) {
        // The day buttons share one callback, and the tag is how onDayButton() learns which day
        // was clicked.
        if (QZ2::Sprite* button = setComponentCallback(numbered("BUTTON_DAY_%02d", i), this, &dayButtonClicked))
            button->setTag(i);
    }
    levelSceneName = "LEVEL1_1";
}

void SceneMap::buildMapNodes()
{
    globeSpin = findComponent("GLOBE_SPIN");
    if (!globeSpin)
        QZ2::Platform::debugLog("", "Warning: the map has no \"GLOBE_SPIN\"\n");
    globeSpot = mapSprite("GLOBE_SPOT_GREECE");
    QZ2::GameNode::addChild(globeSpot, globeSpin);
    globeSpot->setVisible(false);
    globePlane = mapSprite("GLOBE_PLANE");
    QZ2::GameNode::addChild(globePlane, globeSpin);
    // Centred, so that the country spots give the plane's middle and it turns and grows about that
    // point.
    globePlane->setAnchor(QZ2::AnchorPoint::Center);
    globePlane->setPivot(QZ2::AnchorPoint::Center);
    globePlane->setScaleX(kPlaneScale);
    globePlane->setScaleY(kPlaneScale);
    globePlane->setVisible(false);
    bookImage = findComponent("BOOK_IMAGE");
    dayTrail = findComponent("DAY_TRAIL");
    photoGreece = findComponent("PHOTO_GREECE");
    photoEgypt = findComponent("PHOTO_EGYPT");
    for (int i = 1; i <= kDayButtons; ++i) {
        QZ2::Sprite* button = findComponent(numbered("BUTTON_DAY_%02d", i));
        dayButtons[size_t(i - 1)] = button;
        // The places from the scene's data are kept, because layDayTrail() moves the buttons for
        // shorter countries and needs these to put them back.
        if (button)
            dayPlaces[size_t(i - 1)] = {button->getX(), button->getY()};
        // As a child of its button the star is placed relative to it and follows when the trail
        // moves the button.
        QZ2::SmartPtr<QZ2::Sprite> star = mapSprite("EXPERT_STAR");
        QZ2::GameNode::addChild(star, button);
        star->setX(float(shell::constant("MAP_EXPERT_TAG_X")));
        star->setY(float(shell::constant("MAP_EXPERT_TAG_Y")));
        star->setVisible(false);
        expertStars[size_t(i - 1)] = star;
    }
    dayCircle = mapSprite("DAY_CIRCLE");
    countryLabel = findComponent("LABEL_COUNTRY");
}

// --- show and hide -------------------------------------------------------------------

bool SceneMap::show()
{
    const bool shown = Scene::show();
    std::string levelName;
    // The pending pair still names the day just played, whose scene is no longer needed. This has
    // to come before startArrival(), which may reset the pair to -1.
    if (pendingWorld >= 1 && pendingDay >= 0) {
        makeLevelName(pendingWorld, levelName, pendingDay);
        shell::discardScene(levelName);
    }
    QZ2::SoundManager* sound = QZ2::SoundManager::instance;
    if (QZ2::SoundManager::soundAvailable && sound && sound->currentMusic) {
        // During a cross-fade the incoming stream is the one that would go on playing, so that is
        // the one to fade out.
        QZ2::SoundStream* fading = sound->crossFading && sound->incomingMusic ? sound->incomingMusic : sound->currentMusic;
        sound->setFade(fading, sound->currentMusic->fadeVolume, 0.0f, kMusicFadeOut);
    }
    // The music gets a container apart from the arrival's: a click on an arrow or a day replaces
    // the arrival container, and the delayed start of the music must survive that.
    QZ2::SmartPtr<QZ2::ModifierContainer> music(new QZ2::ModifierContainer(true));
    QZ2::Modifier::addChild(music, container);
    QZ2::Modifier* wait = under(new QZ2::ModifierDelay(kStingerDelay), music);
    QZ2::Modifier* stinger = under(new QZ2::ModifierSound("SOUND_MAP_STINGER", kSection, false), wait, this);
    under(new QZ2::ModifierDelegate<SceneMap>(this, &SceneMap::startMapMusic, 0), stinger);

    startArrival();
    // Asked after startArrival(), which drops replayDay when there is something to animate. A
    // replay that goes ahead leaves the map shortly, so it gets no sparkles.
    runSparkles(!replayDay);
    if (KavrinPlayer* player = KavrinPlayer::current()) {
        // Not by name: choosing the same player again in the list empties the
        // achieved list too (the deselect), and it must come back.
        if (KVUpgradeHandler& upgrades = KVUpgradeHandler::get(); !upgrades.holdsListOf(player))
            upgrades.restoreFromPlayer();
        player->releaseStory();
    }
    return shown;
}

void SceneMap::hide()
{
    Scene::hide();
    runSparkles(false);
}

bool SceneMap::startMapMusic(void*, void*)
{
    if (QZ2::SoundManager::soundAvailable && QZ2::SoundManager::instance)
        QZ2::SoundManager::instance->crossFadeMusic(shell::findStream("MUSIC_MAP_SELECTION", "music"), kMusicFadeOut, 1.0f, 0);
    return true;
}

// --- arrival -------------------------------------------------------------------------

void SceneMap::updateArrivalFlags()
{
    // Going from day 3 to day 4 of country 1, dayChanged is true and worldChanged false. Day 4
    // with a total of 0 also sets newDayUnlocked, which keeps its button disabled until the glow
    // has revealed it. The star belongs to the pending day, the one just played, and counts as new
    // until expertStarShown is set.
    const int pw = pendingWorld, pd = pendingDay, cw = currentWorld, cd = currentDay;
    dayChanged = pd >= 1 && pd != cd;
    worldChanged = pd >= 0 && pw >= 1 && pw != cw;
    const bool changed = dayChanged || worldChanged;
    // The last day of the last world, won, stays current (there is no day after it):
    // nothing moves, but its star is as new as any other day's.
    const bool stayed = pd >= 1 && pw == cw && pd == cd;
    newExpertStar = (changed || stayed) && !expertStarShown && isStarEarned(pw, pd);
    newDayUnlocked = changed && dayRecord(cw, cd).total == 0;
    currentDayEnabled = !newDayUnlocked;
}

void SceneMap::chooseArrivalStep()
{
    // The order of these tests has to match the order in which startArrival() hangs the parts in
    // the chain: star, globe, new day, circle. The steps carry no number of their own, so a
    // different order here would make them act out of turn.
    if (newExpertStar)
        arrivalStep = 1;
    else if (worldChanged)
        arrivalStep = 2;
    else if (newDayUnlocked)
        arrivalStep = 4;
    else if (dayChanged)
        arrivalStep = 6;
    else
        arrivalStep = 0;
}

void SceneMap::startArrival()
{
    // A current world off the tables (after the last day of the last world) has
    // nothing to animate from.
    const bool offTables = !isWorldNumber(currentWorld);
    if (offTables)
        pendingWorld = pendingDay = -1;
    // Taken after the reset above, so a world off the tables also counts as having no pending day.
    const bool noPending = pendingDay < 0;
    if (noPending)
        expertStarShown = true;
    // The flags come first because refreshMap() reads currentDayEnabled through the day buttons.
    // The page drawn here is the old state, from which the animation then starts.
    updateArrivalFlags();
    refreshMap();
    stopArrivalContainer();
    // A replay goes ahead when the player returns to the very day that was left; if the day or the
    // world has moved on, the arrival is played instead.
    replayDay = replayDay && !noPending && !worldChanged && !dayChanged;

    if (noPending) {
        if (dayRecord(kWorldCount, kMaxDaysInWorld).total > 0) {
            // Every day is open: back where the player last played.
            const KavrinPlayer* player = KavrinPlayer::current();
            const bool known = player && isWorldNumber(player->lastPlayedWorld) && player->lastPlayedDay >= 1 &&
                               player->lastPlayedDay <= daysInWorld(player->lastPlayedWorld);
            currentWorld = known ? player->lastPlayedWorld : 1;
            currentDay = known ? player->lastPlayedDay : 1;
        } else {
            // The world first, since the search for the day looks through the days of
            // currentWorld.
            selectLastUnlockedWorld();
            selectLastUnlockedDay();
        }
        refreshMap();
        finishArrival();
        return;
    }
    if (!worldChanged && !dayChanged && !newExpertStar) {
        finishArrival();
        return;
    }
    // Sets the action for the first step of the chain; later ones are set by the steps themselves
    // as they run.
    chooseArrivalStep();
    QZ2::Modifier* m = newArrivalContainer();
    if (!worldChanged && !dayChanged) {
        // Only the star to reveal, on the day that stays circled.
        m = revealExpertStar(m);
        under(new QZ2::ModifierDelegate<SceneMap>(this, &SceneMap::finishArrival, 0), m);
        busy = true;
        setFourButtons(false);
        return;
    }
    // m is the tail of the chain, and each part returns its new tail, so the next one waits for
    // it. A part that does not apply leaves m alone.
    if (newExpertStar)
        m = revealExpertStar(m);
    if (worldChanged)
        m = turnGlobe(true, m);
    if (newDayUnlocked)
        m = revealNewDay(m);
    // The circle takes currentDay now and keeps it, which matters after a globe turn:
    // ModifierGlobeRotate sets both days to -1 on arrival, and the circle writes the stored day
    // back. With a world change there is no old circle to fade, as step 2 hides it.
    auto* circle = new ModifierFadeCircle(currentDay, m, !worldChanged);
    QZ2::Modifier::addChild(circle, m);
    under(new QZ2::ModifierDelegate<SceneMap>(this, &SceneMap::finishArrival, 0), circle);
    busy = true;
    setFourButtons(false);
}

bool SceneMap::finishArrival(void*, void*)
{
    // A replay keeps busy set and the buttons disabled, because startDay() follows after a short
    // wait.
    if (replayDay) {
        replayDayLater();
        return true;
    }
    // Cleared before the arrows are updated, as updateGlobeArrows() disables them while busy is
    // set.
    busy = false;
    updateGlobeArrows(currentWorld);
    setEnabled(backButton, true);
    setEnabled(playButton, true);
    expertStarShown = true;
    return true;
}

void SceneMap::replayDayLater()
{
    busy = true;
    setFourButtons(false);
    runSparkles(false);
    QZ2::Modifier* parent = newArrivalContainer();
    QZ2::Modifier* wait = under(new QZ2::ModifierDelay(shell::constant("TIME_MAP_SCENE_REPLAY_STAGE")), parent);
    under(new QZ2::ModifierFunction(this, &call<&SceneMap::startDay>), wait);
}

void SceneMap::setFourButtons(bool enabled)
{
    // The day buttons are left out: they keep their look and are held off by the busy test in
    // onDayButton().
    for (QZ2::Sprite* button : {globeForwardButton.get(), globeBackButton.get(), backButton.get(), playButton.get()})
        setEnabled(button, enabled);
}

void SceneMap::stopArrivalContainer()
{
    if (!arrivalContainer)
        return;
    arrivalContainer->setRemoved(true);
    arrivalContainer = nullptr;
}

QZ2::ModifierContainer* SceneMap::newArrivalContainer()
{
    // At most one such chain runs at a time. An old one left alive would go on calling
    // advanceArrivalStep() and move arrivalStep on under the new one.
    stopArrivalContainer();
    arrivalContainer = new QZ2::ModifierContainer(true);
    QZ2::Modifier::addChild(arrivalContainer, container);
    return arrivalContainer;
}

QZ2::Modifier* SceneMap::addStep(QZ2::Modifier* parent)
{
    // What the step does is settled when it runs, not when it is added, so a chain can be built in
    // full before its flags have taken their later values.
    return under(new QZ2::ModifierFunction(this, &call<&SceneMap::advanceArrivalStep>), parent);
}

void SceneMap::makeNewDayGlow()
{
    // Made once and reused. revealNewDay() needs the sprite while building the chain, as the
    // client of the fade; step 4 then gives it the image of the day it is to cover.
    if (newDayGlow)
        return;
    QZ2::Sprite* button = dayButton(currentDay);
    newDayGlow = new QZ2::Sprite(0.0f, 0.0f, button ? button->getImage() : nullptr);
}

void SceneMap::advanceArrivalStep()
{
    // From day 3 to a new day 4 with a new star the steps run 1, 4, 5, 6, 0. Step 1 shows the star
    // and finds newDayUnlocked, 4 lays the glow over the button, 5 enables the button and finds
    // dayChanged, 6 puts the circle there for its pulse. At 0 the remaining call does nothing.
    switch (arrivalStep) {
    case 1:
        if (QZ2::Sprite* star = expertStar(pendingDay)) {
            star->setVisible(true);
            star->setFrame(0);
        }
        expertStarShown = true;
        // With expertStarShown set, the recount drops newExpertStar and the choice moves on to the
        // next part instead of picking 1 again.
        updateArrivalFlags();
        chooseArrivalStep();
        break;
    case 2:
        // Spot, label, stars and circle belong to the old country and would stand still while the
        // globe turns beneath them, so they go until step 3.
        setShown(globeSpot, false);
        refreshCountryLabel(false);
        refreshDayButtons(false);
        setShown(dayCircle, false);
        arrivalStep = 3;
        break;
    case 3:
        setShown(globeSpot, true);
        setShown(globePlane, true);
        refreshMap();
        updateArrivalFlags();
        chooseArrivalStep();
        break;
    case 4: {
        makeNewDayGlow();
        QZ2::Sprite* button = dayButton(currentDay);
        newDayGlow->setImage(button ? button->getImage() : nullptr);
        QZ2::GameNode::addChild(newDayGlow, button);
        newDayGlow->setVisible(true);
        // Starts transparent; the fade that follows this step brings it to 255.
        newDayGlow->setAlpha(0);
        newDayGlow->setFrame(2);
        arrivalStep = 5;
        break;
    }
    case 5:
        // Cleared by hand and without updateArrivalFlags(): the day's total is still 0, so a
        // recount would set the flag again and the choice would return to 4.
        newDayUnlocked = false;
        currentDayEnabled = true;
        setShown(newDayGlow, false);
        refreshDayButtons(true);
        chooseArrivalStep();
        break;
    case 6:
        placeDayCircle();
        if (dayCircle) {
            dayCircle->setVisible(true);
            // placeDayCircle() leaves the circle at its last frame, fully drawn. The pulse needs
            // it at the first, and opaque again after the fade of the old one.
            dayCircle->setFrame(0);
            dayCircle->setAlpha(255);
        }
        arrivalStep = 0;
        break;
    default:
        break;
    }
}

QZ2::Modifier* SceneMap::revealExpertStar(QZ2::Modifier* parent)
{
    // Without a parent the method starts a chain of its own and has to set the step that chain
    // begins with; with one, the caller has seen to both.
    if (!parent) {
        parent = newArrivalContainer();
        arrivalStep = 1;
        updateArrivalFlags();
    }
    QZ2::Modifier* step = addStep(parent);
    QZ2::Sprite* star = expertStar(pendingDay);
    return under(shell::frameAnimation(1, shell::constant("TIME_MAP_EXPERT_STAR_FRAMERATE"), QZ2::ModifierFrame::Forward, star),
                 step, star);
}

QZ2::Modifier* SceneMap::revealNewDay(QZ2::Modifier* parent)
{
    if (!parent) {
        parent = newArrivalContainer();
        arrivalStep = 4;
        updateArrivalFlags();
    }
    QZ2::Modifier* step = addStep(parent);
    makeNewDayGlow();
    QZ2::Modifier* fade = under(new QZ2::ModifierAlpha(shell::constant("TIME_MAP_NEWDAY_FADE"), 0, 255), step, newDayGlow);
    // Two steps enclose the fade: the one before it is meant to put up the glow, this one to take
    // it away and enable the button.
    return addStep(fade);
}

QZ2::Modifier* SceneMap::pulseDayCircle(QZ2::Modifier* parent)
{
    if (!parent) {
        parent = newArrivalContainer();
        arrivalStep = 6;
        updateArrivalFlags();
    }
    QZ2::Modifier* step = addStep(parent);
    QZ2::Modifier* pulse = under(
        shell::frameAnimation(1, shell::constant("TIME_MAP_NEWDAY_CIRCLE"), QZ2::ModifierFrame::Forward, dayCircle), step,
        dayCircle);
    return addStep(pulse);
}

QZ2::Modifier* SceneMap::fadeOutDayCircle(QZ2::Modifier* parent)
{
    if (dayCircle) {
        dayCircle->setVisible(true);
        dayCircle->setAlpha(255);
    }
    return under(new QZ2::ModifierAlpha(shell::constant("TIME_MAP_CIRCLE_FADE"), 255, 0), parent, dayCircle);
}

// --- globe ---------------------------------------------------------------------------

QZ2::Modifier* SceneMap::turnGlobe(bool forward, QZ2::Modifier* parent)
{
    // True for a turn by the arrows. Such a turn gets its own container, circle and ending; in an
    // arrival the caller adds these.
    const bool own = parent == nullptr;
    if (own) {
        refreshMap();
        parent = newArrivalContainer();
        arrivalStep = 2;
        updateArrivalFlags();
    }
    QZ2::Modifier* first = addStep(parent);
    // The order of building matters: turnPlane() already moves currentWorld on to the target, and
    // the globe's rotation and flyPlane() read their goal from it. Rotation and flight both hang
    // under the plane's turn, so the globe moves while the plane flies.
    QZ2::Modifier* turn = turnPlane(first, forward);
    under(new ModifierGlobeRotate(forward, pendingWorld, currentWorld), turn);
    QZ2::Modifier* flight = flyPlane(turn);
    QZ2::Modifier* second = addStep(flight);
    if (!own)
        return second;
    // The circle goes to the last open day, or to day 1 when all are open: in a country of six
    // days, 4 open days give 4 and 6 give 1.
    const int last = lastUnlockedDay(currentWorld);
    auto* circle = new ModifierFadeCircle(last == daysInWorld(currentWorld) ? 1 : last, second, true);
    QZ2::Modifier::addChild(circle, second);
    return under(new QZ2::ModifierFunction(this, &call<&SceneMap::onGlobeTurned>), circle);
}

QZ2::Modifier* SceneMap::turnPlane(QZ2::Modifier* parent, bool forward)
{
    int from = pendingWorld;
    // With no pending world the turn starts from the current one. It is stored as pending too,
    // because ModifierGlobeRotate counts on from that value when it arrives.
    if (from < 1) {
        from = currentWorld;
        pendingWorld = from;
    }
    // One country on or back, with no range test here; the callers must see to it that the
    // neighbour exists, as updateGlobeArrows() does for the arrows.
    const int to = forward ? from + 1 : from - 1;
    currentWorld = to;
    globeFrameDelta = globeFrameOf(to) - globeFrameOf(from);
    std::string fromName, toName;
    getWorldName(from, fromName);
    getWorldName(to, toName);
    const QZ2::PointF a = countrySpot(fromName);
    QZ2::PointF b = countrySpot(toName);
    // The target has not been turned to the front yet, so its spot is moved aside by the frames in
    // between. From Greece to Egypt, one frame apart, x becomes 122 + 16 = 138, and the heading
    // from (120, 74) to (138, 89) is about 0.69. The way back has a delta of -1 and so shifts to
    // the left.
    b.x += planeShiftOf(std::min(from, to)) * float(globeFrameDelta);
    float heading = std::atan2(b.y - a.y, b.x - a.x);
    float present = globePlane ? globePlane->rotation : 0.0f;
    // atan2 gives negative angles for targets further up; adding a turn makes -2.45 into about
    // 3.84, so both ends of the rotation are counted the same way.
    if (heading < 0.0f)
        heading += kFullTurn;
    if (present < 0.0f)
        present += kFullTurn;
    if (globePlane) {
        globePlane->setX(a.x);
        globePlane->setY(a.y);
    }
    return under(new QZ2::ModifierRotation(kPlaneTurnTime, present, heading), parent, globePlane);
}

QZ2::Modifier* SceneMap::flyPlane(QZ2::Modifier* parent)
{
    const int shown = pendingWorld >= 0 ? pendingWorld : currentWorld;
    globeFrameDelta = globeFrameOf(currentWorld) - globeFrameOf(shown);
    // The flight grows with the frames to turn: from country 2 to 3 the globe goes from frame 2 to
    // 10, so eight frame times plus the extra.
    const int time = shell::constant("MAP_GLOBE_SPIN_FRAMERATE") * std::abs(globeFrameDelta) + kPlaneFlightExtra;
    std::string fromName, toName;
    getWorldName(pendingWorld, fromName);
    getWorldName(currentWorld, toName);
    const QZ2::PointF a = countrySpot(fromName);
    // Taken without the sideways shift, because by the end the globe has turned the target to the
    // front, where its spot is.
    const QZ2::PointF b = countrySpot(toName);
    QZ2::Modifier* line =
        under(new QZ2::ModifierLocationLine(time, a.x, a.y, b.x, b.y, QZ2::easeInOutCurve), parent, globePlane);
    // Growing, holding and shrinking take a quarter and two thirds of the flight. For 1200 ms that
    // is 300 + 400 + 400 = 1100, so the plane is small again just before it lands. They run beside
    // the line, and the line is returned for the next step to wait on.
    QZ2::Modifier* grow = under(new QZ2::ModifierScale(time / 4, kPlaneScale, 1.0f, false), parent, globePlane);
    QZ2::Modifier* hold = under(new QZ2::ModifierDelay(time / 3), grow);
    under(new QZ2::ModifierScale(time / 3, 1.0f, kPlaneScale, false), hold, globePlane);
    return line;
}

// --- refresh -------------------------------------------------------------------------

void SceneMap::refreshMap()
{
    // Draws the pending world while there is one, so a call in the middle of an arrival still
    // shows the old page.
    refreshGlobe();
    refreshDayButtons(true);
    refreshCountryLabel(true);
    placeDayCircle();
}

void SceneMap::refreshGlobe()
{
    const int shown = shownWorld();
    globeFrameDelta = globeFrameOf(currentWorld) - globeFrameOf(shown);
    showGlobeFrame(globeFrameOf(shown));
    placeGlobeSpot();
    updateGlobeArrows(shown);
}

void SceneMap::showGlobeFrame(int frame)
{
    if (globeSpin)
        globeSpin->setImage(mapImage(numbered("GLOBE_SPIN_%02d", frame)));
}

void SceneMap::placeGlobeSpot()
{
    const std::string name = mapCountryName();
    if (globeSpot) {
        globeSpot->setImage(mapImage("GLOBE_SPOT_" + name));
        globeSpot->setVisible(true);
    }
    if (globePlane) {
        const QZ2::PointF spot = countrySpot(name);
        globePlane->setX(spot.x);
        globePlane->setY(spot.y);
        globePlane->setVisible(true);
    }
}

void SceneMap::updateGlobeArrows(int world)
{
    // The comparison with the last country comes first, so no country beyond the tables is looked
    // up. The arrow's visibility depends on the neighbour being open; busy just greys it.
    const bool forward = world != kWorldCount && isUnlocked(world + 1, 1);
    const bool back = world != 1 && isUnlocked(world - 1, 1);
    setEnabled(globeForwardButton, forward && !busy);
    setEnabled(globeBackButton, back && !busy);
    // An arrow with no country to turn to is not shown: a grey one still reads as
    // something to click that does nothing.
    if (globeForwardButton)
        globeForwardButton->setVisible(forward);
    if (globeBackButton)
        globeBackButton->setVisible(back);
}

// A country of four or six days walks its own trail across the whole page: its plates
// spread over it and the trail's picture ends at the cross after the last; ten days
// keep the scene's two rows of five.
void SceneMap::layDayTrail(int days)
{
    struct Layout {
        int days;
        const char* trail;
        std::array<QZ2::PointF, 6> places;
    };
    static const Layout layouts[] = {
        {4, "MAP_TRAIL_4", {{{436, 348}, {566, 356}, {690, 388}, {590, 448}}}},
        {6, "MAP_TRAIL_6", {{{440, 348}, {566, 348}, {692, 348}, {692, 446}, {566, 446}, {440, 446}}}},
    };
    const Layout* layout = nullptr;
    for (const Layout& candidate : layouts)
        if (candidate.days == days)
            layout = &candidate;
    for (int i = 1; i <= kDayButtons; ++i) {
        QZ2::Sprite* button = dayButton(i);
        if (!button)
            continue;
        // The test against the layout's days also guards the index, since a layout has six places
        // and there may be more buttons. In a country of four days button 5 goes back to its own
        // place, hidden.
        const QZ2::PointF place = layout && i <= layout->days ? layout->places[size_t(i - 1)] : dayPlaces[size_t(i - 1)];
        button->setPosition(place.x, place.y);
    }
    if (dayTrail)
        dayTrail->setImage(mapImage(layout ? layout->trail : "MAP_TRAIL_10"));
}

void SceneMap::refreshDayButtons(bool showStars)
{
    const int world = shownWorld();
    // A world off the tables counts as having no days, which hides all the buttons.
    const int days = isWorldNumber(world) ? daysInWorld(world) : 0;
    layDayTrail(days);
    for (int i = 1; i <= kDayButtons; ++i) {
        const bool inWorld = i <= days;
        if (QZ2::Sprite* button = dayButton(i)) {
            button->setVisible(inWorld);
            bool enabled = inWorld && isUnlocked(world, i);
            // Holds back a newly opened day until step 5 of the arrival has shown its glow.
            if (i == currentDay && world == currentWorld)
                enabled = enabled && currentDayEnabled;
            setEnabled(button, enabled);
        }
        if (QZ2::Sprite* star = expertStar(i)) {
            // The star of the day just played is withheld until its own animation, or a new one
            // would be seen before it is revealed. Other earned stars show at once, at the last
            // frame, where that animation ends.
            star->setVisible(inWorld && showStars && isStarEarned(world, i) &&
                             (world != pendingWorld || i != pendingDay || expertStarShown));
            setLastFrame(star);
        }
    }
    setShown(photoGreece, world == 1);
    setShown(photoEgypt, world == 2);
    if (bookImage)
        bookImage->setImage(mapImage("BOOK_IMAGE_" + mapCountryName()));
}

void SceneMap::refreshCountryLabel(bool visible)
{
    if (!countryLabel)
        return;
    if (countryLabel->isKindOf(QZ2::types::Label) && QZ2::BasicProperties::instance) {
        static_cast<QZ2::Label*>(countryLabel.get())
            ->setText(QZ2::BasicProperties::instance->getString(numbered("TITLE_MAP_COUNTRY%d", shownWorld())));
    }
    countryLabel->setVisible(visible);
}

void SceneMap::placeDayCircle()
{
    if (!dayCircle)
        return;
    // The pending day is preferred, so the circle stays on the old day until ModifierFadeCircle
    // moves the pending day on. A day without a button hides it.
    const int day = pendingDay >= 0 ? pendingDay : currentDay;
    QZ2::Sprite* button = dayButton(day);
    if (!button) {
        dayCircle->setVisible(false);
        return;
    }
    // The circle becomes a child of the day's button, so the offsets below are relative to that
    // button.
    QZ2::GameNode::addChild(dayCircle, button);
    dayCircle->setX(float(shell::constant("MAP_CIRCLE_X")));
    dayCircle->setY(float(shell::constant("MAP_CIRCLE_Y")));
    setLastFrame(dayCircle);
    dayCircle->setVisible(true);
}

int SceneMap::selectLastUnlockedWorld()
{
    // Searched from the last country down. If none is open, currentWorld is left as it was and 1
    // is merely returned.
    for (int world = kWorldCount; world >= 1; --world) {
        if (isUnlocked(world, 1)) {
            currentWorld = world;
            currentDay = 1;
            return world;
        }
    }
    return 1;
}

bool SceneMap::selectLastUnlockedDay()
{
    if (!isWorldNumber(currentWorld))
        return false;
    for (int day = daysInWorld(currentWorld); day >= 1; --day) {
        if (isUnlocked(currentWorld, day)) {
            currentDay = day;
            // The pending day is set too, because placeDayCircle() looks at it before the current
            // one.
            pendingDay = day;
            placeDayCircle();
            return true;
        }
    }
    return false;
}

int SceneMap::lastUnlockedDay(int world) const
{
    if (!isWorldNumber(world))
        return 1;
    // The same search as selectLastUnlockedDay(), but without touching the selection, so it can be
    // asked while a turn is being built.
    for (int day = daysInWorld(world); day >= 1; --day) {
        if (isUnlocked(world, day))
            return day;
    }
    return 1;
}

// --- buttons -------------------------------------------------------------------------

void SceneMap::onBack()
{
    if (busy)
        return;
    // Leaving, as a started day does: a click that follows in the same frame must not
    // start a day or turn the globe under the switch.
    busy = true;
    if (QZ2::ResourceManager* resources = QZ2::ResourceManager::instance) {
        resources->clearLoadQueue();
        resources->queueSection("sceneselection");
    }
    if (QZ2::SceneManager* scenes = QZ2::SceneManager::instance) {
        scenes->setTransition("TRANSITION_DEFAULT");
        scenes->activateScene("SCENE_SELECTION");
    }
}

void SceneMap::onPlay()
{
    if (!busy)
        startDay();
}

void SceneMap::onGlobeForward()
{
    if (busy)
        return;
    // Stays set for the whole turn; onGlobeTurned(), the last step of the chain, clears it.
    busy = true;
    setFourButtons(false);
    stopArrivalContainer();
    turnGlobe(true, nullptr);
}

void SceneMap::onGlobeBack()
{
    if (busy)
        return;
    busy = true;
    setFourButtons(false);
    stopArrivalContainer();
    turnGlobe(false, nullptr);
}

void SceneMap::onGlobeTurned()
{
    busy = false;
    updateGlobeArrows(currentWorld);
    setEnabled(backButton, true);
    setEnabled(playButton, true);
}

void SceneMap::onDayButton(QZ2::Sprite* button)
{
    if (busy || !button)
        return;
    const int day = button->getTag();
    // The first click on a day selects it and a click on the selected one starts it.
    if (day == currentDay) {
        startDay();
        return;
    }
    // The pending day keeps its old value here. That is how the circle knows which button to fade
    // from before it moves to the new one.
    currentDay = day;
    selectDay(day);
}

void SceneMap::selectDay(int day)
{
    refreshMap();
    // busy is not set for a selection, so another day can be clicked at once; the new container
    // then drops the circle animation still under way.
    QZ2::Modifier* parent = newArrivalContainer();
    arrivalStep = 6;
    auto* circle = new ModifierFadeCircle(day, parent, true);
    QZ2::Modifier::addChild(circle, parent);
    addStep(circle);
}

void SceneMap::startDay()
{
    // The map is leaving: a second click that arrives before the switch (a double
    // click) must not build the day again or go elsewhere. The next show's arrival
    // frees the buttons again.
    busy = true;
    QZ2::ResourceManager* resources = QZ2::ResourceManager::instance;
    QZ2::SceneManager* scenes = QZ2::SceneManager::instance;
    // The transition waits for these before the day (or its story) shows.
    if (resources)
        resources->clearLoadQueue();
    queueDaySections(currentWorld);
    leavePendingDay();
    // Remembers whether the star was there before the day is played. On return a star that is
    // earned while this is false is a new one and gets its animation.
    expertStarShown = isStarEarned(currentWorld, currentDay);
    if (!scenes)
        return;

    std::string story;
    KavrinPlayer* player = KavrinPlayer::current();
    if (player) {
        // Read by startArrival() once all days are open, to bring the player back to this place.
        player->lastPlayedWorld = currentWorld;
        player->lastPlayedDay = currentDay;
    }
    // The first day of a country opens with its story, numbered 2 * world - 1: country 3 has
    // number 5. When there is one to show, the day itself is not built here.
    if (currentDay == 1 && player && player->prepareStory(story, 2 * currentWorld - 1)) {
        scenes->setTransition("TRANSITION_DEFAULT");
        scenes->activateScene(story);
        return;
    }
    makeLevelName(currentWorld, levelSceneName, currentDay);
    QZ2::DataManager* data = QZ2::DataManager::instance;
    // Held here until the scene manager has it, so an object that turns out not to be a scene is
    // freed on the way out.
    const QZ2::SmartPtr<QZ2::BaseObject> built(data ? data->createFromBlueprint(levelSceneName) : nullptr);
    if (!built || !built->isKindOf(QZ2::types::Scene)) {
        QZ2::Platform::debugLog("", "Warning: the blueprint \"" + levelSceneName + "\" builds no scene\n");
        busy = false; // nothing to switch to: the map stays usable
        return;
    }
    scenes->addScene(levelSceneName, static_cast<QZ2::Scene*>(built.get()));
    scenes->setTransition("TRANSITION_DEFAULT");
    switchToScene(levelSceneName);
}

// --- sparkles ------------------------------------------------------------------------

void SceneMap::findSparkles()
{
    for (int i = 1; i <= 3; ++i) {
        QZ2::Sprite* sparkle = findComponent(numbered("START_SPARKLE%02d", i));
        sparkles[size_t(i - 1)] = sparkle;
        if (!sparkle)
            continue;
        sparkle->setScaleX(0.57f);
        sparkle->setScaleY(0.57f);
        sparkle->setVisible(false);
    }
}

void SceneMap::runSparkles(bool on)
{
    // The old round goes first, so that two never run side by side and switch each other's sparkle
    // off.
    if (sparkleContainer) {
        sparkleContainer->setRemoved(true);
        sparkleContainer = nullptr;
    }
    if (!on) {
        for (auto& sparkle : sparkles) {
            if (sparkle && sparkle->visible)
                sparkle->setVisible(false);
        }
        return;
    }
    sparkleContainer = new QZ2::ModifierContainer(true);
    QZ2::Modifier::addChild(sparkleContainer, container);
    const int delay = nextRandom(700, 2800);
    const int which = nextRandom(0, 2);
    const int point = nextRandom(0, kSparklePointCount);
    QZ2::Sprite* sparkle = sparkles[size_t(which)];
    if (sparkle) {
        sparkle->setX(kSparklePoints[size_t(point)][0]);
        sparkle->setY(kSparklePoints[size_t(point)][1]);
    }
    // After a random wait the sparkle appears and its frames play; when the Switch animation ends,
    // onSparkleDone() starts a new round with a new wait, sparkle and place. This goes on until
    // the container is removed.
    QZ2::Modifier* wait = under(new QZ2::ModifierDelay(delay), sparkleContainer, this);
    under(new QZ2::ModifierVisible(true), wait, sparkle);
    under(shell::frameAnimation(1, 45, QZ2::ModifierFrame::Forward, sparkle), wait, sparkle);
    QZ2::Modifier* pingPong = under(shell::frameAnimation(1, 45, QZ2::ModifierFrame::Switch, sparkle), wait, sparkle);
    under(new QZ2::ModifierFunction(this, &call<&SceneMap::onSparkleDone>), pingPong);
}

void SceneMap::onSparkleDone()
{
    for (auto& sparkle : sparkles) {
        if (sparkle && sparkle->visible)
            sparkle->setVisible(false);
    }
    runSparkles(true);
}

// --- globe rotation ------------------------------------------------------------------

ModifierGlobeRotate::ModifierGlobeRotate(bool turnForward, int fromWorld, int toWorld) : forward(turnForward)
{
    options |= Blocking;
    // Negative worlds stand for the pending and the current one at the time of building; if the
    // pending one is negative as well, the rotation starts and ends at the target's frame.
    if (fromWorld < 0)
        fromWorld = pendingWorld;
    if (toWorld < 0)
        toWorld = currentWorld;
    fromFrame = SceneMap::globeFrameOf(fromWorld < 0 ? toWorld : fromWorld);
    toFrame = SceneMap::globeFrameOf(toWorld);
    frame = fromFrame;
    countdown = shell::constant("MAP_GLOBE_SPIN_FRAMERATE");
    if (SceneMap* map = theMap()) {
        map->globeFrameDelta = toFrame - fromFrame;
        map->showGlobeFrame(frame);
    }
}

void ModifierGlobeRotate::update(int elapsedMs)
{
    countdown -= elapsedMs;
    // Started on the first update and not in the constructor, because the modifier is built with
    // the whole chain and gets its turn later.
    if (!soundStarted) {
        soundStarted = true;
        playGameSound("SOUND_MAP_GLOBE_ROTATE", kSection);
    }
    if (countdown <= 0 && stepFrame()) {
        arrive();
        finish();
    }
}

bool ModifierGlobeRotate::stepFrame()
{
    frame += forward ? 1 : -1;
    // From frame 2 to 10 the globe shows 3 to 10, and the step to 11 reports the end. The last
    // picture thus stays for one full interval before the arrival.
    if (forward ? frame > toFrame : frame < toFrame)
        return true;
    // Added to what is left, so a late update shortens the next interval. A very late one still
    // moves just one frame.
    countdown += shell::constant("MAP_GLOBE_SPIN_FRAMERATE");
    if (SceneMap* map = theMap())
        map->showGlobeFrame(frame);
    return false;
}

void ModifierGlobeRotate::arrive()
{
    // The page now belongs to the new country, and pending and current agree again. The days are
    // unset because the old numbers mean nothing there; the circle that follows fills them in.
    pendingWorld += forward ? 1 : -1;
    currentWorld = pendingWorld;
    pendingDay = -1;
    currentDay = -1;
    playGameSound("SOUND_MAP_GLOBE_STOP", kSection);
}

// --- circle --------------------------------------------------------------------------

ModifierFadeCircle::ModifierFadeCircle(int circleDay, QZ2::Modifier* parent, bool fadeOld) : day(circleDay)
{
    // The animation hangs under the given parent, not under this modifier. This one just blocks
    // until onDone() finishes it, so what is hung under it waits for the whole circle.
    options |= Blocking;
    SceneMap* map = theMap();
    if (!map)
        return;
    if (!parent)
        parent = map->newArrivalContainer();
    // With no day circled, or when the old circle is hidden anyway, the fade and its pause are
    // left out and the new circle comes at once.
    if (pendingDay > 0 && fadeOld) {
        map->placeDayCircle();
        QZ2::Modifier* fade = map->fadeOutDayCircle(parent);
        parent = under(blocking(new QZ2::ModifierDelay(shell::constant("TIME_MAP_CIRCLE_FADE_DELAY"))), fade);
    }
    QZ2::Modifier* fadedOut = under(new CircleCall(this, &ModifierFadeCircle::onFadedOut), parent);
    QZ2::Modifier* pulse = map->pulseDayCircle(fadedOut);
    under(new CircleCall(this, &ModifierFadeCircle::onDone), pulse);
}

void ModifierFadeCircle::onFadedOut()
{
    SceneMap* map = theMap();
    if (!map)
        return;
    // A day below 1 asks for the last open day of the current world; if none is open, the step is
    // left as it is.
    if (day < 1) {
        if (map->selectLastUnlockedDay())
            map->arrivalStep = 6;
        return;
    }
    currentDay = day;
    // Moved on after the old circle has faded, since placeDayCircle() follows the pending day and
    // would have taken the circle away too early.
    pendingDay = day;
    map->placeDayCircle();
    // Set here whatever came before, so that the step at the start of the pulse places the new
    // circle even when a globe turn has left another value.
    map->arrivalStep = 6;
}

void ModifierFadeCircle::onDone() { finish(); }
