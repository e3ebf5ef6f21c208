#pragma once
// Per-world names, resource sections, texts and counts, and the names and sections
// of the stories. A world outside 1..7 has no entry: its names and sections are
// empty and its counts 0, so no look-up indexes past a table.
//
// Texts and constants come from the basic properties (0 or empty without them).
// Main thread only.
#include <string>

#include "framework/core/UTF8String.h"

// The upper-case world name ("GREECE"), used in resource and constant names.
void getWorldName(int world, std::string& name);
// The lower-case world name ("greece").
[[nodiscard]] std::string worldLowerName(int world);
// "level_" and the lower-case world name: the world's level graphics section.
void getWorldSection(std::string& section, int world);
// Queues (without waiting) what a day of the world draws from: the day's screen,
// the camp, which loads behind the menu and may not be in yet, and the world's
// section. Nothing without a resource manager.
void queueDaySections(int world);
// The localised country name, the text "TEXT_COUNTRY<world>".
void getCountryText(QZ2::UTF8String& text, int world);
// The constant "NUM_ARTIFACTS_<WORLD>": how many artifact pictures the world has.
[[nodiscard]] int artifactsInWorld(int world);
// The constant "TIME_UNTIL_DIGGER_IMPATIENT" (ms).
[[nodiscard]] int diggerImpatienceTime();

// Stories are numbered 0..15: 0 the introduction, 2w - 1 before day 1 of world w,
// 2w after its last day, 15 the finale.
inline constexpr int kStoryCount = 16;
// The story's scene name; a number outside 0..15 leaves the name unchanged.
void nameOfStory(int story, std::string& name);
// The story's resource section; empty for a number outside 0..15.
[[nodiscard]] std::string sectionOfStory(int story);
// The story's number from its scene name: "STORY_INTRO" 0, "STORY_FINISH" 15, -1
// for a name not starting with "STORY"; else the first run of digits is the world
// w and the next (or one at the very end) the day d, each 1 when missing: 2w for
// day 10, else 2w + d - 2. "STORY7_1A" is 13, like "STORY7_1".
[[nodiscard]] int idOfStory(const std::string& sceneName);

// The card mini-game's card back of the world: "MINIGAME_CARD_BACK_<WORLD>", or
// with `animated` the turn animation "MINIGAME_CARD_BACK_ANI_<WORLD>", in the
// section "minigame_<world>". Empty outside worlds 1..7.
void minigameCardBackName(int world, bool animated, std::string& name, std::string& section);
