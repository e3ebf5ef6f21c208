#!/usr/bin/env bash
# Draws the data set headless with the game's own renderer into PNG pages, one
# folder to look through: fonts with sample texts, every image resource frame by
# frame, a dialog built from the painter's parts, the splash pictures.
# Usage: scripts/render-data.sh [output folder]   (default: build/preview)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${KAVRIN_RUN_BUILD:-build/release}
out=${1:-build/preview}
# Configured once; after that the build itself re-runs CMake when a list changes.
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRIN_TESTS=OFF >/dev/null
fi
cmake --build "$build" --parallel "$(nproc)" --target kv_preview
rm -rf "$out"
# A scratch home: the preview starts the game's services, which must neither write
# into the user's own game folders nor meet the instance lock of a running game.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME=$home XDG_DATA_HOME=$home/share XDG_CONFIG_HOME=$home/config \
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 "$build/tools/kv_preview" "$out"
echo "Pages in $out"
