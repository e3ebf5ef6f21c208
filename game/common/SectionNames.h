#pragma once
// The resource sections the game's code names itself (the screens name theirs in data).

// The dig site's pictures, sounds and fonts: the camp, its crew and the day's interface.
inline constexpr const char* kKavrinSection = "kavrin";
// The three full-screen end-of-day pictures: never queued, the one a day ends with
// loads when it is shown.
inline constexpr const char* kDayResultSection = "day_result";
