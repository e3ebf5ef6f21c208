#pragma once
// The trophy rules the trophy room and the level's day end share: trophies 1 to 11
// reward the artifacts found over all days (each has a threshold constant),
// trophy 12 finishing the game (a result on the last day of the last world).
// Reads the basic properties and the given player record. Main thread only.
class KavrinPlayer;

inline constexpr int kTrophyCount = 12;
inline constexpr int kFinalTrophy = 12;

// The constant "TROPHY_NUM_ARTIFACTS_<n>" for n = 1..11; -100 for trophy 12; 0
// for any other number.
[[nodiscard]] int trophyThreshold(int trophy);
// How many of trophies 1..11 the artifact count earns, counting in order and
// stopping at the first threshold the count falls short of.
[[nodiscard]] int trophiesEarned(int artifactCount);
// Trophy 1..11: the player's artifact total reaches its threshold; trophy 12:
// the player has a result on day 10 of world 7.
[[nodiscard]] bool isTrophyEarned(const KavrinPlayer& player, int trophy);
// Trophy 1..11: up to the player's last presented trophy; 12: its flag.
[[nodiscard]] bool isTrophyPresented(const KavrinPlayer& player, int trophy);
// Whether the player has a result on the game's last day.
[[nodiscard]] bool hasFinishedGame(const KavrinPlayer& player);
