// The screen tour's verdict on a day it played: lost days fail the tour, won ones
// and days it only glanced at do not.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tools/screens/DayOutcome.h"

namespace {

using kvtools::DayOutcome;

struct Case {
    const char* what;
    DayOutcome outcome;
    const char* finding; // none when null
};

TEST(DayOutcome, LostPlayedDaysAreFindings)
{
    const Case cases[] = {
        {"won with room", {"LEVEL3_5", true, true, 1200, 788}, nullptr},
        {"won on the goal itself", {"LEVEL3_5", true, true, 788, 788}, nullptr},
        {"under the goal", {"LEVEL3_5", true, true, 787, 788}, "LEVEL3_5 lost: funds 787 under the goal 788"},
        {"holes left", {"LEVEL7_10", true, false, 4000, 3340}, "LEVEL7_10 lost: holes left unfinished"},
        {"both", {"LEVEL7_10", true, false, 485, 3340},
         "LEVEL7_10 lost: holes left unfinished, funds 485 under the goal 3340"},
        {"only glanced at", {"LEVEL7_10", false, false, 485, 3340}, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kvtools::lostDayFinding(c.outcome),
                  c.finding ? std::optional<std::string>(c.finding) : std::nullopt)
            << c.what;
}

} // namespace
