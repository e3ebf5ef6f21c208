#pragma once
// The real crew on the camp fixture: the pictures and constants the diggers,
// pickers and the thief read, so that they walk, dig, pick, eat and hypnotise with
// the level's own holes. A test adds them in its SetUp, before it builds the camp
// (the level reads its score amounts when it is made). Main thread only.
#include <string>
#include <utility>
#include <vector>

#include "CampFixture.h"
#include "framework/core/BasicProperties.h"

namespace kv::test {

// Every look of every digger colour and picker type, one size for all (20 x 40 px
// unless asked otherwise; the area tests use the current picture's height), with
// the frame counts of the strokes.
// The crew's looks, every frame `width` x `height`; with `wideStrokes` the strokes are
// as much wider as the game's (a dig 15 px, a pickaxe's swing 32 px).
inline std::vector<CampPicture> crewPictures(int width = 20, int height = 40, bool wideStrokes = false)
{
    static const std::vector<std::string> names = [] {
        const char* diggerLooks[] = {"WAIT", "ASK",   "WALK_BACK", "WALK_FRONT", "WALK_SIDE", "DIG",
                                     "DIZZY", "EAT",  "DRINK",     "HYPNO",      "ACTIVITY",  "IMPATIENT",
                                     "CELEBRATE", "WIN", "LOSE"};
        const char* pickerLooks[] = {"WAIT", "ASK",   "WALK_BACK", "WALK_FRONT", "WALK_SIDE", "PICK", "DIZZY",
                                     "EAT",  "DRINK", "HYPNO",     "PANIC",      "CELEBRATE", "WIN",  "LOSE",
                                     "IMPATIENT"};
        std::vector<std::string> out;
        for (const char* gender : {"MALE", "FEMALE"})
            for (int colour = 1; colour <= 4; ++colour)
                for (const char* look : diggerLooks)
                    out.push_back("DIGGER_" + std::string(gender) + std::to_string(colour) + "_" + look);
        for (int type = 1; type <= 3; ++type)
            for (const char* look : pickerLooks)
                out.push_back("PICKER" + std::to_string(type) + "_" + look);
        return out;
    }();
    std::vector<CampPicture> pictures;
    for (const std::string& name : names) {
        const bool stroke = name.ends_with("_DIG") || name.ends_with("_PICK");
        const int wider = !wideStrokes ? 0 : name.ends_with("_DIG") ? 15 : name.ends_with("_PICK") ? 32 : 0;
        pictures.push_back({name.c_str(), stroke ? 3 : 2, width + wider, height});
    }
    pictures.push_back({"DIGGER_SHOVEL", 1, 8, 20});
    pictures.push_back({"GNEAUGOOD_HYPNO_SPIRAL", 2, 16, 16});
    for (const char* thief : {"GNEAUGOOD_STEAL_ITEM", "GNEAUGOOD_STEAL_ARTIFACT", "GNEAUGOOD_HYPNO",
                              "GNEAUGOOD_STUNNED", "GNEAUGOOD_HYPNO_HEAD_STATIC", "GNEAUGOOD_HYPNO_HEAD_SNICKER"})
        pictures.push_back({thief, 3, 24, 40});
    return pictures;
}

// Constants of the crew and the thief: needs far off unless a test brings them
// near, short strokes (a letter of dirt takes 16 x 20 ms), quick walks.
inline void setCrewConstants()
{
    QZ2::BasicProperties& c = *QZ2::BasicProperties::instance;
    for (const char* kind : {"DIGGER_MALE_", "DIGGER_FEMALE_", "PICKER_"}) {
        const std::string k = kind;
        c.setInt(k + "WALKSPEED", 400);
        c.setInt(k + "HUNGER_BASE", 100000);
        c.setInt(k + "HUNGER_RANGE", 2);
        c.setInt(k + "THIRST_BASE", 100000);
        c.setInt(k + "THIRST_RANGE", 2);
        c.setInt(k + "HUNGER_DIZZY", 5000);
        c.setInt(k + "THIRST_DIZZY", 6000);
    }
    const std::pair<const char*, int> values[] = {
        {"DIGGER_MALE_DIG_FRAMESPEED", 20},
        {"DIGGER_FEMALE_DIG_FRAMESPEED", 20},
        {"DIGGER_MALE_ACTIVITY_FRAMESPEED", 50},
        {"DIGGER_FEMALE_ACTIVITY_FRAMESPEED", 50},
        {"PICKER_PICK_FRAMESPEED", 20},
        {"DIGGER_DIZZY_FRAMESPEED", 50},
        {"PICKER_DIZZY_FRAMESPEED", 50},
        {"DIGGER_EATDRINK_FRAMESPEED", 20},
        {"PICKER_EATDRINK_FRAMESPEED", 20},
        {"DIGGER_EATDRINK_NUMLOOPS", 1},
        {"PICKER_EATDRINK_NUMLOOPS", 1},
        {"DIGGER_WALK_PIXELS_PER_FRAME", 10},
        {"PICKER_WALK_PIXELS_PER_FRAME", 10},
        {"DIGGER_CELEBRATE_FRAMESPEED", 20},
        {"TIME_PICKER_IDLE_FRAMESPEED", 100},
        {"TIME_PICKER_IDLE_FRAMESPEED_IMPATIENT", 50},
        {"DIGGER_MIN_FORCE_HUNGER_THRESHOLD", 3000},
        {"WORKER_MIN_HUNGER_AFTER_PLACEMENT", 1000},
        {"TIME_DIGGER_WORK_BREAK", 200},
        {"TIME_UNTIL_DIGGER_IMPATIENT", 60000},
        {"TIME_PANIC_ANIMATION_MIN", 100},
        {"TIME_PANIC_ANIMATION_MAX", 200},
        {"GNEAUGOOD_HYPNO_SPIRAL_FRAMESPEED", 50},
        {"GNEAUGOOD_TENT_X", -100},
        {"GNEAUGOOD_TENT_Y", 40},
        {"GNEAUGOOD_POOF_FRAMESPEED", 10},
        {"GNEAUGOOD_HYPNO_FRAMESPEED", 10},
        {"GNEAUGOOD_SNICKER_FRAMESPEED", 10},
        // Score amounts told apart by their sums.
        {"SCORE_PLACE_DIGGER", 1},
        {"SCORE_PENALTY_PLACE_DIGGER", 2},
        {"SCORE_MATCH_DIGGER_COLOR", 4},
        {"SCORE_DIGGER_LOVE_MATCH", 8},
        {"SCORE_COOKIE_GIVES_FOOD", 16},
        {"SCORE_PENALTY_COOKIE_GIVES_FOOD", 32},
        {"SCORE_GNEAUGOOD_STEALS_ARTIFACT", 64},
    };
    for (const auto& [key, value] : values)
        c.setInt(key, value);
}

} // namespace kv::test
