#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Every folder includes only itself and the folders below it.
scripts/check-layers.sh
build=${KAVRIN_TEST_BUILD:-build/asan}
cmake -S . -B "$build" -G Ninja -DKAVRIN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" --parallel "$(nproc)"
# A short run of every fuzz target keeps them built and working.
FUZZ_SECONDS=${FUZZ_SECONDS:-5} scripts/fuzz.sh
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# The test summary stays the last thing printed.
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 600
