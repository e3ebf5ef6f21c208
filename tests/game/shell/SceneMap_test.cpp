// The world map: where a first showing opens, what an arrival after a day shows
// and in which order, the globe's turn, day clicks, the replay of a lost day, the
// start of a day or its story, the seeded sparkles, a quit in the middle of an
// arrival, and the upgrades it brings back for a player chosen again in the list.
#include "game/shell/SceneMap.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "framework/files/PropertyStore.h"
#include "framework/resources/ResourceImage.h"
#include "framework/resources/ResourceSection.h"
#include "framework/scene/ModifierDelay.h"
#include "framework/scene/ModifierRotation.h"
#include "game/common/KavrinUpgrade.h"
#include "game/shell/DialogPlayerSelect.h"
#include "tests/framework/scenes/ScenesTestSupport.h"
#include "tests/game/shell/PlayerSelectBlueprint.h"
#include "tests/game/shell/ShellTestSupport.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using QZ2::SmartPtr;

// Milliseconds per globe frame. The globe test updates in steps of 5 ms, so four updates make one
// frame exactly.
constexpr int kSpinRate = 20;
// Milliseconds a lost day waits before it starts again by itself. The replay test turns this into
// frames of 10 ms.
constexpr int kReplayStage = 300;

class MapTest : public shelltest::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        previous = fs::current_path();
        fs::current_path(kv::test::makeTempDir("map"));
        // Four star frames make 3 the last index, which the star test takes as the sign that the
        // animation has played to its end.
        writeStrip("star.png", 4);
        writeStrip("circle.png", 3);
        auto* section = new QZ2::ResourceSection("scenemap", false);
        section->addResource("EXPERT_STAR",
                             new QZ2::ResourceImage(guitest::parseNode(R"(<Image file="star.png" columncount="4"/>)").get()));
        section->addResource("DAY_CIRCLE",
                             new QZ2::ResourceImage(guitest::parseNode(R"(<Image file="circle.png" columncount="3"/>)").get()));
        resources->registerSection(section);

        // These times are kept short so that a whole arrival fits into the 400 frames runArrival()
        // allows, 4000 ms at the default frame of 10 ms.
        setConstant("MAP_GLOBE_SPIN_FRAMERATE", kSpinRate);
        setConstant("TIME_MAP_EXPERT_STAR_FRAMERATE", 30);
        setConstant("TIME_MAP_NEWDAY_FADE", 100);
        setConstant("TIME_MAP_NEWDAY_CIRCLE", 30);
        setConstant("TIME_MAP_CIRCLE_FADE", 100);
        setConstant("TIME_MAP_CIRCLE_FADE_DELAY", 100);
        setConstant("TIME_MAP_SCENE_REPLAY_STAGE", kReplayStage);
        setConstant("MAP_CIRCLE_X", -3);
        setConstant("MAP_CIRCLE_Y", -4);

        player = addPlayer("Ann");
        // With every story marked as seen, starting a day leads straight to its level. The story
        // test clears the one entry it needs.
        player->vignetteSeen.fill(true);
        node = guitest::parseNode(shelltest::mapBlueprint());
        map = new SceneMap(node.get());
        manager->addScene("SCENE_MAP", map);
        mapScene = map.get();
        menuScene = new scenestest::LogScene("menu", &log);
        manager->addScene("SCENE_SELECTION", menuScene);
        // Only these days have a level to build. LEVEL1_4 is left out on purpose: the test of a
        // day without a level depends on its absence.
        for (const char* level : {"LEVEL1_1", "LEVEL1_2", "LEVEL1_3", "LEVEL2_1", "LEVEL5_1"})
            sceneBlueprint(std::string("<SceneKavrin id=\"") + level + "\"/>");
    }
    void TearDown() override
    {
        // Cleared before the map is let go, so that mapScene does not go on referring to this
        // test's map while the rest is taken down.
        mapScene = nullptr;
        map = nullptr;
        fs::current_path(previous);
        ShellFixture::TearDown();
    }

    // Writes a picture of square frames, 8 px a side, next to each other. Four frames give 32 x 8
    // px and, at three bytes a pixel, 768 bytes of one grey.
    static void writeStrip(const char* name, int frames)
    {
        kv::test::PngSpec spec;
        spec.width = 8 * frames;
        spec.height = 8;
        spec.pixels.assign(size_t(spec.width * spec.height * 3), 90);
        kv::test::writeFile(name, kv::test::encodePng(spec));
    }
public:
    // Opens days (total 0) or records results.
    void day(int world, int dayNumber, int total, int expert = KavrinPlayer::kExpertWhenUnlocked)
    {
        // Worlds and days count from 1 and the table from 0, so day(1, 2, 500) fills levels[0][1].
        // A total of 0 means open but not won; the default expert value records no beaten target.
        player->levels[size_t(world - 1)][size_t(dayNumber - 1)] = {total, expert, 0};
    }

protected:
    // The pending pair is the day the map last stood on, the current pair the one it should move
    // to. A -1 in the pending pair means there is nothing to come from, and the map opens without
    // an arrival.
    void globals(int pw, int pd, int cw, int cd)
    {
        pendingWorld = pw;
        pendingDay = pd;
        currentWorld = cw;
        currentDay = cd;
    }
    struct Played {
        int world;
        int dayNumber;
        int total;
    };
    // The days played with their totals, the globals (pending, then current world
    // and day), then the map shown.
    void showMapAfter(std::initializer_list<Played> played, int pw, int pd, int cw, int cd)
    {
        for (const Played& p : played)
            day(p.world, p.dayNumber, p.total);
        globals(pw, pd, cw, cd);
        showMap();
    }
    // The single frame both switches to the map and gives it a first tick, so the first 10 ms of
    // any arrival or sparkle delay have already passed on return.
    void showMap()
    {
        manager->activateScene("SCENE_MAP");
        frame();
    }
    // Frames until the map is no longer busy, logging each new arrival step.
    std::vector<int> runArrival(int limit = 400)
    {
        std::vector<int> steps{map->arrivalStep};
        // The limit keeps a stuck arrival from hanging the test. The map is then still busy on
        // return, so callers check busy as well as the steps.
        for (int i = 0; i < limit && map->busy; ++i) {
            frame();
            if (map->arrivalStep != steps.back())
                steps.push_back(map->arrivalStep);
        }
        return steps;
    }
    // The cast is unchecked, so the name must be that of a button in the map's blueprint.
    QZ2::Button* button(const std::string& name) { return static_cast<QZ2::Button*>(map->findComponent(name)); }
    // Takes the day as the player counts it: day 1 is dayButtons[0].
    QZ2::Button* dayButton(int i) { return static_cast<QZ2::Button*>(map->dayButtons[size_t(i - 1)].get()); }
    // Back and Play must both be on; the two arguments say which arrows are expected to be on, so
    // an arrow that is wrongly enabled fails too.
    bool fourButtonsEnabled(bool forward, bool back)
    {
        return button("BUTTON_BACK")->isEnabled() && button("BUTTON_PLAY")->isEnabled() &&
               button("GLOBE_ARROW_FWD")->isEnabled() == forward && button("GLOBE_ARROW_BACK")->isEnabled() == back;
    }
    // Stricter than the opposite of fourButtonsEnabled(): each of the four must be off, as during
    // an arrival.
    bool noneOfTheFourEnabled()
    {
        return !button("BUTTON_BACK")->isEnabled() && !button("BUTTON_PLAY")->isEnabled() &&
               !button("GLOBE_ARROW_FWD")->isEnabled() && !button("GLOBE_ARROW_BACK")->isEnabled();
    }

    fs::path previous;
    scenestest::Log log;
    KavrinPlayer* player = nullptr;
    SmartPtr<QZ2::PropertyNode> node;
    SmartPtr<SceneMap> map;
    SmartPtr<QZ2::Scene> menuScene;
};

TEST_F(MapTest, ANewProfileOpensAtTheLastUnlockedDayWithoutAnimation)
{
    // Days 1 to 3 of world 3 are won and day 4 is open with total 0, which makes 3/4 the furthest
    // open day.
    for (int d = 1; d <= 4; ++d)
        day(3, d, d < 4 ? 700 : 0);
    // The current day passed in is 1/1, so finding 3/4 afterwards shows that the map chose the day
    // itself. Both pending values at -1 mark this as a first showing.
    showMapAfter({{1, 1, 500}, {2, 1, 500}}, -1, -1, 1, 1);
    EXPECT_EQ(currentWorld, 3);
    EXPECT_EQ(currentDay, 4);
    EXPECT_EQ(pendingDay, 4);
    EXPECT_FALSE(map->busy);
    EXPECT_EQ(map->arrivalStep, 0);
    EXPECT_EQ(map->dayCircle->parent, dayButton(4));
    EXPECT_TRUE(map->dayCircle->visible);
    EXPECT_FLOAT_EQ(map->dayCircle->getX(), -3);
    EXPECT_TRUE(fourButtonsEnabled(false, true)) << "world 4 is locked, world 2 open";
    EXPECT_FALSE(button("GLOBE_ARROW_FWD")->visible) << "no arrow towards a locked country";
    EXPECT_TRUE(button("GLOBE_ARROW_BACK")->visible);
    EXPECT_TRUE(expertStarShown);
    EXPECT_EQ(levelSceneName, "LEVEL1_1");
}

TEST_F(MapTest, TheLastDayOfTheLastWorldWonOpensAtTheStart)
{
    // With the very last day won there is no open day left to stand on. No last played day is set
    // here either, so the map falls back to 1/1.
    showMapAfter({{1, 1, 500}, {7, 1, 500}, {7, 10, 900}}, -1, -1, 7, 10);
    EXPECT_EQ(currentWorld, 1);
    EXPECT_EQ(currentDay, 1);
}

// A player who has won every day comes back to the map where they last played,
// not to the very first day; a day no longer in the tables (or none recorded, as
// in an older save) opens at the start as before.
TEST_F(MapTest, AFinishedPlayerOpensAtTheDayLastPlayed)
{
    struct Case {
        int world, dayNumber;
        int expectedWorld, expectedDay;
    };
    // The first three are days that exist and are kept. 0/0 stands for nothing recorded, 8 lies
    // past the seven worlds and 11 past the ten days, so those three fall back to 1/1.
    for (const Case c : {Case{5, 7, 5, 7}, Case{7, 10, 7, 10}, Case{2, 1, 2, 1}, Case{0, 0, 1, 1}, Case{8, 3, 1, 1},
                         Case{3, 11, 1, 1}}) {
        SCOPED_TRACE(std::to_string(c.world) + "/" + std::to_string(c.dayNumber));
        player->lastPlayedWorld = c.world;
        player->lastPlayedDay = c.dayNumber;
        manager->activateScene("SCENE_SELECTION"); // each case comes to the map afresh
        frame();
        showMapAfter({{1, 1, 500}, {7, 1, 500}, {7, 10, 900}}, -1, -1, 1, 1);
        EXPECT_EQ(currentWorld, c.expectedWorld);
        EXPECT_EQ(currentDay, c.expectedDay);
        EXPECT_FALSE(map->busy);
        EXPECT_EQ(map->dayCircle->parent, dayButton(c.expectedDay));
    }
}

// Starting a day from the map is what the map remembers for next time.
TEST_F(MapTest, StartingADayRecordsItAsLastPlayed)
{
    showMapAfter({{1, 1, 500}, {1, 2, 500}, {1, 3, 0}}, -1, -1, 1, 1);
    // The map opens on day 3, so the first click only moves the circle to day 2. The 40 frames let
    // that move finish, and the second click, now on the circled day, starts it and records it.
    click(dayButton(2));
    frames(40);
    click(dayButton(2));
    EXPECT_EQ(player->lastPlayedWorld, 1);
    EXPECT_EQ(player->lastPlayedDay, 2);
}

TEST_F(MapTest, AWorldPastTheTablesMeansNoPendingDay)
{
    // After the last day of the last world.
    showMapAfter({{1, 1, 500}, {7, 1, 500}, {7, 10, 900}}, 7, 10, 8, 1);
    EXPECT_FALSE(map->busy);
    EXPECT_EQ(currentWorld, 1);
    EXPECT_EQ(currentDay, 1);
    EXPECT_EQ(pendingWorld, -1);
    // World numbers outside 1 to 7 are held to the nearest end, so a current world of 8 still
    // yields a valid globe frame. The plane's shift stops one world earlier, at 6.
    EXPECT_EQ(SceneMap::globeFrameOf(8), SceneMap::globeFrameOf(7));
    EXPECT_EQ(SceneMap::globeFrameOf(-3), SceneMap::globeFrameOf(1));
    EXPECT_FLOAT_EQ(SceneMap::planeShiftOf(7), SceneMap::planeShiftOf(6));
}

TEST_F(MapTest, EachWorldShowsItsDaysAndLocksTheClosedOnes)
{
    struct Case {
        int world, shown;
    };
    day(1, 1, 0);
    globals(-1, -1, 1, 1);
    showMap();
    for (const Case c : {Case{1, 4}, Case{2, 6}, Case{3, 10}}) {
        // Only the first day of each world is opened, so exactly one button may be enabled however
        // many are visible: 4, 6 or 10.
        day(c.world, 1, 0);
        globals(-1, -1, c.world, 1);
        // Redraws for the world just set in the globals without leaving the scene or running an
        // arrival.
        map->refreshMap();
        for (int i = 1; i <= 10; ++i) {
            EXPECT_EQ(dayButton(i)->visible, i <= c.shown) << c.world << "/" << i;
            EXPECT_EQ(dayButton(i)->isEnabled(), i == 1) << c.world << "/" << i;
        }
    }
}

// One way of coming back to the map: the state before it, what startArrival() should make of that,
// and how things stand when the arrival is over.
struct Arrival {
    const char* title;
    // Receives the fixture from outside its class, which is why day() is public there while the
    // other helpers are protected.
    std::function<void(MapTest&)> progress;
    int pw, pd, cw, cd;
    // Values given to replayDay and expertStarShown before the arrival starts.
    bool replay, starShown;
    // flags: day, world, star, new day
    std::array<bool, 4> flags;
    // The steps as runArrival() logs them, from the one set by startArrival() down to 0 for idle.
    // A lone 0 means nothing was animated.
    std::vector<int> steps;
    bool busy;
    // Whether replayDay is still set right after startArrival(); it survives only when the player
    // stays on the lost day.
    bool replayAfter;
    std::array<int, 4> after; // pw, pd, cw, cd once it is over
};

TEST_F(MapTest, ArrivalsShowWhatChangedInOrder)
{
    // Builds the progress most cases share: days 1 and 2 won with 500, day 3 open. The argument is
    // day 2's expert target, so 100 is beaten and earns a star while 10000 is not.
    auto won = [](int expert) {
        return [expert](MapTest& t) {
            t.day(1, 1, 500);
            t.day(1, 2, 500, expert);
            t.day(1, 3, 0);
        };
    };
    // Read across the cases, step 1 appears only with a new star, 2 and 3 with a change of world,
    // and 4 to 6 with a new day in the same world. When the world changes, 2 and 3 replace 4 to 6
    // although the day changed too.
    const Arrival cases[] = {
        {"next day unlocked", won(10000), 1, 2, 1, 3, false, false, {true, false, false, true}, {4, 5, 6, 0}, true, false,
         {1, 3, 1, 3}},
        {"and the expert target beaten", won(100), 1, 2, 1, 3, false, false, {true, false, true, true}, {1, 4, 5, 6, 0},
         true, false, {1, 3, 1, 3}},
        {"a star seen before", won(100), 1, 2, 1, 3, false, true, {true, false, false, true}, {4, 5, 6, 0}, true, false,
         {1, 3, 1, 3}},
        {"an old day replayed and won again", won(100), 1, 2, 1, 2, false, true, {false, false, false, false}, {0}, false,
         false, {1, 2, 1, 2}},
        {"a lost day", won(10000), 1, 2, 1, 2, true, true, {false, false, false, false}, {0}, true, true, {1, 2, 1, 2}},
        {"a lost day, then another day chosen", won(10000), 1, 2, 1, 3, true, true, {true, false, false, true},
         {4, 5, 6, 0}, true, false, {1, 3, 1, 3}},
        {"the last day of a world won",
         [](MapTest& t) {
             for (int d = 1; d <= 4; ++d)
                 t.day(1, d, 500);
             t.day(2, 1, 0);
         },
         1, 4, 2, 1, false, true, {true, true, false, true}, {2, 3, 0}, true, false, {2, 1, 2, 1}},
    };
    day(1, 1, 0);
    globals(-1, -1, 1, 1);
    showMap();
    for (const Arrival& c : cases) {
        SCOPED_TRACE(c.title);
        // All cases share one player and one map, so the days opened by the case before must go
        // first, or they would count as progress here.
        player->resetLevels();
        c.progress(*this);
        globals(c.pw, c.pd, c.cw, c.cd);
        replayDay = c.replay;
        expertStarShown = c.starShown;
        // Called directly and not through showMap(), so that the flags, the busy state and the
        // first step can be read before any tick has moved the arrival on.
        map->startArrival();
        // The extra parentheses keep the commas of the template arguments and the braces from
        // being taken as separators by the macro.
        EXPECT_EQ((std::array<bool, 4>{map->dayChanged, map->worldChanged, map->newExpertStar, map->newDayUnlocked}),
                  c.flags);
        EXPECT_EQ(map->busy, c.busy);
        EXPECT_EQ(replayDay, c.replayAfter);
        if (c.busy) {
            EXPECT_TRUE(noneOfTheFourEnabled());
        }
        if (c.replayAfter) {
            // Taken apart by hand, since running it on would start the level and leave the map.
            // Clearing busy and replayDay lets the next case begin from an idle map.
            map->stopArrivalContainer(); // the replay is a test of its own
            map->busy = false;
            replayDay = false;
            continue;
        }
        EXPECT_EQ(runArrival(), c.steps);
        EXPECT_FALSE(map->busy);
        EXPECT_TRUE(expertStarShown);
        // Once an arrival is over, pending equals current, so showing the map again finds nothing
        // new to animate.
        EXPECT_EQ((std::array<int, 4>{pendingWorld, pendingDay, currentWorld, currentDay}), c.after);
        EXPECT_TRUE(button("BUTTON_PLAY")->isEnabled());
        EXPECT_EQ(map->dayCircle->parent, dayButton(currentDay));
        EXPECT_TRUE(map->dayCircle->visible);
    }
}

TEST_F(MapTest, ANewStarStaysHiddenUntilItsRevealThenPlays)
{
    day(1, 1, 500);
    // 500 points against a target of 100 earn day 2 its star, and with expertStarShown still false
    // the star counts as new.
    day(1, 2, 500, 100);
    day(1, 3, 0);
    globals(1, 2, 1, 3);
    expertStarShown = false;
    showMap();
    // Index 1 is day 2.
    QZ2::Sprite* star = map->expertStars[1];
    EXPECT_FALSE(map->expertStars[0]->visible) << "day 1 has no star";
    // The reveal step runs in the first tick of the arrival.
    EXPECT_TRUE(star->visible);
    EXPECT_LT(star->getFrameIndex(), 3) << "its frames play from the start";
    runArrival();
    EXPECT_TRUE(star->visible);
    EXPECT_EQ(star->getFrameIndex(), 3) << "at its last frame";

    // Shown again with the star known: it is there at once, at its last frame.
    globals(1, 3, 1, 3);
    // Pending and current are equal this time and the arrival above left expertStarShown set, so
    // no reveal is due.
    map->startArrival();
    EXPECT_TRUE(star->visible);
    EXPECT_EQ(star->getFrameIndex(), 3);
}

TEST_F(MapTest, ALostDayStartsAgainByItself)
{
    day(1, 1, 500);
    // Day 2 is open with total 0, and pending and current are both 1/2: the player returns to the
    // day just lost.
    day(1, 2, 0);
    globals(1, 2, 1, 2);
    replayDay = true;
    showMap();
    EXPECT_TRUE(map->busy);
    EXPECT_TRUE(noneOfTheFourEnabled());
    EXPECT_FALSE(map->sparkleContainer) << "no sparkles before a replay";
    // 300 / 10 - 3 = 27 frames, and showMap() ran one already, so 280 of the 300 ms have passed.
    // The five frames below take it to 330 ms.
    frames(kReplayStage / 10 - 3);
    EXPECT_EQ(manager->getScene("LEVEL1_2"), nullptr) << "not yet";
    frames(5);
    ASSERT_NE(manager->getScene("LEVEL1_2"), nullptr);
    EXPECT_EQ(levelSceneName, "LEVEL1_2");
    // Starting a day clears the pending pair, whether the player or the replay started it.
    EXPECT_EQ(pendingWorld, -1);
    EXPECT_EQ(pendingDay, -1);
}

TEST_F(MapTest, TheGlobeStepsOneFramePerFrameTime)
{
    day(4, 1, 0);
    day(5, 1, 0);
    // The modifier takes its route from the globals, from the pending world 4 to the current world
    // 5, so they must be set before it is built. The days do not matter here and stay -1.
    globals(4, -1, 5, -1);
    SmartPtr<ModifierGlobeRotate> rotate(new ModifierGlobeRotate(true, -1, -1));
    EXPECT_EQ(rotate->fromFrame, 23);
    EXPECT_EQ(rotate->toFrame, 27);
    EXPECT_EQ(map->globeFrameDelta, 4);
    std::vector<int> shown;
    int updates = 0;
    // Bounded, so a turn that never finishes fails the checks below instead of looping for ever.
    while (!rotate->finishedBit() && updates < 1000) {
        rotate->update(5);
        ++updates;
        if (shown.empty() || shown.back() != rotate->frame)
            shown.push_back(rotate->frame);
    }
    // The turn ends only once the frame has gone past its target of 27, hence the 28. From 23 to
    // 28 are five steps of 20 ms, or 20 updates of 5 ms.
    EXPECT_EQ(shown, (std::vector<int>{23, 24, 25, 26, 27, 28}));
    EXPECT_EQ(updates * 5, 5 * kSpinRate) << "a frame per frame time, and one more to pass the target";
    // Finishing the turn copies the world reached into the pending one, which was 4 before.
    EXPECT_EQ((std::array<int, 4>{pendingWorld, pendingDay, currentWorld, currentDay}), (std::array<int, 4>{5, -1, 5, -1}));

    globals(4, -1, 5, -1);
    SmartPtr<ModifierGlobeRotate> big(new ModifierGlobeRotate(true, -1, -1));
    // 200 ms would be enough for ten frames, yet the globe moves from 23 to 24 only: a long frame
    // slows the turn and does not make it jump.
    big->update(10 * kSpinRate);
    EXPECT_EQ(big->frame, 24) << "at most one step per update";
}

TEST_F(MapTest, AnArrowTurnsTheGlobeAndMovesTheCircle)
{
    // Worlds 4 and 5 are open, 2 and 3 are not. That gives world 4 a neighbour on one side only,
    // and the map opens in world 5 as the furthest.
    showMapAfter({{1, 1, 500}, {4, 1, 500}, {4, 2, 0}, {5, 1, 0}}, -1, -1, 4, 1);
    ASSERT_EQ(currentWorld, 5);
    click(button("GLOBE_ARROW_BACK"));
    EXPECT_TRUE(map->busy);
    EXPECT_TRUE(noneOfTheFourEnabled());
    // The target becomes current as soon as the arrow is clicked; pending keeps the world being
    // left until the turn is over.
    EXPECT_EQ(currentWorld, 4);
    EXPECT_EQ(pendingWorld, 5);
    // While the map is busy neither a day nor Play may ask for another scene, or the turn would be
    // cut off half way.
    click(dayButton(1));
    click(button("BUTTON_PLAY"));
    EXPECT_EQ(manager->nextScene.get(), nullptr) << "clicks while busy are ignored";
    runArrival();
    EXPECT_FALSE(map->busy);
    EXPECT_EQ((std::array<int, 4>{pendingWorld, pendingDay, currentWorld, currentDay}), (std::array<int, 4>{4, 2, 4, 2}))
        << "the circle on the last unlocked day";
    EXPECT_TRUE(fourButtonsEnabled(true, false)) << "world 3 is locked";
    EXPECT_TRUE(button("GLOBE_ARROW_FWD")->visible);
    EXPECT_FALSE(button("GLOBE_ARROW_BACK")->visible) << "no arrow towards a locked country";

    // Forward from 4 to 5: the heading points at USA's spot moved by 22 x (27 - 23) = 88 px.
    click(button("GLOBE_ARROW_FWD"));
    QZ2::Modifier* rotation = nullptr;
    // Goes down the tree of modifiers by first children and looks through the siblings on each
    // level, as the rotation is nested inside the arrival's container. The search ends at the
    // first level that holds one.
    for (QZ2::Modifier* m = map->arrivalContainer->firstChild; m && !rotation; m = m->firstChild) {
        for (QZ2::Modifier* s = m; s; s = s->nextSibling) {
            if (s->isKindOf(QZ2::types::ModifierRotation))
                rotation = s;
        }
    }
    ASSERT_NE(rotation, nullptr);
    // The difference is 92 px across and -64 px down, an angle of about -0.61. Adding 6.2825,
    // close to a full turn, makes it positive, about 5.67.
    float heading = std::atan2(77.0f - 141.0f, 123.0f + 88.0f - 119.0f);
    heading += 6.2825f;
    EXPECT_FLOAT_EQ(static_cast<QZ2::ModifierRotation*>(rotation)->endAngle, heading);
    runArrival();
    EXPECT_EQ((std::array<int, 4>{pendingWorld, pendingDay, currentWorld, currentDay}), (std::array<int, 4>{5, 1, 5, 1}));
}

TEST_F(MapTest, ClickingADayMovesTheCircleAndClickingItAgainStartsIt)
{
    showMapAfter({{1, 1, 500}, {1, 2, 500}, {1, 3, 0}}, -1, -1, 1, 1);
    ASSERT_EQ(currentDay, 3);
    // Day 3 has the circle, so this click selects day 2 without starting it. The current day
    // changes at once, and the arrival goes directly to step 6.
    click(dayButton(2));
    EXPECT_FALSE(map->busy) << "a day click never makes the map busy";
    EXPECT_EQ(currentDay, 2);
    EXPECT_EQ(map->arrivalStep, 6);
    frames(40);
    // Pending follows only when the circle has finished moving.
    EXPECT_EQ(pendingDay, 2);
    EXPECT_EQ(map->dayCircle->parent, dayButton(2));
    EXPECT_EQ(manager->getScene("LEVEL1_2"), nullptr);
    click(dayButton(2));
    ASSERT_NE(manager->getScene("LEVEL1_2"), nullptr);
    EXPECT_EQ(currentSceneName, "LEVEL1_2");
    // The click built the level and asked for it; the switch itself happens in the next frame.
    frame();
    EXPECT_EQ(manager->currentScene.get(), manager->getScene("LEVEL1_2"));
}

// Two releases can reach the map in one frame (a double click): the day starts
// once, and the back button cannot override the start either.
TEST_F(MapTest, ASecondClickBeforeTheSwitchStartsNothingMore)
{
    showMapAfter({{1, 1, 500}, {1, 2, 0}}, -1, -1, 1, 1);
    ASSERT_EQ(currentDay, 2);
    click(dayButton(2));
    // Held by a smart pointer so that this scene stays alive. Otherwise a second level scene could
    // be built at the same address and pass the comparison below.
    const SmartPtr<QZ2::Scene> first(manager->getScene("LEVEL1_2"));
    ASSERT_NE(first, nullptr);
    click(dayButton(2));
    // Called directly, to reach the handlers in the same frame, before the switch to the level has
    // happened.
    map->onPlay();
    map->onBack();
    EXPECT_EQ(manager->getScene("LEVEL1_2"), first.get()) << "no second level scene";
    EXPECT_EQ(manager->nextScene.get(), first.get());
    frame();
    EXPECT_EQ(manager->currentScene.get(), first.get());
}

// The other order in one frame: Back first, then a day, Play or an arrow. The
// map is leaving for the main menu, and that is where the player goes.
TEST_F(MapTest, AClickAfterBackInTheSameFrameChangesNothing)
{
    showMapAfter({{1, 1, 500}, {1, 2, 0}}, -1, -1, 1, 1);
    ASSERT_EQ(currentDay, 2);
    map->onBack();
    // One try for each way on: the circled day would start, the other day would take the circle,
    // and Play and the arrow have handlers of their own. LEVEL1_1 and LEVEL1_2 both have
    // blueprints, so their absence below shows that nothing was started.
    click(dayButton(2));
    click(dayButton(1));
    map->onPlay();
    map->onGlobeForward();
    EXPECT_EQ(manager->getScene("LEVEL1_2"), nullptr) << "no day built";
    EXPECT_EQ(manager->getScene("LEVEL1_1"), nullptr);
    EXPECT_EQ(currentDay, 2) << "the circle stays";
    EXPECT_EQ(manager->nextScene.get(), menuScene.get());
    frame();
    EXPECT_EQ(manager->currentScene.get(), menuScene.get());

    showMap(); // back from the menu, the map answers again
    click(dayButton(1));
    EXPECT_EQ(currentDay, 1);
}

// A day the data has no level for starts nothing, and the map still answers.
TEST_F(MapTest, ADayWithoutALevelLeavesTheMapUsable)
{
    for (int d = 1; d <= 3; ++d)
        day(1, d, 500);
    // Day 4 is open and the days before it are won, so the map opens on it and a single click
    // tries to start it.
    day(1, 4, 0);
    globals(-1, -1, 1, 1);
    showMap();
    ASSERT_EQ(currentDay, 4);
    click(dayButton(4));
    EXPECT_EQ(manager->getScene("LEVEL1_4"), nullptr);
    EXPECT_FALSE(map->busy);
    // Shows that the failed start has not left the map in its leaving state, in which clicks are
    // ignored.
    click(dayButton(3));
    EXPECT_EQ(currentDay, 3) << "a later click is taken";
}

TEST_F(MapTest, StartingDayOnePlaysTheWorldsStoryFirst)
{
    day(1, 1, 500);
    day(2, 1, 0);
    // Entry 3 is the story that comes before day 1 of world 2; unseen, it takes the place of the
    // level when that day starts.
    player->vignetteSeen[3] = false;
    std::string story;
    nameOfStory(3, story);
    // The story's scene is built from a blueprint like a level, so one has to exist under the name
    // just fetched.
    sceneBlueprint("<SceneKavrin id=\"" + story + "\"/>");
    SmartPtr<QZ2::Scene> oldLevel(new scenestest::LogScene("old", &log));
    manager->addScene("LEVEL1_4", oldLevel);
    // Pending 1/4 names the day played before, LEVEL1_4, which startDay() has to remove; current
    // 2/1 is the day to start.
    globals(1, 4, 2, 1);
    expertStarShown = false;
    map->startDay();
    EXPECT_EQ(manager->getScene("LEVEL1_4"), nullptr) << "the day played before is discarded";
    EXPECT_EQ(pendingWorld, -1);
    EXPECT_EQ(pendingDay, -1);
    ASSERT_NE(manager->getScene(story), nullptr);
    EXPECT_EQ(manager->nextScene.get(), manager->getScene(story));
    EXPECT_EQ(manager->getScene("LEVEL2_1"), nullptr) << "the story leads on to the day";

    // The same day again with its story seen, so the level is built directly. The total of 900 is
    // above the target of 100, and startDay() marks the star as shown so that it is not revealed
    // as new on return.
    player->vignetteSeen[3] = true;
    day(2, 1, 900, 100);
    map->startDay();
    EXPECT_TRUE(expertStarShown) << "the day's star was earned before";
    EXPECT_NE(manager->getScene("LEVEL2_1"), nullptr);
    EXPECT_EQ(levelSceneName, "LEVEL2_1");
}

TEST_F(MapTest, SparklesDrawFromTheSharedGeneratorInOrder)
{
    day(1, 1, 0);
    globals(-1, -1, 1, 1);
    showMap();
    // A second generator with the same seed repeats the draws. They must be made in the map's own
    // order, delay, sparkle, point: any draw added or moved before them shifts all that follow.
    QZ2::Random expected(kSeed);
    const int delay = expected.nextInt(700, 2800);
    const int which = expected.nextInt(0, 2);
    const int point = expected.nextInt(0, 14);
    ASSERT_TRUE(map->sparkleContainer);
    auto* wait = static_cast<QZ2::ModifierDelay*>(map->sparkleContainer->firstChild);
    ASSERT_TRUE(wait && wait->isKindOf(QZ2::types::ModifierDelay));
    // The frame run by showMap() has already taken its 10 ms from the delay.
    EXPECT_EQ(wait->remaining, delay - 10);
    EXPECT_FLOAT_EQ(map->sparkles[size_t(which)]->getX(), SceneMap::kSparklePoints[size_t(point)][0]);
    EXPECT_FLOAT_EQ(map->sparkles[size_t(which)]->getY(), SceneMap::kSparklePoints[size_t(point)][1]);
    map->hide();
    EXPECT_FALSE(map->sparkleContainer);
}

TEST_F(MapTest, QuittingInTheMiddleOfAnArrivalLeavesNothingBehind)
{
    for (int d = 1; d <= 4; ++d)
        day(1, d, 500);
    day(2, 1, 0);
    globals(1, 4, 2, 1);
    showMap();
    // 21 frames in all, so the arrival in the new world is still under way when the scene is taken
    // away.
    frames(20);
    ASSERT_TRUE(map->busy);
    // The application's shutdown: the scenes go with the scene manager.
    mapScene = nullptr;
    // The fixture's references go before the manager's, so that nothing in the test keeps the map
    // alive beyond the erase.
    map = nullptr;
    manager->eraseScene("SCENE_MAP");
    manager->activateScene("SCENE_SELECTION");
    // Long enough for anything the arrival left running to be updated after the map has gone.
    frames(100);
    EXPECT_EQ(manager->getScene("SCENE_MAP"), nullptr);
}

// --- a player chosen again in the list ---------------------------------------------

struct RowsClicked {
    // Also the source of the test's name, so titles must stay different after all but letters and
    // digits have become underscores.
    const char* title;
    std::vector<int> rows; // the player list's rows clicked, in order, between two showings of the map
};

// GoogleTest finds this through the parameter's namespace and prints the title; without it a
// failure would show the struct as raw bytes.
void PrintTo(const RowsClicked& c, std::ostream* out) { *out << c.title; }

// Ann (row 0, current) has taken two upgrades of the first world and saved them;
// Bob (row 1) has one of his own on disk. The menu's player list, then the map again.
class MapPlayerChosenAgain : public MapTest, public ::testing::WithParamInterface<RowsClicked> {
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        // A fatal failure in the base SetUp() only leaves that function, so without this check the
        // code below would go on with a fixture half built.
        if (HasFatalFailure())
            return;
        dialogBlueprint(shelltest::kPlayerSelectBlueprint);
        // The order matters: the offer is expected in the order of registration, so with sift1 and
        // hourglass taken it reads guide, cookie, brush1.
        for (const char* xml : {R"(<KavrinUpgrade id="sift1" type="sift" country="greece" effect="1"/>)",
                                R"(<KavrinUpgrade id="hourglass" type="hourglass" country="greece" effect="20000"/>)",
                                R"(<KavrinUpgrade id="guide" type="guide" country="greece" effect="50"/>)",
                                R"(<KavrinUpgrade id="cookie" type="cookie" country="greece" effect="2"/>)",
                                R"(<KavrinUpgrade id="brush1" type="brush" country="greece" effect="1"/>)"})
            upgrades().addUpgrade(new KavrinUpgrade(guitest::parseNode(xml).get()));
        bob = addPlayer("Bob");
        // Gives the other player an upgrade that the current one never takes, so records mixed up
        // between the two would show in the lists compared later.
        bob->upgradeRecords[0] = {"cookie", 1, 2, false, false};
        QZ2::PlayerManager::instance->selectPlayer("Bob");
        QZ2::PlayerManager::instance->selectPlayer("Ann"); // Bob's file written as he leaves

        for (int d = 1; d <= 3; ++d)
            day(1, d, 500);
        day(1, 4, 0);
        globals(-1, -1, 1, 1);
        showMap();
        upgrades().achieveById("sift1", 1, 2);
        upgrades().achieveById("hourglass", 1, 3);
        QZ2::PlayerManager::instance->savePlayers(); // as a won day's end does
    }

    static KVUpgradeHandler& upgrades() { return KVUpgradeHandler::get(); }
    static std::vector<std::string> idsOf(const UpgradeList& list)
    {
        std::vector<std::string> ids;
        for (const auto& upgrade : list)
            ids.push_back(upgrade->id);
        return ids;
    }
    // The upgrade ids in the player's progress file on disk, "Upgrade1" on.
    static std::vector<std::string> idsOnDisk(const std::string& name)
    {
        SmartPtr<QZ2::PropertyStore> progress(new QZ2::PropertyStore());
        std::vector<std::string> ids;
        // A missing file gives a marker and not an empty list, so that it cannot be mistaken for a
        // player without upgrades.
        if (!QZ2::PlayerManager::instance->loadSaveGame(*progress, "kavrin", name))
            return {"(no file)"};
        // Stops at the first number missing: entries are expected to run on from 1 without gaps.
        for (int n = 1; progress->getProperty("Upgrade" + std::to_string(n)); ++n)
            ids.push_back(progress->getNode("Upgrade" + std::to_string(n))->getString("upgrade_id"));
        return ids;
    }
    static std::vector<std::string> recordIds(const KavrinPlayer& someone)
    {
        std::vector<std::string> ids;
        for (const auto& record : someone.upgradeRecords) {
            // Records without an id are unused places and are skipped.
            if (!record.upgradeId.empty())
                ids.push_back(record.upgradeId);
        }
        return ids;
    }
    // The menu's player list, its rows clicked as the mouse would, closed; then the map.
    void chooseInTheList(const std::vector<int>& rows)
    {
        manager->activateScene("SCENE_SELECTION");
        frame();
        QZ2::Dialog* dialog = menuScene->getDialog("DIALOG_PLAYERSELECT");
        // The kind is checked before the cast below. A failure here leaves only this helper, and
        // the test itself goes on to its own checks.
        ASSERT_TRUE(dialog && dialog->isKindOf(kv::types::DialogPlayerSelect));
        auto* list = static_cast<DialogPlayerSelect*>(dialog);
        menuScene->showDialog(list);
        for (int row : rows)
            click(list->nameButtons[size_t(row)]);
        menuScene->closeDialog("DIALOG_PLAYERSELECT");
        showMap();
    }

    KavrinPlayer* bob = nullptr;
};

TEST_P(MapPlayerChosenAgain, KeepsTheUpgradesTakenAndAddsTheNextChoiceToThem)
{
    // Makes sure the two upgrades were on disk before the list is opened; otherwise the checks
    // after it would prove nothing about keeping them.
    ASSERT_EQ(idsOnDisk("Ann"), (std::vector<std::string>{"sift1", "hourglass"}));
    chooseInTheList(GetParam().rows);
    ASSERT_EQ(KavrinPlayer::current(), player);

    // Choosing a row may neither lose the upgrades nor bring them back twice: a doubled hourglass
    // would show as a repeated id here and as 40000 in the sum below.
    EXPECT_EQ(idsOf(upgrades().achievedUpgrades), (std::vector<std::string>{"sift1", "hourglass"}));
    EXPECT_EQ(upgrades().totalEffect(KavrinUpgrade::TYPE_HOURGLASS), 20000) << "the hourglass is there";
    EXPECT_EQ(upgrades().upgradeLevel(KavrinUpgrade::TYPE_SIFT), 1);
    EXPECT_TRUE(upgrades().hasUpgradeForDay(1, 3)) << "day 3's choice is not asked again";
    // Five upgrades are registered and two are taken, so three remain.
    UpgradeList offer;
    upgrades().collectOffer(offer);
    EXPECT_EQ(idsOf(offer), (std::vector<std::string>{"guide", "cookie", "brush1"})) << "nothing taken is offered";

    // Day 4's choice, as the upgrade dialog takes it, and the won day's save.
    upgrades().achieve(offer[0].get(), 4, 1);
    QZ2::PlayerManager::instance->savePlayers();
    EXPECT_EQ(idsOnDisk("Ann"), (std::vector<std::string>{"sift1", "hourglass", "guide"}));
    EXPECT_EQ(idsOnDisk("Bob"), (std::vector<std::string>{"cookie"})) << "Bob's own file as it was";

    // A restart: the list and Ann's progress read back from disk.
    upgrades().clearAchieved();
    QZ2::releaseInstance<QZ2::PlayerManager>();
    QZ2::PlayerManager::createInstance("1.0")->loadPlayers();
    // Fetched anew, since the player and bob pointers came from the manager just released and are
    // not used again.
    KavrinPlayer* again = KavrinPlayer::current();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->name, "Ann");
    EXPECT_EQ(recordIds(*again), (std::vector<std::string>{"sift1", "hourglass", "guide"}));
    EXPECT_EQ(again->level(1, 3).total, 500) << "the days won stay won";
    // Loading fills only the player's records; this call turns them into the achieved upgrades the
    // handler works with.
    upgrades().restoreFromPlayer();
    EXPECT_EQ(idsOf(upgrades().achievedUpgrades), (std::vector<std::string>{"sift1", "hourglass", "guide"}));
}

// Choosing the current player again, going to the other one and back, and choosing the same row
// twice each reach the map by a different path, and all must end with the same upgrades.
INSTANTIATE_TEST_SUITE_P(Rows, MapPlayerChosenAgain,
                         ::testing::Values(RowsClicked{"her own row", {0}},
                                           RowsClicked{"another player's row and back", {1, 0}},
                                           RowsClicked{"her own row twice", {0, 0}}),
                         [](const ::testing::TestParamInfo<RowsClicked>& info) {
                             std::string name;
                             // GoogleTest accepts only letters, digits and underscores in a name,
                             // so "her own row" becomes her_own_row. The cast is needed because
                             // isalnum is undefined for negative char values.
                             for (char c : std::string(info.param.title))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

} // namespace
