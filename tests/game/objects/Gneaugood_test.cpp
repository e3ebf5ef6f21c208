// The thief: his deed chosen by the draw, his waits at the tent and between deeds, the
// limits of his trips and days, the poof in and out, stuns and the day's end, on a
// level that records the thief services he asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "framework/core/Rand.h"
#include "framework/scene/ModifierFrame.h"
#include "framework/sound/SoundManager.h"
#include "game/objects/Gneaugood.h"
#include "game/objects/SiteAssets.h"
#include "host/audio/AudioSystem.h"
#include "host/audio/Mixer.h"
#include "tests/game/objects/SiteTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace {

using QZ2::SmartPtr;

// A level whose thief services answer what the test sets and log what he asks.
class ThiefLevel : public sitetest::TestLevel {
public:
    using TestLevel::TestLevel;

    // The spot and the kind are filled in even when the answer is no, so a test switches the deed
    // on or off with `itemPossible` alone. Each question goes into `asked`, whose order shows
    // which deed was tried first.
    bool pickItemToSteal(int& x, int& y, int& kind) override
    {
        asked.emplace_back("item");
        x = 120;
        y = 300;
        kind = itemKind;
        return itemPossible;
    }
    void takeItemsOfKind(int kind) override { taken.push_back(kind); }
    // Refuses every time, so an artifact theft that is drawn has to give way to another deed. The
    // outputs are zeroed so that nothing uninitialised is read.
    bool pickArtifactToSteal(int& x, int& y, int& holeNumber) override
    {
        asked.emplace_back("artifact");
        x = y = holeNumber = 0;
        return false;
    }
    // `workersWorking` decides whether there is someone to hypnotize. The hole is null in either
    // case, so no test here can rely on one.
    bool pickWorkerToHypnotize(int& x, int& y, KavrinHole*& hole) override
    {
        asked.emplace_back("worker");
        x = 200;
        y = 320;
        hole = nullptr;
        return workersWorking;
    }
    void hypnotizeAllWorkers() override { ++massSpells; }
    void hideHypnoSpirals() override { ++spiralsHidden; }
    // He asks for effects by index; only 2 has a sprite here, and the other indices get null.
    QZ2::Sprite* effectSprite(int index) override { return index == 2 ? poof.get() : nullptr; }

    // Reduces the recorded scores to their kinds, in order, so a test can compare them without the
    // amounts.
    std::vector<int> scoreKinds() const
    {
        std::vector<int> kinds;
        for (const Score& score : scores)
            kinds.push_back(score.kind);
        return kinds;
    }

    // As these stand, an item can be stolen and nobody can be hypnotized; a test that wants a
    // spell has to set `workersWorking` itself.
    bool itemPossible = true;
    int itemKind = 3;
    bool workersWorking = false;
    SmartPtr<QZ2::Sprite> poof;
    std::vector<std::string> asked;
    std::vector<int> taken;
    int massSpells = 0;
    int spiralsHidden = 0;
};

class Thief : public sitetest::SiteTest {
public:
    // Being virtual, this override is reached only once the fixture object is fully built, not
    // from a base constructor. `site()` depends on it: its cast is valid just because the level
    // made here is a ThiefLevel.
    sitetest::TestLevel* createLevel(const QZ2::PropertyNode* node) override { return new ThiefLevel(node); }

    void SetUp() override
    {
        SiteTest::SetUp();
        resources = std::make_unique<sitetest::SiteResources>();
        for (const char* name : {"GNEAUGOOD_DEFAULT", "GNEAUGOOD_HYPNO", "GNEAUGOOD_STUNNED", "GNEAUGOOD_STEAL_ARTIFACT",
                                 "GNEAUGOOD_HYPNO_HEAD_STATIC", "GNEAUGOOD_HYPNO_HEAD_SNICKER"})
            framedPicture(name, 3);
        framedPicture("GNEAUGOOD_STEAL_ITEM", 4);
        framedPicture("GNEAUGOOD_POOF", 11);
        constants->setInt("GNEAUGOOD_TENT_X", -100);
        constants->setInt("GNEAUGOOD_TENT_Y", 40);
        constants->setInt("GNEAUGOOD_POOF_FRAMESPEED", 10);
        constants->setInt("GNEAUGOOD_HYPNO_FRAMESPEED", 10);
        constants->setInt("GNEAUGOOD_SNICKER_FRAMESPEED", 10);
        constants->setInt("GNEAUGOOD_MASS_HYPNOSIS_X", 400);
        constants->setInt("GNEAUGOOD_MASS_HYPNOSIS_Y", 350);
        // Built after the pictures are registered, since it looks its own one up by name.
        site().poof = new QZ2::Sprite(0.0f, 0.0f, siteImage("GNEAUGOOD_POOF"));

        GneaugoodSettings& tuning = level->gneaugoodSettings;
        // Starts from the settings' own defaults, so what the tests see differs from them only in
        // the fields set below.
        tuning = GneaugoodSettings{};
        // The waits are drawn from a half-open range. A range of 1 leaves one possible value, so a
        // first wait of [500, 501) is exactly 500 ms and the tests can tick right up to it.
        tuning.idleWaitRange = 1;
        tuning.initialWaitMin = 500;
        tuning.idleWaitMin = 200;
        tuning.percentChanceMove = 100;
        tuning.timeBetweenDeedsMin = 100;
        tuning.timeBetweenDeedsMax = 101;
        tuning.preDeedDelay = 50;
        tuning.preMassHypnoDelay = 60;
        tuning.stealItemFrameSpeed = 20;
        tuning.massHypnoSpeed = 300;
        tuning.bonkDelay = 80;
        tuning.numClicksToBonk = 2;
        // The only deed given a chance here, so an ordinary trip is made of item thefts; tests of
        // other deeds set their own chances.
        tuning.chanceStealItem = 1;

        // He comes last, when the constants, pictures and settings that his reset may need are in
        // place.
        thief = add<Gneaugood>();
        level->gneaugood = thief;
        thief->resetToDefault();
    }

    void TearDown() override
    {
        // His running actions are stopped while the level and the pictures still exist. The
        // level's pointer to him and the poof sprite go next, and the base comes last because
        // `site()` still needs the level.
        thief->stopActions();
        level->gneaugood = nullptr;
        thief = nullptr;
        site().poof = nullptr;
        resources.reset();
        SiteTest::TearDown();
    }

    ThiefLevel& site() { return static_cast<ThiefLevel&>(*level); }

    // A "kavrin" picture of `frames` frames side by side.
    void framedPicture(const std::string& id, int frames)
    {
        kv::test::PngSpec spec;
        // Each frame is 10 wide, so the 11 frames of the poof make a picture of 110 x 20. As many
        // columns as frames puts them in a single row.
        spec.width = 10 * frames;
        spec.height = 20;
        spec.colorType = PNG_COLOR_TYPE_RGBA;
        spec.pixels.assign(size_t(spec.width * spec.height * 4), 255);
        const std::string file = sitetest::SiteResources::lower(id) + ".png";
        kv::test::writeFile(file, kv::test::encodePng(spec));
        const std::string count = std::to_string(frames);
        resources->section->addResource(
            id, new QZ2::ResourceImage(sitetest::SiteResources::node("<Image file=\"" + file + "\" framecount=\"" +
                                                                     count + "\" columncount=\"" + count + "\"/>")
                                           .get()));
    }

    // Ticks in 5 ms steps until `done` holds; the milliseconds it took, or -1.
    int runUntil(const std::function<bool()>& done, int limitMs = 5000)
    {
        // The condition is tested before the first tick, so 0 means that it held already. Time
        // moves in steps of 5 ms, so a result is the first multiple of 5 at which the condition
        // was seen, and -1 means it did not come true within the limit.
        for (int elapsed = 0; elapsed <= limitMs; elapsed += 5) {
            if (done())
                return elapsed;
            tick(5);
            // Noted once per tick: a behaviour entered and left within the same 5 ms leaves no
            // entry.
            noteBehaviour();
        }
        return -1;
    }

    void noteBehaviour()
    {
        // Only a change is noted, so a long wait is one entry, and entering the same behaviour
        // again straight away cannot be seen in the list.
        if (behaviours.empty() || behaviours.back() != thief->behaviour)
            behaviours.push_back(thief->behaviour);
    }

    // A generator seed whose first draw in [0, total) is `value`.
    static uint32_t seedDrawing(int value, int total)
    {
        // Tries seeds 1, 2, 3 and so on. `value` must lie in the range, at least 0 and below
        // `total`: for one outside it no seed fits and the loop does not end.
        for (uint32_t seed = 1;; ++seed) {
            QZ2::Rand probe(seed, 0);
            if (probe.nextInt(0, total) == value)
                return seed;
        }
    }
    void reseed(uint32_t seed)
    {
        // Replaces the fixture's generator and points the global at the new one, so draws start
        // from the seed's beginning. The tests count on it drawing the same numbers as a `Rand`
        // built from the same seed.
        random = new QZ2::Random(seed);
        QZ2::Random::instance = random.get();
    }

    kv::test::RenderServices render{true};
    std::unique_ptr<sitetest::SiteResources> resources;
    Gneaugood* thief = nullptr;
    std::vector<int> behaviours;
};

TEST_F(Thief, TheDrawPicksTheDeedByTheChancesAndAnImpossibleDeedGivesWay)
{
    // Chances 5, 0, 5, 0: draws 5 to 9 fall on the artifact theft despite its chance of
    // 0; no artifact can be stolen, so the next draw picks among the rest.
    level->gneaugoodSettings.chanceStealItem = 5;
    level->gneaugoodSettings.chanceStealArtifact = 0;
    level->gneaugoodSettings.chanceHypnotize = 5;
    level->gneaugoodSettings.chanceMassHypnotize = 0;
    struct Case {
        int draw;
        const char* firstAsked;
    };
    const Case cases[] = {{0, "item"}, {4, "item"}, {5, "artifact"}, {9, "artifact"}};
    for (const Case& c : cases) {
        reseed(seedDrawing(c.draw, 10));
        site().asked.clear();
        site().itemPossible = true;
        site().workersWorking = true;
        // Set by hand before each case, since the deed chosen in the case before leaves him in a
        // state of its own.
        thief->behaviour = Gneaugood::Appearing;
        ASSERT_TRUE(thief->chooseDeed()) << c.draw;
        ASSERT_FALSE(site().asked.empty());
        EXPECT_EQ(site().asked.front(), c.firstAsked) << c.draw;
        // After the artifact, the redraw chose a possible deed.
        EXPECT_NE(thief->deedIndex, Gneaugood::DeedStealArtifact) << c.draw;
        // A draw of 0 or 4 asks for the item and gets it, one question. A draw of 5 or 9 asks for
        // the artifact, is refused and asks once more; both deeds left are possible, so the second
        // question settles it.
        EXPECT_EQ(site().asked.size(), c.firstAsked == std::string("item") ? 1u : 2u) << c.draw;
        EXPECT_FALSE(thief->visible) << "he appears in a puff";
        EXPECT_EQ(thief->poofStep, 2);
    }

    // Nothing possible: every deed was tried once, and no deed is chosen.
    site().itemPossible = false;
    site().workersWorking = false;
    site().asked.clear();
    EXPECT_FALSE(thief->chooseDeed());
    // Every refusal leads to the next deed, and three questions then end the search with false
    // instead of starting over.
    EXPECT_EQ(site().asked.size(), 3u);
}

TEST_F(Thief, WithAllChancesZeroHeNeverDrawsAndWaitsBetweenDeeds)
{
    level->gneaugoodSettings.chanceStealItem = 0;
    thief->activeToday = true;
    thief->behaviour = Gneaugood::Appearing;
    // Comparing the generator's state shows more than the result could: a draw that was made and
    // thrown away would change it too.
    const uint64_t before = random->state();
    EXPECT_FALSE(thief->chooseDeed());
    EXPECT_EQ(random->state(), before) << "no draw without chances";
    thief->runState();
    EXPECT_TRUE(site().asked.empty());
    EXPECT_EQ(thief->deedIndex, Gneaugood::NoDeed);
    // The wait of [100, 101) ms, then he tries again and stays in state 2.
    tick(95);
    EXPECT_EQ(thief->behaviour, Gneaugood::Appearing);
    tick(10);
    EXPECT_EQ(thief->behaviour, Gneaugood::Appearing);
    EXPECT_TRUE(site().asked.empty());
    EXPECT_TRUE(thief->deedAnimation) << "the next wait runs";
}

TEST_F(Thief, EmptyWaitsBetweenImpossibleDeedsStillLeaveTheTick)
{
    level->gneaugoodSettings.chanceStealItem = 0;
    level->gneaugoodSettings.timeBetweenDeedsMin = 0;
    // Without a possible deed he goes from wait to try and back to wait. With both bounds at 0
    // that round takes no time by itself, so each wait has to last into a later tick for `tick` to
    // return.
    level->gneaugoodSettings.timeBetweenDeedsMax = 0;
    thief->activeToday = true;
    thief->behaviour = Gneaugood::Appearing;
    thief->runState();
    tick(16); // used to try again within this tick for ever
    tick(16);
    // He is still looking for a deed and has a wait pending, so the tries go on from tick to tick.
    EXPECT_EQ(thief->behaviour, Gneaugood::Appearing);
    EXPECT_TRUE(thief->deedAnimation);
}

TEST_F(Thief, LimitsOfZeroMeanNone)
{
    struct Case {
        int maxTotal;
        int doneToday;
        int allowedThisTrip;
        int doneThisTrip;
        int levelState;
        bool mayDoMore;
    };
    const Case cases[] = {
        {0, 50, 0, 50, LevelSite::StatePlaying, true}, // no limits at all
        {3, 2, 0, 9, LevelSite::StatePlaying, true},
        {3, 3, 0, 0, LevelSite::StatePlaying, false}, // the day's limit
        {0, 9, 2, 1, LevelSite::StatePlaying, true},
        {0, 9, 2, 2, LevelSite::StatePlaying, false}, // the trip's limit
        {0, 0, 0, 0, LevelSite::StateTimeUp, false},  // the day is over
    };
    for (const Case& c : cases) {
        // Every input of the decision is set in each case, so the order of the cases does not
        // matter. In the second case 2 deeds of 3 are done, and the 9 of this trip do not count
        // because the trip's allowance is 0.
        level->gneaugoodSettings.maxDeedsTotal = c.maxTotal;
        thief->deedsToday = c.doneToday;
        thief->deedsAllowedThisTrip = c.allowedThisTrip;
        thief->deedsThisTrip = c.doneThisTrip;
        level->state = c.levelState;
        EXPECT_EQ(thief->mayDoMoreDeeds(), c.mayDoMore)
            << c.maxTotal << " " << c.doneToday << " " << c.allowedThisTrip << " " << c.doneThisTrip;
    }

    // A bonk limit of 0 never ends his day; 2 does at the second bonk.
    thief->activeToday = true;
    level->gneaugoodSettings.maxBonks = 0;
    thief->setBonkCount(40);
    EXPECT_TRUE(thief->activeToday);
    level->gneaugoodSettings.maxBonks = 2;
    thief->setBonkCount(1);
    EXPECT_TRUE(thief->activeToday);
    thief->setBonkCount(2);
    // The limit is reached at the second bonk, not passed: 1 of 2 leaves him active and 2 of 2
    // ends his day.
    EXPECT_FALSE(thief->activeToday);

    // A per-trip limit of 0 draws no allowance when he sets out.
    level->state = LevelSite::StatePlaying;
    level->gneaugoodSettings.maxBonks = 0;
    level->gneaugoodSettings.maxDeedsTrip = 0;
    thief->activeToday = true;
    // A leftover allowance of 3 from an earlier trip. It has to be cleared to 0 when he sets out,
    // or it would cap a trip that is meant to have no limit.
    thief->deedsAllowedThisTrip = 3;
    thief->behaviour = Gneaugood::TentFirstWait;
    thief->advanceState();
    EXPECT_EQ(thief->deedsAllowedThisTrip, 0);
}

TEST_F(Thief, TheFirstStayAtTheTentIsTheLongerOne)
{
    thief->startDay(false);
    EXPECT_TRUE(thief->isAtTent());
    EXPECT_EQ(thief->getX(), -100.0f);
    // His y is at his feet, so the tent's 40 is compared with the top of his picture, y less the
    // height.
    EXPECT_EQ(thief->getY() - thief->getHeight(), 40.0f);
    // 495 and then 5 make exactly the 500 ms of `initialWaitMin`: the first tick must not end the
    // wait and the second must.
    tick(495);
    EXPECT_EQ(thief->behaviour, Gneaugood::TentFirstWait);
    tick(5);
    EXPECT_EQ(thief->behaviour, Gneaugood::Appearing) << "out, and a deed chosen";
    EXPECT_EQ(thief->deedIndex, Gneaugood::DeedStealItem);

    // A later stay waits the shorter minimum.
    thief->stopActions();
    // A count above 0 is what makes this a later stay, with a wait of the 200 ms of `idleWaitMin`
    // instead of 500. His actions were stopped first so that the deed just begun does not run on
    // into it.
    thief->tripsMade = 1;
    thief->returnToTent();
    thief->behaviour = Gneaugood::TentFirstWait;
    thief->runState();
    tick(195);
    EXPECT_EQ(thief->behaviour, Gneaugood::TentFirstWait);
    tick(5);
    EXPECT_NE(thief->behaviour, Gneaugood::TentFirstWait);

    // Staying away: nothing runs.
    thief->startDay(true);
    EXPECT_EQ(thief->behaviour, Gneaugood::StayingAway);
    EXPECT_FALSE(thief->deedAnimation);
}

TEST_F(Thief, ASeededTripStealsAsManyTimesAsItsAllowanceAndGoesHome)
{
    level->gneaugoodSettings.maxDeedsTrip = 3;
    const auto runTrip = [this]() {
        behaviours.clear();
        site().taken.clear();
        site().scores.clear();
        // Seeded right before the day starts, so every draw of the trip, the allowance included,
        // comes from seed 77 and the second run can be compared with the first.
        reseed(77);
        thief->startDay(false);
        noteBehaviour();
        // This also depends on `startDay` counting trips from 0 again. If the 1 of the first run
        // stayed, the second would stop at once with a single behaviour noted.
        runUntil([this] { return thief->tripsMade == 1; }, 20000);
        return behaviours;
    };
    const std::vector<int> first = runTrip();
    const int allowance = thief->deedsAllowedThisTrip;
    ASSERT_GE(allowance, 1);
    ASSERT_LE(allowance, 3);
    std::vector<int> expected = {Gneaugood::TentFirstWait};
    // Six behaviours for each deed, between the wait before the trip and the one after it: an
    // allowance of 2 gives 1 + 12 + 1 = 14 entries.
    for (int deed = 0; deed < allowance; ++deed)
        expected.insert(expected.end(), {Gneaugood::Appearing, Gneaugood::Snickering, Gneaugood::StealingItems,
                                         Gneaugood::ItemsStolen, Gneaugood::Leaving, Gneaugood::BetweenDeeds});
    expected.push_back(Gneaugood::TentFirstWait);
    EXPECT_EQ(first, expected);
    // One theft for each deed allowed, all of the kind 3 that the level offers, and one score for
    // each of them in the next check.
    EXPECT_EQ(site().taken, std::vector<int>(size_t(allowance), 3));
    EXPECT_EQ(site().scoreKinds(), std::vector<int>(size_t(allowance), 14));
    EXPECT_TRUE(thief->isAtTent());
    EXPECT_EQ(thief->deedsToday, allowance);

    // The same seed gives the same trip.
    thief->stopActions();
    EXPECT_EQ(runTrip(), first);
}

TEST_F(Thief, ATripBeginsAtTheTentWhereverTheDataPutsIt)
{
    // The decision at the tent: from the tent the level's chance to move decides and a
    // fresh trip begins (its allowance drawn, its deed and click counts cleared); away
    // from the tent he goes on at once and the trip he is on goes on.
    constexpr int kChanceToMove = 40;
    constexpr int kMaxDeedsTrip = 3;
    const int dataTentX = sitetest::tuningInt("GNEAUGOOD_TENT_X");
    ASSERT_GE(dataTentX, 0) << "the data's tent stands right of the screen's left edge";
    struct Case {
        const char* where;
        int tentX;
        bool atTent;
        int draw;
        bool goesOut;
    };
    // With a chance of 40, a draw of 30 sends him out and 50 keeps him waiting. In the last case
    // 90 would keep him too, but away from the tent the chance is not consulted and he goes on.
    const Case cases[] = {
        {"the data's tent, a draw within the chance", dataTentX, true, 30, true},
        {"the data's tent, a draw above the chance", dataTentX, true, 50, false},
        {"a tent left of the screen", -100, true, 30, true},
        {"away from the tent", dataTentX, false, 90, true},
    };
    level->gneaugoodSettings.percentChanceMove = kChanceToMove;
    level->gneaugoodSettings.maxDeedsTrip = kMaxDeedsTrip;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        constants->setInt("GNEAUGOOD_TENT_X", c.tentX);
        thief->returnToTent();
        if (!c.atTent)
            thief->setPosition(300.0f, 300.0f);
        ASSERT_EQ(thief->isAtTent(), c.atTent);
        thief->activeToday = true;
        thief->behaviour = Gneaugood::TentWait;
        thief->deedsToday = 1;
        // These three values are unlike anything a new trip would set, so it shows in each case
        // whether they were replaced or left alone.
        thief->deedsThisTrip = 5;
        thief->clicksThisTrip = 1;
        thief->deedsAllowedThisTrip = 7;
        const uint32_t seed = seedDrawing(c.draw, 100);
        reseed(seed);
        // A second generator from the same seed repeats his draws in their order: first the chance
        // to move, thrown away here, then the allowance from 1 to 3.
        QZ2::Rand probe(seed, 0);
        probe.nextInt(0, 100);
        const int allowance = probe.nextInt(1, kMaxDeedsTrip + 1);

        thief->advanceState();
        // Ends whatever the step set going, so that it cannot run on into the next case; the
        // behaviour he reached stays readable.
        thief->stopActions();
        EXPECT_EQ(thief->behaviour, c.goesOut ? Gneaugood::Appearing : Gneaugood::TentWait);
        const bool newTrip = c.atTent && c.goesOut;
        EXPECT_EQ(thief->deedsThisTrip, newTrip ? 0 : 5);
        EXPECT_EQ(thief->clicksThisTrip, newTrip ? 0 : 1);
        EXPECT_EQ(thief->deedsAllowedThisTrip, newTrip ? allowance : 7);
        EXPECT_EQ(thief->deedsToday, 1) << "the day's count goes on";
    }
}

TEST_F(Thief, TheDaysDeedLimitEndsHisTripsWhateverEndedTheLastOne)
{
    // One deed a trip, two a day: the second trip ends at the day's limit. A third
    // trip, or one set out on after a stun sent him home at the limit, would be over it.
    level->gneaugoodSettings.maxDeedsTrip = 1;
    level->gneaugoodSettings.maxDeedsTotal = 2;
    reseed(77);
    thief->startDay(false);
    // Here -1 is the wanted result: for 20 seconds of game time no third deed is counted. The full
    // run also leaves room for the two trips and the return that the next checks look at.
    EXPECT_EQ(runUntil([this] { return thief->deedsToday > 2; }, 20000), -1);
    EXPECT_EQ(thief->deedsToday, 2);
    EXPECT_EQ(thief->tripsMade, 2);
    EXPECT_FALSE(thief->activeToday) << "home for the rest of the day";
    EXPECT_EQ(thief->behaviour, Gneaugood::TentFirstWait);
    EXPECT_TRUE(thief->isAtTent());

    // Home after a stun with the day's deeds done: the tent's decision keeps him there.
    thief->stopActions();
    // Puts him back as active by hand, with both deeds still counted, so that only the day's limit
    // can keep him at the tent.
    thief->activeToday = true;
    thief->behaviour = Gneaugood::TentWait;
    thief->advanceState();
    EXPECT_NE(thief->behaviour, Gneaugood::Appearing);
    EXPECT_FALSE(thief->activeToday);
    EXPECT_EQ(runUntil([this] { return thief->deedsToday > 2; }, 5000), -1);
}

TEST_F(Thief, AClickCountsOnlyWhileHeIsShownAndNotStunned)
{
    // A long delay before the deed keeps him in the Appearing state while the test looks at him
    // and clicks.
    level->gneaugoodSettings.preDeedDelay = 1000;
    thief->activeToday = true;
    thief->behaviour = Gneaugood::Appearing;
    thief->runState();
    EXPECT_FALSE(thief->isStunnable()) << "hidden in the puff";
    const int shownAfter = runUntil([this] { return thief->visible; });
    ASSERT_GT(shownAfter, 0);
    EXPECT_EQ(thief->behaviour, Gneaugood::Appearing) << "shown before the puff ends";
    EXPECT_TRUE(thief->isStunnable());

    thief->stun();
    EXPECT_EQ(thief->behaviour, Gneaugood::Stunned);
    EXPECT_EQ(site().scoreKinds(), std::vector<int>{8});
    EXPECT_FALSE(thief->isStunnable());
    ASSERT_GE(runUntil([this] { return thief->behaviour == Gneaugood::LeavingStunned; }), 0);
    EXPECT_FALSE(thief->isStunnable());
    // One click of two: back to waiting between deeds, not home.
    ASSERT_GE(runUntil([this] { return thief->behaviour != Gneaugood::LeavingStunned; }), 0);
    EXPECT_EQ(thief->behaviour, Gneaugood::BetweenDeeds);
    // He is hidden again as after a puff, and the click alone earned no bonk: two are needed for
    // one.
    EXPECT_FALSE(thief->visible);
    EXPECT_EQ(thief->bonkCount, 0);

    // The second click of the trip sends him home with a bonk.
    thief->clicksThisTrip = 1;
    thief->setVisible(true);
    thief->stun();
    ASSERT_GE(runUntil([this] { return thief->behaviour == Gneaugood::TentFirstWait; }), 0);
    EXPECT_EQ(thief->bonkCount, 1);
    EXPECT_EQ(thief->tripsMade, 1);
    EXPECT_TRUE(thief->isAtTent());
}

TEST_F(Thief, TimeRunningOutDuringAMassSpellSendsHimOffAndTheSpiralsGo)
{
    // With chances 0, 0, 1, 1 a draw of 1 is the mass spell.
    level->gneaugoodSettings.chanceStealItem = 0;
    level->gneaugoodSettings.chanceHypnotize = 1;
    level->gneaugoodSettings.chanceMassHypnotize = 1;
    // The chances add up to 2, so a draw of 0 falls on the single hypnosis and 1 on the mass
    // spell.
    reseed(seedDrawing(1, 2));
    site().workersWorking = true;
    thief->activeToday = true;
    thief->behaviour = Gneaugood::Appearing;
    thief->runState();
    ASSERT_GE(runUntil([this] { return thief->behaviour == Gneaugood::MassHypnosis; }), 0);
    EXPECT_EQ(site().massSpells, 1);
    EXPECT_EQ(thief->getX(), 400.0f);
    EXPECT_TRUE(thief->head && thief->head->visible) << "the snicker head shows";

    level->timeUp = true;
    // Updated directly rather than through a tick, so the change of behaviour comes from his own
    // check of the time and not from an animation that ran out.
    thief->update(5);
    EXPECT_EQ(thief->behaviour, Gneaugood::Leaving);
    EXPECT_EQ(site().spiralsHidden, 1);
    EXPECT_FALSE(thief->head->visible);
    // Still one: leaving early hides the spirals but does not cast the spell again.
    EXPECT_EQ(site().massSpells, 1);
}

TEST_F(Thief, AClickStopsTheLaugh)
{
    // The null output needs no sound device, while the mixer still takes the calls that the test
    // records.
    kv::audio::selectOutput(kv::audio::Output::Null);
    QZ2::SoundManager::createInstance();
    resources->sound("SOUND_GNEAUGOOD_LAUGH", 0.5f);
    kv::audio::Mixer* mixer = kv::audio::mixer();

    thief->activeToday = true;
    thief->behaviour = Gneaugood::Appearing;
    thief->runState();
    ASSERT_GE(runUntil([this] { return thief->visible; }), 0);
    EXPECT_GE(thief->laughChannel, 0);
    // Recording starts once the laugh is playing, so a "stop" in the list was caused by the click.
    mixer->startRecording();
    thief->stun();
    const std::vector<std::string> calls = mixer->takeRecording();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "stop"), calls.end());
    EXPECT_EQ(thief->laughChannel, -1);

    // The sound manager and the output are shared by the whole process, so both are put back for
    // the tests that follow.
    QZ2::SoundManager::instance->release();
    kv::audio::selectOutput(kv::audio::Output::Device);
}

TEST_F(Thief, TheSnickerNeverEndsByItselfAndRestartsWhenFinished)
{
    thief->activeToday = true;
    // The time is far longer than the 1000 ms ticked below, so the snicker cannot have been ended
    // by the step that follows it.
    thief->snickerThenAdvance(100000);
    ASSERT_TRUE(thief->deedAnimation);
    QZ2::Modifier* snicker = nullptr;
    for (QZ2::Modifier* child = thief->deedAnimation->firstChild; child; child = child->nextSibling)
        if (child->isKindOf(kv::types::ModifierSnicker))
            snicker = child;
    ASSERT_NE(snicker, nullptr);
    const auto loops = [this] {
        int count = 0;
        for (QZ2::Modifier* child = thief->deedAnimation->firstChild; child; child = child->nextSibling)
            count += child->isKindOf(QZ2::types::ModifierFrame) ? 1 : 0;
        // The snicker's frame loops are children of the same animation as the snicker itself, so
        // counting them there shows when one was added.
        return count;
    };
    EXPECT_EQ(loops(), 1);
    tick(1000);
    EXPECT_FALSE(snicker->isFinished());
    // Finished by hand, since it does not end by itself. The finished loop is still among the
    // children at this point, so the fresh one makes two, and the picture starts at frame 0 again.
    snicker->finish();
    EXPECT_EQ(loops(), 2) << "a fresh snicker loop";
    EXPECT_EQ(thief->getFrameIndex(), 0);
}

} // namespace
