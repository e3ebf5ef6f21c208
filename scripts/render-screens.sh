#!/usr/bin/env bash
# Plays through the game's own screens headless and saves what a player sees into
# numbered PNG files, one folder to look through: the opening, the menu and its
# dialogs, the stories, the map and a day of each country played through, the
# crew at work and the day's end (see tools/screens).
# Usage: scripts/render-screens.sh [output folder] [--no-menu-dialogs] [--quick] [LEVELw_d ...]
#        (default: build/screens; one day of each country; --quick: a glance at each day)
# The exit status is the check: non-zero when the tour gets stuck, a day it plays to
# its end is lost, a picture cannot
# be saved, or the game logs a fault (a resource the index lacks, one that did not
# load, an unknown class or scene, a file it cannot read).
set -euo pipefail
cd "$(dirname "$0")/.."
usage() { sed -n '2,11s/^# \{0,1\}//p' "$0"; }
case "${1:-}" in
  -h | --help) usage; exit 0 ;;
  -*) ;; # options first: the default folder (it is emptied, so never an option)
  *) out=$1; shift ;;
esac
build=${KAVRIN_RUN_BUILD:-build/release}
out=${out:-build/screens}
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
