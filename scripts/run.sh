#!/usr/bin/env bash
# Installs what is missing, builds the game, lays out its data folder and starts it
# in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${KAVRIN_RUN_BUILD:-build/release}
# Configured once; after that the build itself re-runs CMake when a list changes.
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRIN_TESTS=OFF >/dev/null
fi
cmake --build "$build" --parallel "$(nproc)" --target Kavrin_Final
exec "$build/bin/Kavrin_Final"
