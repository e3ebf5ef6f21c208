#!/usr/bin/env bash
# Plays through the game's own screens headless and saves what a player sees into
# numbered PNG files, one folder to look through: the opening, the menu and its
# dialogs, the stories, the map and days of the dig site (see tools/screens).
# Usage: scripts/render-screens.sh [output folder] [LEVELw_d ...]
#        (default: build/screens; LEVEL1_1 LEVEL4_4 LEVEL7_10)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KAVRIN_RUN_BUILD:-build/release}
out=${1:-build/screens}
shift || true
if [ -z "${KAVRIN_SKIP_DEPS:-}" ]; then scripts/install-deps.sh; fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRIN_TESTS=OFF >/dev/null
fi
cmake --build "$build" --parallel "${KAVRIN_JOBS:-4}" --target kv_screens Kavrin_Final
rm -rf "$out"
# A scratch home: the tour makes a player and must not touch the user's own.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME=$home XDG_DATA_HOME=$home/share XDG_CONFIG_HOME=$home/config \
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 \
  "$build/tools/kv_screens" "$out" "$@"
echo "Screens in $out"
