#!/usr/bin/env bash
# Plays the screen tour again and again with glibc's own heap checks on, to catch a
# heap fault that shows only now and then (a double free, a write past a block).
# On Debian 12's glibc, MALLOC_CHECK_ and the glibc.malloc.check tunable check
# nothing unless the debugging allocator libc_malloc_debug.so.0 is preloaded: this
# script preloads it, turns the checks on, and fills freed and fresh blocks with a
# pattern so that a use after free reads garbage instead of the old values.
# Usage: scripts/heap-check.sh [runs] [tour arguments]   (default: 5 runs of LEVEL7_10)
# Prints one line a run (its exit status, the signal that ended it, its time) and a
# summary; the logs of runs that failed stay in build/heap-check. Exit status 1 when
# any run failed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KAVRIN_RUN_BUILD:-build/release}
runs=${1:-5}
shift || true
tour=("$@")
[ ${#tour[@]} -gt 0 ] || tour=(LEVEL7_10)
debugAllocator=$(ldconfig -p | awk '/libc_malloc_debug\.so\.0 .*x86-64/ { print $NF; exit }')
if [ -z "$debugAllocator" ]; then
  echo "heap-check: libc_malloc_debug.so.0 not found (it comes with libc6)" >&2
  exit 2
fi
if [ -z "${KAVRIN_SKIP_DEPS:-}" ]; then scripts/install-deps.sh; fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRIN_TESTS=OFF >/dev/null
fi
cmake --build "$build" --parallel "${KAVRIN_JOBS:-4}" --target kv_screens Kavrin_Final >/dev/null
logs=$build/heap-check
rm -rf "$logs"
mkdir -p "$logs"
failed=0
for run in $(seq 1 "$runs"); do
  home=$(mktemp -d)
  start=$SECONDS
  status=0
  HOME=$home XDG_DATA_HOME=$home/share XDG_CONFIG_HOME=$home/config \
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 \
    LD_PRELOAD="$debugAllocator" MALLOC_CHECK_=3 \
    GLIBC_TUNABLES=glibc.malloc.check=3:glibc.malloc.perturb=165 \
    "$build/tools/kv_screens" "$home/screens" "${tour[@]}" >"$logs/run-$run.log" 2>&1 || status=$?
  rm -rf "$home"
  if [ "$status" -eq 0 ]; then
    rm -f "$logs/run-$run.log"
    echo "run $run: passed, $((SECONDS - start)) s"
  else
    failed=$((failed + 1))
    reason="exit $status"
    [ "$status" -gt 128 ] && reason="signal $((status - 128))"
    echo "run $run: FAILED ($reason), $((SECONDS - start)) s, log $logs/run-$run.log"
  fi
done
echo "$((runs - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
