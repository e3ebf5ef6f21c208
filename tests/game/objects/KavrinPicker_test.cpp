// The picker: its type drawn at every set-up, its looks, its shadow's name fixed at
// first use, its constants and the end of its work at a hole.
#include <gtest/gtest.h>

#include <set>

#include "game/objects/KavrinPicker.h"
#include "tests/game/objects/HoleWorkerTestSupport.h"

namespace {

// Pictures exist for type 2 alone, so the tests that look at pictures use the default type of
// picker(). Their names carry the type but no gender, and the type is kept in the colour field,
// which set-up draws again each time.
class Picker : public crewtest::CrewTest {
public:
    void SetUp() override
    {
        CrewTest::SetUp();
        for (const char* look : {"WAIT", "ASK", "PICK", "DIZZY", "EAT", "DRINK", "PANIC"})
            resources->picture(std::string("PICKER2_") + look, 12, 30);
    }

    KavrinPicker* picker(int type = 2)
    {
        auto* made = add<KavrinPicker>();
        made->colour = type;
        return made;
    }
};

// With three types, 60 set-ups miss a given one about 3 times in 100 billion runs. Comparing whole
// sets also catches a draw outside 1 to 3.
TEST_F(Picker, TheTypeIsDrawnAnewAtEverySetUp)
{
    constants->setInt("PICKER_PICK_FRAMESPEED", 55);
    constants->setInt("PICKER_EATDRINK_NUMLOOPS", 2);
    KavrinPicker* subject = picker(1);
    constants->setInt("NUM_PICKER_TYPES", 3);
    std::set<int> types;
    for (int day = 0; day < 60; ++day) {
        subject->setupAt(100, 380, level.get());
        types.insert(subject->colour);
    }
    EXPECT_EQ(types, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(subject->digFrameTime, 55);
    // Set-up leaves this at 0; pickers have no activity look that would need a frame time.
    EXPECT_EQ(subject->activityFrameTime, 0);
    EXPECT_EQ(subject->eatDrinkLoops, 2);
    EXPECT_EQ(subject->getGender(), 1);

    // No types in the data: the draw still happens and gives type 1.
    constants->setInt("NUM_PICKER_TYPES", 0);
    subject->setupAt(100, 380, level.get());
    EXPECT_EQ(subject->colour, 1);
}

TEST_F(Picker, TheLookFollowsActivityAndTheType)
{
    struct Case {
        int activity;
        int request;
        int look;
        const char* image;
        bool mirrored;
    };
    // With look -1 the activity decides, and PICK belongs to the digging activity. Look 9 asks for
    // PICK directly whatever the activity is, and -9 gives the same picture mirrored.
    const Case cases[] = {
        {KavrinWorker::ActivityPicking, 0, -1, "PICKER2_WAIT", true}, // picking itself shows WAIT
        {KavrinWorker::ActivityDigging, 0, -1, "PICKER2_PICK", false},
        {KavrinWorker::ActivityAsking, 9, -1, "PICKER2_ASK", false},
        {KavrinWorker::ActivityDizzy, 0, -1, "PICKER2_DIZZY", false},
        {KavrinWorker::ActivityNone, 0, 9, "PICKER2_PICK", false},
        {KavrinWorker::ActivityNone, 0, -9, "PICKER2_PICK", true},
        {KavrinWorker::ActivityNone, 0, 15, "PICKER2_PANIC", false},
    };
    KavrinPicker* subject = picker();
    for (const Case& c : cases) {
        subject->activity = c.activity;
        subject->request = c.request;
        subject->setLook(c.look);
        EXPECT_TRUE(crewtest::CrewTest::shows(subject, c.image)) << c.image << " activity " << c.activity;
        EXPECT_EQ((subject->flipFlags & QZ2::GraphicsSettings::FlipHorizontal) != 0, c.mirrored) << c.image;
    }
    // Pickers have no activity look: the picture stays.
    subject->setLook(14);
    // PANIC is left from the last row, so look 14 changed nothing.
    EXPECT_TRUE(crewtest::CrewTest::shows(subject, "PICKER2_PANIC"));
}

TEST_F(Picker, TheShadowKeepsTheNameItWasMadeWith)
{
    // Both shadow pictures exist, so the image checks below turn on which name was used and not on
    // whether a picture could be found.
    resources->picture("SHADOW_DIGGER", 10, 4);
    resources->picture("SHADOW_PICKER", 14, 4);
    KavrinPicker* subject = picker();
    std::string name;
    subject->activity = KavrinWorker::ActivityPicking;
    subject->getShadowName(name);
    EXPECT_EQ(name, "SHADOW_PICKER");
    subject->activity = KavrinWorker::ActivityNone;
    // The name follows the activity at the moment of the call: the same picker answers differently
    // once it stops picking.
    subject->getShadowName(name);
    EXPECT_EQ(name, "SHADOW_DIGGER");

    // Placing the picker makes its shadow, under the name that holds now, SHADOW_DIGGER.
    subject->setPosition(200, 420);
    ASSERT_TRUE(subject->shadow);
    EXPECT_EQ(subject->shadow->getImage(), siteImage("SHADOW_DIGGER"));
    // By name alone the picker would now have SHADOW_PICKER, but moving it keeps the shadow
    // already made.
    subject->activity = KavrinWorker::ActivityPicking;
    subject->setPosition(210, 420);
    EXPECT_EQ(subject->shadow->getImage(), siteImage("SHADOW_DIGGER"));
}

TEST_F(Picker, ItsOwnConstantsAndAnswers)
{
    constants->setInt("PICKER_WAITAREA_Y", 395);
    constants->setInt("TIME_PICKER_IDLE_FRAMESPEED", 180);
    constants->setInt("PICKER_HUNGER_DIZZY", 4000);
    constants->setInt("PICKER_THIRST_DIZZY", 4500);
    constants->setInt("PICKER_HUNGER_BASE", 9000);
    // A range of 2 leaves 1 as the only draw, so the time below is exact: 9000 + 1 + 3 = 9004.
    constants->setInt("PICKER_HUNGER_RANGE", 2);
    KavrinPicker* subject = picker();
    EXPECT_EQ(subject->getKindLetter(), 'P');
    EXPECT_EQ(subject->getWaitLineY(), 395);
    EXPECT_EQ(subject->getIdleFrameTime(), 180);
    subject->request = 8;
    EXPECT_EQ(subject->getDizzyDelay(), 4000);
    subject->request = 9;
    EXPECT_EQ(subject->getDizzyDelay(), 4500);
    // A chance of 1 makes food certain, so the hunger constants are the ones used.
    level->diggerHungerChance = 1.0f;
    level->diggerHungerVariation = 3;
    subject->scheduleNeed(1, nullptr);
    EXPECT_TRUE(subject->nextNeedIsFood);
    EXPECT_EQ(subject->needTimer, 9000 + 1 + 3);
    // The same lower limit as for the digger's stroke: 0 and -9 both become 1.
    for (const auto& [base, effective] : {std::pair{55, 55}, std::pair{0, 1}, std::pair{-9, 1}}) {
        subject->digFrameTime = base;
        EXPECT_EQ(subject->effectivePickFrameTime(), effective) << base;
    }
    EXPECT_FALSE(subject->canWorkAt(nullptr));
}

TEST_F(Picker, WithoutARockTheWorkEndsAndThePickerLeaves)
{
    KavrinPicker* subject = picker();
    standAtHole(subject, 0);
    subject->activity = KavrinWorker::ActivityPicking;
    // There is no rock at this hole, so asking for a new stroke ends the work instead: the picker
    // is done, is sent to the waiting area, and no stroke animation is left behind.
    subject->work(true);
    EXPECT_EQ(subject->activity, KavrinWorker::ActivityDone);
    EXPECT_TRUE(crewtest::CrewTest::shows(subject, "PICKER2_WAIT"));
    EXPECT_EQ(level->walkedToWaitArea, std::vector<KavrinWorker*>{subject});
    EXPECT_FALSE(subject->digAnimation);

    KavrinPicker* thirsty = picker();
    standAtHole(thirsty, 1);
    thirsty->activity = KavrinWorker::ActivityAsking;
    thirsty->request = 9;
    // Even a call that asks for a start leaves a thirsty picker asking at its hole; the count of
    // walks stays at the first picker's one.
    thirsty->work(true);
    EXPECT_EQ(thirsty->activity, KavrinWorker::ActivityAsking);
    EXPECT_EQ(level->walkedToWaitArea.size(), 1u);
}

} // namespace
