/*
 * Tests the global world and day values with the functions that read them, and the tables that
 * turn a world or story number into names, sections and counts. The tables are also asked for
 * numbers outside their range. Tests that change the current world, the day or the return scene
 * hold a GlobalsGuard, while the constants test creates and releases the BasicProperties its
 * lookups read.
 */
#include "game/common/KavrinGlobals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GameCommonSupport.h"
#include "framework/app/ApplicationServices.h"
#include "framework/core/BasicProperties.h"
#include "game/common/WorldTables.h"

namespace {

TEST(KavrinGlobals, StartValues)
{
    // GlobalsGuard saves neither of these two, so a test that changes them has to put them back
    // itself or this one will depend on the order of the run.
    EXPECT_EQ(levelSceneName, "LEVEL1_1");
    EXPECT_EQ(mapScene, nullptr);
}

TEST(KavrinGlobals, LevelNamesBothWays)
{
    std::string name = "old";
    EXPECT_TRUE(makeLevelName(3, name, 10));
    EXPECT_EQ(name, "LEVEL3_10");

    struct Case {
        const char* name;
        bool found;
        int world;
        int day;
    };
    // Digits are read up to the first other character, so "1A" gives day 1. A missing day is 0 and
    // still counts as found, a name without a world number is not found, and an overlong day stops
    // at 999999.
    for (const Case& c : std::vector<Case>{{"LEVEL1_1", true, 1, 1},
                                           {"LEVEL7_10", true, 7, 10},
                                           {"STORY7_1A", true, 7, 1},
                                           {"STORY_INTRO", false, 0, 0},
                                           {"", false, 0, 0},
                                           {"LEVEL3", true, 3, 0},
                                           {"LEVEL1_99999999999999", true, 1, 999999}}) {
        // No case expects -5, so the checks also prove that both outputs are written when nothing
        // is found.
        int world = -5;
        int day = -5;
        EXPECT_EQ(parseLevelName(c.name, world, day), c.found) << c.name;
        EXPECT_EQ(world, c.world) << c.name;
        EXPECT_EQ(day, c.day) << c.name;
    }
}

TEST(KavrinGlobals, DaysInEachWorld)
{
    kv::test::GlobalsGuard guard;
    EXPECT_EQ(daysInWorld(1), 4);
    EXPECT_EQ(daysInWorld(2), 6);
    for (int world = 3; world <= 7; ++world)
        EXPECT_EQ(daysInWorld(world), 10) << world;
    currentWorld = 2;
    // -1 asks for the current world, so the same call gives 6 in world 2 and 4 in world 1.
    EXPECT_EQ(daysInWorld(-1), 6);
    currentWorld = 1;
    EXPECT_EQ(daysInWorld(-1), 4);
}

TEST(KavrinGlobals, UpgradeDaysOfEveryWorld)
{
    kv::test::GlobalsGuard guard;
    const std::vector<std::vector<int>> upgradeDays = {
        {2, 3, 4},        // world 1: every day after the first
        {2, 4, 6},        // world 2: every even day
        {4, 7, 10},       // worlds 3 to 7: one day in three
    };
    for (int world = 1; world <= 7; ++world) {
        // Worlds 1 and 2 use rows 0 and 1; worlds 3 to 7 share row 2.
        const std::vector<int>& expected = upgradeDays[world < 3 ? world - 1 : 2];
        // Runs over every day, so the days without an upgrade are checked too: in world 3, day 1
        // must be false although it would fit the steps of three.
        for (int day = 1; day <= daysInWorld(world); ++day) {
            currentWorld = world;
            currentDay = day;
            const bool upgrade = std::find(expected.begin(), expected.end(), day) != expected.end();
            EXPECT_EQ(isUpgradeDay(), upgrade) << "world " << world << " day " << day;
        }
    }
}

TEST(KavrinGlobals, ReturnSceneName)
{
    kv::test::GlobalsGuard guard;
    setReturnSceneName("SCENE_MAP");
    EXPECT_EQ(returnSceneName, "SCENE_MAP");
}

TEST(WorldTables, NamesAndSectionsInAndOutOfRange)
{
    const char* upper[] = {"GREECE", "EGYPT", "SIAM", "TAHITI", "USA", "PERU", "ATLANTIS"};
    for (int world = 1; world <= 7; ++world) {
        std::string name = "x";
        getWorldName(world, name);
        EXPECT_EQ(name, upper[world - 1]);
        std::string section;
        // The output comes first here, while getWorldName takes the world first.
        getWorldSection(section, world);
        EXPECT_EQ(section, "level_" + worldLowerName(world));
    }
    std::string section;
    getWorldSection(section, 3);
    EXPECT_EQ(section, "level_siam");
    for (int world : {0, 8, -1, 100}) {
        // Starts filled to show that a world outside 1 to 7 clears the text instead of leaving the
        // old one.
        std::string name = "x";
        getWorldName(world, name);
        EXPECT_EQ(name, "") << world;
        section = "x";
        getWorldSection(section, world);
        EXPECT_EQ(section, "") << world;
        EXPECT_EQ(worldLowerName(world), "") << world;
    }
}

TEST(WorldTables, TextsAndCountsFromTheConstants)
{
    QZ2::createInstance<QZ2::BasicProperties>();
    QZ2::BasicProperties& constants = *QZ2::BasicProperties::instance;
    constants.setString("TEXT_COUNTRY5", "United States");
    constants.setInt("NUM_ARTIFACTS_USA", 12);
    constants.setInt("NUM_ARTIFACTS_GREECE", 9);
    constants.setInt("TIME_UNTIL_DIGGER_IMPATIENT", 8000);

    QZ2::UTF8String text = "old";
    getCountryText(text, 5);
    EXPECT_EQ(text.text, "United States");
    getCountryText(text, 8);
    EXPECT_EQ(text.text, "");
    // The constant's name is built from the world's upper-case name: world 5 is USA, so
    // NUM_ARTIFACTS_USA gives 12.
    EXPECT_EQ(artifactsInWorld(5), 12);
    EXPECT_EQ(artifactsInWorld(1), 9);
    EXPECT_EQ(artifactsInWorld(0), 0);
    EXPECT_EQ(artifactsInWorld(8), 0);
    EXPECT_EQ(diggerImpatienceTime(), 8000);

    QZ2::releaseInstance<QZ2::BasicProperties>();
    // Without the constants both lookups answer 0. The reference above is no longer valid here.
    EXPECT_EQ(artifactsInWorld(5), 0);
    EXPECT_EQ(diggerImpatienceTime(), 0);
}

TEST(WorldTables, StoryNamesAndSections)
{
    struct Case {
        int story;
        const char* name;
        const char* section;
    };
    // In these rows world w has its first story at 2w - 1 and its second at 2w: 13 and 14 belong
    // to world 7. Numbers 0 and 15 are the intro and the finish.
    for (const Case& c : std::vector<Case>{{0, "STORY_INTRO", "story_intro"},
                                           {1, "STORY1_1", "story_1"},
                                           {2, "STORY1_10", "story_1"},
                                           {3, "STORY2_1", "story_2"},
                                           {13, "STORY7_1", "story_7"},
                                           {14, "STORY7_10", "story_7"},
                                           {15, "STORY_FINISH", "story"}}) {
        std::string name;
        nameOfStory(c.story, name);
        EXPECT_EQ(name, c.name) << c.story;
        EXPECT_EQ(sectionOfStory(c.story), c.section) << c.story;
    }
    for (int story : {-1, 16, 1000}) {
        std::string name = "kept";
        nameOfStory(story, name);
        // Unlike getWorldName, nameOfStory leaves the text alone when the number is out of range,
        // so the caller keeps what it had.
        EXPECT_EQ(name, "kept") << story;
        EXPECT_EQ(sectionOfStory(story), "") << story;
    }
}

} // namespace
