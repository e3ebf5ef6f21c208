#pragma once
// The one rule for a day's goal, shared by the funds floor and its celebration,
// the goal label, the day's result (stamp, text, trophy, record) and the figures'
// win or lose animations.
//
// Funds reach the goal at the goal itself: the floor holds funds at exactly the
// goal after a loss, and a day that ends there is won.

// The funds have reached the day's goal.
[[nodiscard]] constexpr bool goalReached(int funds, int goal) { return funds >= goal; }
