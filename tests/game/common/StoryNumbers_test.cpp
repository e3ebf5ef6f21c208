// Story numbers from scene names, and back.
#include <gtest/gtest.h>

#include <string>

#include "game/common/WorldTables.h"

namespace {

TEST(StoryNumbers, NamesGiveTheirNumbers)
{
    // World w gives 2 x (w - 1) + 1 for its first day and one more for day 10, so STORY7_10 is 14.
    // The huge world number is held at 999999: 2 x 999998 + 1 = 1999997.
    const std::pair<const char*, int> cases[] = {
        {"STORY_INTRO", 0}, {"STORY1_1", 1},  {"STORY1_10", 2},  {"STORY3_1", 5},       {"STORY3_10", 6},
        {"STORY7_1", 13},   {"STORY7_1A", 13}, {"STORY7_10", 14}, {"STORY_FINISH", 15},  {"SCENE_MAP", -1},
        {"LEVEL2_1", -1},   {"STORY", 1},      {"STORY4", 4},     {"STORY99999999_1", 1999997},
    };
    for (const auto& [name, number] : cases)
        EXPECT_EQ(idOfStory(name), number) << name;
}

TEST(StoryNumbers, EveryStoryNameReadsBackAsItsNumber)
{
    // Starts at 0 to include the intro, whose name has no world number.
    for (int story = 0; story < kStoryCount; ++story) {
        std::string name;
        nameOfStory(story, name);
        EXPECT_EQ(idOfStory(name), story) << name;
    }
    EXPECT_EQ(sectionOfStory(idOfStory("STORY3_10")), "story_3");
}

} // namespace
