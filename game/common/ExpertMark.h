#pragma once
// The one rule for a day's expert mark, shared by the funds floor and its
// celebration, the day's end (its result text and stamp) and the world map's star.
//
// Funds reach the mark at the mark itself, as they reach the goal: once passed the
// floor holds funds at exactly the mark after a loss, and a mark held there still
// counts, so a day that ends "expert" always gets its star.

// The funds have reached the expert mark.
[[nodiscard]] constexpr bool expertMarkReached(int funds, int expertMark) { return funds >= expertMark; }

// A day's expert star: the day was won (its best total is above 0, the total of an
// open day being 0) and that total reached the expert mark stored with it.
[[nodiscard]] constexpr bool expertStarEarned(int bestTotal, int expertMark)
{
    return bestTotal > 0 && expertMarkReached(bestTotal, expertMark);
}
