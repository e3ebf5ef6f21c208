/*
 * Turns an artifact total into trophies through one threshold per number, and judges the final
 * trophy apart, by the result stored for the last day.
 */
#include "game/common/TrophyRules.h"

#include <string>

#include "game/common/GameResources.h"
#include "game/common/KavrinPlayer.h"

int trophyThreshold(int trophy)
{
    if (trophy == kFinalTrophy)
        return -100;
    if (trophy < 1 || trophy > kFinalTrophy)
        return 0;
    return gameConstant("TROPHY_NUM_ARTIFACTS_" + std::to_string(trophy));
}

int trophiesEarned(int artifactCount)
{
    int earned = 0;
    // With thresholds 5, 10 and 20, a count of 12 passes two and stops at the third, so 2 is
    // returned.
    while (earned < kFinalTrophy - 1 && artifactCount >= trophyThreshold(earned + 1))
        ++earned;
    return earned;
}

bool hasFinishedGame(const KavrinPlayer& player) { return player.level(kWorldCount, kMaxDaysInWorld).total > 0; }

bool isTrophyEarned(const KavrinPlayer& player, int trophy)
{
    if (trophy == kFinalTrophy)
        return hasFinishedGame(player);
    // The range check must come first: trophyThreshold answers 0 for an unknown number, which a
    // total of 0 would already reach.
    return trophy >= 1 && trophy < kFinalTrophy && player.totalArtifacts() >= trophyThreshold(trophy);
}

bool isTrophyPresented(const KavrinPlayer& player, int trophy)
{
    if (trophy == kFinalTrophy)
        return player.sawFinalTrophy;
    return trophy >= 1 && trophy < kFinalTrophy && player.lastTrophy >= trophy;
}
