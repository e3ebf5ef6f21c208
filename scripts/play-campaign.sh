#!/usr/bin/env bash
# Plays the whole campaign with the campaign player (tools/campaign): the real game
# as one new player from the name entry to the finale and the trophy room, all 60
# days won with the day bot's good play, each session of the game a process of its
# own, and between days, at moments the seed draws, the game quit and started again,
# killed and started again, the player switched and chosen again, a day replayed and
# a setting changed; after every step the saved progress, high scores and settings
# and what the screen shows are checked. Prints a summary: days won, scenes reached
# and the expected ones not reached, what was survived, and the faults (each with its
# step and seed); the exit status is 1 on any fault.
# Usage: scripts/play-campaign.sh [--coverage] [--seed S] [--short] [--each N]
#   --coverage  builds game/ with gcov line counts (build/coverage) and adds a summary
#               of game/'s line coverage and the functions of game/ never entered
#               (gcovr, from Debian, installed when missing)
#   --short     the test command's short campaign (two countries, a restart, a kill,
#               a switch of player), begun from prepared progress
set -euo pipefail
cd "$(dirname "$0")/.."
coverage=""
args=()
for arg in "$@"; do
  if [ "$arg" = "--coverage" ]; then coverage=1; else args+=("$arg"); fi
done
if [ -n "$coverage" ]; then
  build=${KAVRIN_COVERAGE_BUILD:-build/coverage}
  if [ -z "${KAVRIN_SKIP_DEPS:-}" ]; then scripts/install-deps.sh gcovr; fi
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRIN_LTO=OFF -DKAVRIN_TESTS=OFF \
      -DKAVRIN_COVERAGE=ON >/dev/null
  fi
else
  build=${KAVRIN_RUN_BUILD:-build/release}
  if [ -z "${KAVRIN_SKIP_DEPS:-}" ]; then scripts/install-deps.sh; fi
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAVRIN_TESTS=OFF >/dev/null
  fi
fi
cmake --build "$build" --parallel "${KAVRIN_JOBS:-4}" --target kv_campaign Kavrin_Final >/dev/null
if [ -n "$coverage" ]; then
  # Counts of this run only.
  find "$build" -name '*.gcda' -delete
fi
# A scratch home: the campaign makes its players and must not touch the user's own.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
status=0
HOME=$home XDG_DATA_HOME=$home/share XDG_CONFIG_HOME=$home/config \
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
  "$build/tools/kv_campaign" --work "$home/work" "${args[@]}" || status=$?
if [ -n "$coverage" ]; then
  # Every session adds its counts (a session about to be killed writes them first).
  gcovr --root . --filter 'game/' --json "$home/coverage.json" "$build" >/dev/null
  python3 - "$home/coverage.json" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
lines = covered = 0
functions = 0
never = []
per_file = []
for f in sorted(data["files"], key=lambda f: f["file"]):
    fl = [l for l in f["lines"] if not l.get("gcovr/noncode")]
    n = len(fl)
    c = sum(1 for l in fl if l["count"] > 0)
    lines += n
    covered += c
    per_file.append((f["file"], c, n))
    for fn in f.get("functions", []):
        functions += 1
        if fn["execution_count"] == 0:
            never.append((f["file"], fn["lineno"], fn["name"]))
print("\ngame/ line coverage: %d of %d lines, %.1f%%" % (covered, lines, 100.0 * covered / max(lines, 1)))
for name, c, n in per_file:
    print("  %-45s %5d / %5d  %5.1f%%" % (name, c, n, 100.0 * c / max(n, 1)))
print("functions of game/ entered: %d of %d" % (functions - len(never), functions))
print("functions of game/ never entered: %d" % len(never))
for file, line, name in never:
    print("  %s:%d %s" % (file, line, name))
PY
fi
exit $status
