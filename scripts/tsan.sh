#!/usr/bin/env bash
# ThreadSanitizer run, before each release: builds every test program with clang and
# -fsanitize=thread in build/tsan (KAVRIN_TSAN_BUILD) and runs each whole, once in
# order and once shuffled. The GL driver's rasteriser runs on the calling thread, so
# none of its reports needs suppressing; the system libraries' own reports that do
# are in tests/support/tsan.supp, each with its reason; a report in our code fails
# the run. Prints one line per program and a summary. Arguments
# name test programs to build and run instead of all (e.g. test_host).
# Takes a while: the build is a full one, and the tests run 5 to 15 times slower.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KAVRIN_TSAN_BUILD:-build/tsan}
jobs=${KAVRIN_TSAN_JOBS:-$(nproc)}
scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DKAVRIN_LTO=OFF \
  -DCMAKE_C_FLAGS_DEBUG="-O1 -g" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DCMAKE_C_FLAGS="-fsanitize=thread" -DCMAKE_CXX_FLAGS="-fsanitize=thread" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
programs=${*:-$(sed -n 's/^kv_test_folder(\([^ )]*\).*/\1/p' tests/CMakeLists.txt | tr / _ | sed 's/^/test_/')}
# The end-to-end programs start the game's program and read the built data folder,
# and the synthesiser's test measures the sounds in it: the game (which depends on
# the data folder) is built with them.
targets=$programs
if [[ $programs =~ (^|[[:space:]])test_(e2e|tools_synth) ]]; then
  targets="$targets Kavrin_Final"
fi
# shellcheck disable=SC2086
cmake --build "$build" --parallel "$jobs" --target $targets >/dev/null

# The software rasteriser draws on the calling thread and the driver keeps no shader
# cache on disk: the rasteriser's worker threads and the cache's writer threads sync
# through the uninstrumented driver in ways the sanitizer reports as races (on every
# frame, and at the cache's shut-down), and without them nothing of the driver needs
# suppressing (tests/support/tsan.supp).
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=0 \
  MESA_SHADER_CACHE_DISABLE=true
export KAVRIN_SOURCE_DIR=$PWD KAVRIN_BINARY_DIR=$PWD/$build
export TSAN_OPTIONS="suppressions=$PWD/tests/support/tsan.supp second_deadlock_stack=1 halt_on_error=0 exitcode=66"
logs=$build/tsan-logs
rm -rf "$logs"
mkdir -p "$logs"
failed=0
for program in $programs; do
  for order in ordered shuffled; do
    flags=()
    [[ $order == shuffled ]] && flags=(--gtest_shuffle)
    log=$logs/$program.$order.log
    start=$SECONDS
    status=0
    tests/support/with-scratch.sh "$build/tests/$program" "${flags[@]}" >"$log" 2>&1 || status=$?
    reports=$(grep -c '^WARNING: ThreadSanitizer' "$log" || true)
    passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?.*/\1/p' "$log")
    echo "$program $order: exit $status, ${passed:-0} passed, $reports report(s), $((SECONDS - start)) s"
    if [[ $status -ne 0 ]]; then
      failed=$((failed + 1))
      grep -E '^\[  FAILED  \]|^(WARNING|ERROR|SUMMARY): ThreadSanitizer' "$log" | sort | uniq -c | head -20
    fi
  done
done
echo "$failed run(s) failed; logs in $logs"
[[ $failed -eq 0 ]]
