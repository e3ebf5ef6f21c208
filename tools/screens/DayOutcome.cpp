/*
 * Judges one day's result and words why it was lost, giving none for a won day or one not played
 * to its end.
 */
#include "tools/screens/DayOutcome.h"

namespace kvtools {

std::optional<std::string> lostDayFinding(const DayOutcome& outcome)
{
    if (!outcome.played)
        return std::nullopt;
    std::string why;
    if (!outcome.allHolesFinished)
        why = "holes left unfinished";
    // Funds equal to the goal pass, and a day failing both ways names both reasons.
    if (outcome.funds < outcome.goal)
        why += std::string(why.empty() ? "" : ", ") + "funds " + std::to_string(outcome.funds) + " under the goal " +
               std::to_string(outcome.goal);
    if (why.empty())
        return std::nullopt;
    return outcome.day + " lost: " + why;
}

} // namespace kvtools
