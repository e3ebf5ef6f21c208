// The digger: its looks by gender, colour, activity and place, its set-up for the
// day, its need schedule and dizzy delays, the dig stroke's timing and sound, the end
// of its work at a hole, and celebrating.
#include <gtest/gtest.h>

#include <set>

#include "framework/core/Rand.h"
#include "framework/scene/ModifierDelay.h"
#include "framework/sound/SoundManager.h"
#include "game/objects/KavrinDigger.h"
#include "host/audio/AudioSystem.h"
#include "host/audio/Mixer.h"
#include "tests/game/objects/HoleWorkerTestSupport.h"

namespace {

using QZ2::SmartPtr;

// The fixture registers pictures for male colour 2 and female colour 1, so a test that checks a
// picture has to use one of those pairs. A digger from digger() has had no set-up for the day: the
// tests write its fields directly and then call the one method they are about. The level's food
// chance of 0.5 leaves the first need open to either kind, which is why the tests either accept
// both outcomes or choose a seed.
class Digger : public crewtest::CrewTest {
public:
    void SetUp() override
    {
        CrewTest::SetUp();
        for (const char* look : {"WAIT", "ASK", "DIG", "DIZZY", "EAT", "DRINK", "CELEBRATE", "IMPATIENT", "HYPNO"}) {
            resources->picture(std::string("DIGGER_MALE2_") + look, 12, 30);
            resources->picture(std::string("DIGGER_FEMALE1_") + look, 12, 30);
        }
        resources->picture("DIGGER_SHOVEL", 6, 20);
        level->diggerHungerChance = 0.5f;
    }

    KavrinDigger* digger(int gender = 1, int colour = 2)
    {
        auto* made = add<KavrinDigger>(gender);
        // The constructor is given just the gender, so the colour is set by hand; the defaults 1
        // and 2 match the DIGGER_MALE2_ pictures.
        made->colour = colour;
        return made;
    }
};

// One digger per gender goes through the whole table, so each row starts from the picture and flip
// that the row before it left. A row that expects no mirroring therefore also checks that an
// earlier flip is cleared.
TEST_F(Digger, TheLookFollowsActivityNeedGenderAndColour)
{
    struct Case {
        int activity;
        int request;
        int look;
        const char* image;
        bool mirrored;
    };
    // A look of -1 leaves the choice to the activity and the open need. Any other number picks the
    // picture itself, and its negative picks the same picture mirrored: 16 and -16 both give
    // CELEBRATE, the second one flipped.
    const Case cases[] = {
        {KavrinWorker::ActivityNone, 0, -1, "WAIT", true}, // waiting: WAIT, mirrored
        {KavrinWorker::ActivityDone, 0, -1, "WAIT", true},
        {KavrinWorker::ActivityPicking, 0, -1, "WAIT", true},
        {KavrinWorker::ActivityAsking, 8, -1, "ASK", false},
        {KavrinWorker::ActivityHypnotized, 0, -1, "ASK", false},
        {KavrinWorker::ActivityNone, 9, -1, "ASK", false}, // any open need asks
        {KavrinWorker::ActivityDigging, 0, -1, "DIG", false},
        {KavrinWorker::ActivityEating, 0, -1, "EAT", false},
        {KavrinWorker::ActivityDrinking, 0, -1, "DRINK", false},
        {KavrinWorker::ActivityDizzy, 0, -1, "DIZZY", false},
        {KavrinWorker::ActivityNone, 0, 16, "CELEBRATE", false},
        {KavrinWorker::ActivityNone, 0, -16, "CELEBRATE", true},
        {KavrinWorker::ActivityNone, 0, 15, "IMPATIENT", false}, // panic shares the picture
        {KavrinWorker::ActivityNone, 0, 19, "IMPATIENT", false},
    };
    for (const auto& [gender, colour, prefix] :
         {std::tuple{1, 2, "DIGGER_MALE2_"}, std::tuple{2, 1, "DIGGER_FEMALE1_"}}) {
        KavrinDigger* subject = digger(gender, colour);
        for (const Case& c : cases) {
            subject->activity = c.activity;
            subject->request = c.request;
            subject->setLook(c.look);
            EXPECT_TRUE(crewtest::CrewTest::shows(subject, std::string(prefix) + c.image))
                << prefix << c.image << " activity " << c.activity << " look " << c.look;
            EXPECT_EQ((subject->flipFlags & QZ2::GraphicsSettings::FlipHorizontal) != 0, c.mirrored)
                << prefix << c.image << " activity " << c.activity;
        }
        // The bosses' carrying walks have no digger picture: the picture stays.
        subject->setLook(4);
        // IMPATIENT is what the last row of the table left behind, so finding it here shows that
        // look 4 replaced nothing.
        EXPECT_TRUE(crewtest::CrewTest::shows(subject, std::string(prefix) + "IMPATIENT"));
    }
}

TEST_F(Digger, SetUpDressesTheDiggerForTheDay)
{
    constants->setInt("DIGGER_FEMALE_WALKSPEED", 90);
    constants->setInt("DIGGER_FEMALE_DIG_FRAMESPEED", 70);
    constants->setInt("DIGGER_FEMALE_ACTIVITY_FRAMESPEED", 120);
    constants->setInt("DIGGER_FEMALE_HUNGER_BASE", 10000);
    // The draw leaves out its upper bound, so a range of 2 can give nothing but 1. That makes the
    // expected times exact: 10000 + 1 + 7 = 10008 for food and 20000 + 1 + 9 = 20010 for drink.
    constants->setInt("DIGGER_FEMALE_HUNGER_RANGE", 2);
    constants->setInt("DIGGER_FEMALE_THIRST_BASE", 20000);
    constants->setInt("DIGGER_FEMALE_THIRST_RANGE", 2);
    constants->setInt("DIGGER_DIZZY_FRAMESPEED", 150);
    constants->setInt("DIGGER_EATDRINK_FRAMESPEED", 160);
    constants->setInt("DIGGER_EATDRINK_NUMLOOPS", 3);
    constants->setInt("DIGGER_WALK_PIXELS_PER_FRAME", 12);
    level->diggerHungerVariation = 7;
    level->diggerThirstVariation = 9;
    level->state = LevelSite::StateCrewWalksIn;

    KavrinDigger* subject = digger(2, 1);
    // An activity and a need left over from before; without them the two checks after the set-up
    // would pass even if it reset nothing.
    subject->activity = KavrinWorker::ActivityDone;
    subject->request = 8;
    subject->setupDigger(300, 410, level.get(), 1);
    EXPECT_EQ(subject->activity, KavrinWorker::ActivityNone);
    EXPECT_EQ(subject->request, 0);
    EXPECT_EQ(subject->colour, 1);
    float x = 0;
    float y = 0;
    subject->getStartPoint(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(300.0f, 410.0f));
    EXPECT_EQ(subject->digFrameTime, 70);
    EXPECT_EQ(subject->activityFrameTime, 120);
    EXPECT_EQ(subject->dizzyFrameTime, 150);
    EXPECT_EQ(subject->eatDrinkFrameTime, 160);
    EXPECT_EQ(subject->eatDrinkLoops, 3);
    EXPECT_EQ(subject->walkPixelsPerFrame, 12);
    // The first need of the day, from the level's chance, with the female constants.
    EXPECT_EQ(subject->needTimer, subject->nextNeedIsFood ? 10000 + 1 + 7 : 20000 + 1 + 9);
    // The level's 0.5 has moved by 0.2 away from the kind just drawn: down to 0.3 after food, up
    // to 0.7 after drink.
    EXPECT_FLOAT_EQ(subject->hungerChance, subject->nextNeedIsFood ? 0.3f : 0.7f);

    // An assertion rather than an expectation, because the lines below go through this pointer.
    ASSERT_TRUE(subject->shovel);
    EXPECT_EQ(subject->shovel->name, "SHOVEL");
    EXPECT_FALSE(subject->shovel->visible);
    EXPECT_EQ(subject->shovel->getImage(), siteImage("DIGGER_SHOVEL"));
}

// Each schedule draws a float, which means food when it is below the current chance, and then an
// integer for the time. The chance then moves 0.2 against the kind drawn, which makes a long run
// of one kind unlikely.
TEST_F(Digger, TheHungerChanceMovesByATenthOfTwoAndRestartsOutOfRange)
{
    // These ranges have to agree with the nextInt(1, 2) calls of the probe below, so that the
    // probe follows the same draws as scheduleNeed.
    constants->setInt("DIGGER_MALE_HUNGER_RANGE", 2);
    constants->setInt("DIGGER_MALE_THIRST_RANGE", 2);
    // A seed whose schedules draw food, food, drink from 0.5: below 0.5, below 0.3,
    // then not below 0.1 (each float followed by the range's draw).
    uint32_t seed = 1;
    for (;; ++seed) {
        // A fresh generator for each candidate seed. The integers are thrown away, but they must
        // be drawn in their place or the next float would be a different one from the digger's.
        QZ2::Rand probe(seed, 0);
        const float first = probe.nextFloat(0, 1);
        probe.nextInt(1, 2);
        const float second = probe.nextFloat(0, 1);
        probe.nextInt(1, 2);
        const float third = probe.nextFloat(0, 1);
        if (first < 0.5f && second < 0.3f && third >= 0.1f)
            break;
    }
    // The digger draws from this generator, started again at the chosen seed. Anything that took a
    // number between here and the first schedule would shift the sequence and spoil the choice of
    // seed.
    random = new QZ2::Random(seed);
    QZ2::Random::instance = random.get();
    KavrinDigger* subject = digger();
    std::vector<std::pair<bool, float>> schedule;
    for (int i = 0; i < 3; ++i) {
        // With no scene passed in, the schedule still starts from the running level's chance of
        // 0.5.
        subject->scheduleNeed(1, nullptr);
        schedule.emplace_back(subject->nextNeedIsFood, subject->hungerChance);
    }
    ASSERT_EQ(schedule.size(), 3u);
    EXPECT_TRUE(schedule[0].first);
    EXPECT_FLOAT_EQ(schedule[0].second, 0.3f);
    EXPECT_TRUE(schedule[1].first);
    EXPECT_FLOAT_EQ(schedule[1].second, 0.1f);
    EXPECT_FALSE(schedule[2].first);
    // The third draw is a drink, so the chance turns back up: 0.1 + 0.2 = 0.3.
    EXPECT_FLOAT_EQ(schedule[2].second, 0.3f);

    // 0 and 1 stay in range; beyond them the level's chance comes back first.
    level->diggerHungerChance = 1.0f; // always food from the level's value
    struct Case {
        float before;
        float after;
    };
    // 0.0 is kept, draws a drink and rises to 0.2. 1.1, -0.1 and -1.0 are first replaced by the
    // level's 1.0, which draws food and falls to 0.8. Had -0.1 been kept, it would have drawn a
    // drink instead.
    const Case cases[] = {{0.0f, 0.2f}, {1.0f, 0.8f}, {1.1f, 0.8f}, {-0.1f, 0.8f}, {-1.0f, 0.8f}};
    for (const Case& c : cases) {
        subject->hungerChance = c.before;
        subject->scheduleNeed(1, nullptr);
        EXPECT_FLOAT_EQ(subject->hungerChance, c.after) << c.before;
    }
}

TEST_F(Digger, TheDizzyDelayDependsOnTheNeedAndTheGender)
{
    constants->setInt("DIGGER_MALE_HUNGER_DIZZY", 5000);
    constants->setInt("DIGGER_MALE_THIRST_DIZZY", 6000);
    constants->setInt("DIGGER_FEMALE_HUNGER_DIZZY", 7000);
    constants->setInt("DIGGER_FEMALE_THIRST_DIZZY", 8000);
    struct Case {
        int gender;
        int activity;
        int request;
        int delay;
    };
    // Request 8 takes the hunger constant and request 9 the thirst constant, each for the digger's
    // own gender. The last two rows give 0: one has no open need, the other has a need but is
    // hypnotized.
    const Case cases[] = {
        {1, KavrinWorker::ActivityAsking, 8, 5000},    {1, KavrinWorker::ActivityAsking, 9, 6000},
        {2, KavrinWorker::ActivityAsking, 8, 7000},    {2, KavrinWorker::ActivityDizzy, 9, 8000},
        {1, KavrinWorker::ActivityDigging, 0, 0},      {2, KavrinWorker::ActivityHypnotized, 8, 0},
    };
    for (const Case& c : cases) {
        KavrinDigger* subject = digger(c.gender);
        subject->activity = c.activity;
        subject->request = c.request;
        EXPECT_EQ(subject->getDizzyDelay(), c.delay) << c.gender << " " << c.activity << " " << c.request;
    }
}

// The lower limit is applied when the time is read, not when it is stored: settings of 0 and -40
// both come out as 1, so a missing or negative constant cannot produce a frame without length.
TEST_F(Digger, AStrokeFrameLastsAtLeastAMillisecond)
{
    KavrinDigger* subject = digger();
    for (const auto& [base, effective] : {std::pair{70, 70}, std::pair{1, 1}, std::pair{0, 1}, std::pair{-40, 1}}) {
        subject->digFrameTime = base;
        EXPECT_EQ(subject->effectiveDigFrameTime(), effective) << base;
    }
}

TEST_F(Digger, WithoutDirtTheWorkEndsAndTheDiggerLeavesUnlessANeedIsOpen)
{
    KavrinDigger* subject = digger();
    standAtHole(subject, 0);
    subject->activity = KavrinWorker::ActivityDigging;
    subject->work(true);
    EXPECT_EQ(subject->activity, KavrinWorker::ActivityDone);
    // At a hole the finished digger shows ASK, whereas the table of looks, whose diggers were not
    // put at a hole, expects WAIT for the same activity.
    EXPECT_TRUE(crewtest::CrewTest::shows(subject, "DIGGER_MALE2_ASK"));
    EXPECT_EQ(level->walkedToWaitArea, std::vector<KavrinWorker*>{subject});
    // The end of the work also moves the intro on once, with a null worker.
    EXPECT_EQ(level->introAdvances, std::vector<KavrinWorker*>{nullptr});
    EXPECT_FALSE(subject->digAnimation) << "no stroke starts";

    // An open need is kept and the digger stays at the hole.
    KavrinDigger* hungry = digger();
    standAtHole(hungry, 1);
    hungry->activity = KavrinWorker::ActivityAsking;
    hungry->request = 8;
    hungry->work(false);
    EXPECT_EQ(hungry->activity, KavrinWorker::ActivityAsking);
    EXPECT_EQ(hungry->request, 8);
    // The one entry is still the first digger's; the hungry one was not sent away.
    EXPECT_EQ(level->walkedToWaitArea.size(), 1u);
}

TEST_F(Digger, EachDigHitSoundsOneOfThreeSounds)
{
    // The null output lets the mixer take calls without a sound device, so the test can count what
    // would have been played.
    kv::audio::selectOutput(kv::audio::Output::Null);
    QZ2::SoundManager::createInstance();
    kv::audio::Mixer* mixer = kv::audio::mixer();
    // Records the mixer's calls during the given number of hits and counts those that begin with
    // "play"; rfind with position 0 is a test for the prefix. Other calls to the mixer do not
    // disturb the count.
    const auto playsOver = [&](KavrinDigger* subject, int hits) {
        mixer->startRecording();
        for (int i = 0; i < hits; ++i)
            subject->onDigHit();
        int plays = 0;
        for (const std::string& call : mixer->takeRecording())
            plays += call.rfind("play", 0) == 0 ? 1 : 0;
        return plays;
    };
    KavrinDigger* subject = digger();
    // A fourth sound is never asked for.
    resources->sound("SOUND_DIGGER_DIG4", 0.5f);
    // The fourth sound is the one sound registered at this point, so a single request for it would
    // show as a play. If it were one of four equal choices, 40 hits would miss it about once in
    // 100000 runs.
    EXPECT_EQ(playsOver(subject, 40), 0);
    for (const char* name : {"SOUND_DIGGER_DIG1", "SOUND_DIGGER_DIG2", "SOUND_DIGGER_DIG3"})
        resources->sound(name, 0.5f);
    // All three names exist now, so whichever one is drawn, each hit gives exactly one play.
    EXPECT_EQ(playsOver(subject, 12), 12);
    // A digger with an open need digs silently.
    subject->request = 9;
    EXPECT_EQ(playsOver(subject, 5), 0);

    // The sound manager and the chosen output are shared by the whole test program, so both are
    // put back for the tests that follow.
    QZ2::SoundManager::instance->release();
    kv::audio::selectOutput(kv::audio::Output::Device);
}

TEST_F(Digger, CelebratingEndsDoneAtTheHole)
{
    constants->setInt("DIGGER_CELEBRATE_FRAMESPEED", 20);
    KavrinDigger* subject = digger();
    auto* container = newSiteContainer();
    ASSERT_TRUE(subject->celebrate(container));
    EXPECT_EQ(subject->activity, KavrinWorker::ActivityCelebrating);
    EXPECT_TRUE(crewtest::CrewTest::shows(subject, "DIGGER_MALE2_CELEBRATE"));
    // The celebration picture has one frame: one loop of 20 ms.
    tick(10);
    // Half of the 20 ms loop has passed, so the celebration is still running.
    EXPECT_EQ(subject->activity, KavrinWorker::ActivityCelebrating);
    // Brings the total to 30 ms, past the end of the loop.
    tick(20);
    EXPECT_EQ(subject->activity, KavrinWorker::ActivityDone);

    // After the whistle a digger already walking away keeps walking.
    KavrinDigger* walking = digger();
    walking->activity = KavrinWorker::ActivityCelebrating;
    walking->state = KavrinCharacter::StateWalking;
    level->state = LevelSite::StateTimeUp;
    // Called directly, without an animation, to reach the case where the celebration ends while
    // the digger is walking and time is up. The activity has to stay as it was instead of turning
    // to done.
    walking->onCelebrated();
    EXPECT_EQ(walking->activity, KavrinWorker::ActivityCelebrating);
}

TEST_F(Digger, SharedAnswersOfTheHoleWorkers)
{
    KavrinDigger* subject = digger(2);
    struct Case {
        int state;
        int activity;
        bool ready;
    };
    // A worker is ready when its state is idle or arrived and it is not on its way to a hole,
    // leaving one or past its break. Each false row breaks just one of these conditions.
    const Case cases[] = {
        {KavrinCharacter::StateIdle, KavrinWorker::ActivityNone, true},
        {KavrinCharacter::StateArrived, KavrinWorker::ActivityDigging, true},
        {KavrinCharacter::StateWalking, KavrinWorker::ActivityNone, false},
        {KavrinCharacter::StateIdle, KavrinWorker::ActivityWalkingToHole, false},
        {KavrinCharacter::StateIdle, KavrinWorker::ActivityLeavingHole, false},
        {KavrinCharacter::StateIdle, KavrinWorker::ActivityBreakOver, false},
    };
    for (const Case& c : cases) {
        subject->state = c.state;
        subject->activity = c.activity;
        EXPECT_EQ(subject->isReady(), c.ready) << c.state << " " << c.activity;
    }
    EXPECT_TRUE(subject->isHoverable());
    EXPECT_FALSE(subject->needsSurveyor()) << "no hole";
    EXPECT_EQ(subject->getGender(), 2);
    subject->setGender(1);
    EXPECT_EQ(subject->getGender(), 1);
    std::string shadow;
    subject->getShadowName(shadow);
    EXPECT_EQ(shadow, "SHADOW_DIGGER");
    // Set after the digger was made, so the wait line cannot have been fixed at construction.
    constants->setInt("DIGGER_WAITAREA_Y", 405);
    EXPECT_EQ(subject->getWaitLineY(), 405);
    EXPECT_EQ(subject->getKindLetter(), 'O');
    // A null hole is answered with false.
    EXPECT_FALSE(subject->canWorkAt(nullptr));
    EXPECT_FALSE(subject->hasWorkAtHole());
    level->numDiggerColors = 1;
    EXPECT_FALSE(subject->isColourPartner());
}

TEST_F(Digger, StoppingEndsARunningStrokeAndKeepsTheWalk)
{
    KavrinDigger* subject = digger();
    auto* stroke = newSiteContainer();
    // Gives the stroke 1000 ms still to run, so stopActions finds a running stroke and not a
    // finished one.
    auto* delay = new QZ2::ModifierDelay(1000);
    QZ2::Modifier::addChild(delay, stroke);
    subject->digAnimation = stroke;
    subject->walkModifier = newSiteContainer(false);
    // The first stop spends itself on the stroke: the modifier is removed, the digger drops its
    // pointer to it, and the walk is left in place. It takes a second stop to end the walk.
    subject->stopActions();
    EXPECT_TRUE(stroke->removed);
    EXPECT_FALSE(subject->digAnimation);
    ASSERT_TRUE(subject->walkModifier) << "a running stroke stands in for the walk";

    // Without a running stroke the character's own stop ends the walk.
    SmartPtr<QZ2::Modifier> walk = subject->walkModifier;
    subject->stopActions();
    EXPECT_FALSE(subject->walkModifier);
    // The test's own reference keeps the walk alive after the digger has let go of it, so the flag
    // can still be read.
    EXPECT_TRUE(walk->removed);
}

} // namespace
