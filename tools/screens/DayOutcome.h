#pragma once
// Whether a day the screen tour played through was won, apart from the game: a day
// is won when every hole was finished and the funds reached the goal, as the day
// bot counts it. A day the tour only glanced at (its clock run out early) is not
// judged.
#include <optional>
#include <string>

namespace kvtools {

struct DayOutcome {
    std::string day;       // "LEVEL3_5"
    bool played = true;    // played to its end, not cut short
    bool allHolesFinished = false;
    int funds = 0;
    int goal = 0;
};

// "<day> lost: ..." when a played day was lost, else none.
std::optional<std::string> lostDayFinding(const DayOutcome& outcome);

} // namespace kvtools
