#!/usr/bin/env bash
# Plays whole days of the game with the day bot (tools/daybot) and prints one row a
# day and seed: won or lost, funds against the goal and expert marks, the time used
# of the day's clock, artifacts found, the thief's deeds and how often he was chased.
# Usage: scripts/play-days.sh [--seeds N] [--first-seed S] [--check] [--random | --human]
#        [--pictures DIR] [--time-up-break none|pause|menu|focus] [LEVELw_d ...]
#        (default: all 60 days, three seeds each)
# --random plays as a careless player who clicks at anything at any time, checks the
# day's rules every frame and fails when one breaks (each is told with the day, the
# seed and the frame).
# --time-up-break holds the game as its clock runs out on a busy camp and checks that
# the day's end leaves nothing behind (tools/daybot/TimeUpBreak.h).
# --human plays at a good human's pace: each thing answered 0.4 to 1 s after it shows,
# a click a second at most, some clicks a few pixels off (the last column counts them).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KAVRIN_RUN_BUILD:-build/release}
if [ -z "${KAVRIN_SKIP_DEPS:-}" ]; then scripts/install-deps.sh; fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRIN_TESTS=OFF >/dev/null
fi
cmake --build "$build" --parallel "${KAVRIN_JOBS:-4}" --target kv_daybot Kavrin_Final >/dev/null
# A scratch home: the bot makes a player and must not touch the user's own.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME=$home XDG_DATA_HOME=$home/share XDG_CONFIG_HOME=$home/config \
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
  "$build/tools/kv_daybot" "$@"
