#!/usr/bin/env bash
# Installs what is missing, checks the layers, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, builds every target once more with clang (so that
# neither compiler drifts), builds the fuzz targets and gives each a short run,
# and runs every test headless. Prints one line per stage; a stage's own output
# only when it fails, and of the tests only the failures and the summary.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KAVRIN_TEST_BUILD:-build/asan}
clangBuild=${KAVRIN_CLANG_BUILD:-build/clang}
fuzzSeconds=${FUZZ_SECONDS:-5}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# stage <title> <command...>: the command's output is kept aside and shown on failure.
stage() {
  local title=$1 start=$SECONDS
  shift
  printf '%s ... ' "$title"
  if "$@" >"$scratch/output" 2>&1; then
    echo "ok ($((SECONDS - start)) s)"
  else
    echo "FAILED"
    cat "$scratch/output"
    exit 1
  fi
}

stage "dependencies" scripts/install-deps.sh
# The three builds from scratch take about 3 GB; a full disk otherwise shows only
# as a linker's failure minutes later.
freeKb=$(df -Pk . | awk 'NR == 2 { print $4 }')
if [[ $freeKb =~ ^[0-9]+$ ]] && ((freeKb < 3 * 1024 * 1024)) && [[ ! -d $build ]]; then
  echo "note: $((freeKb / 1024)) MB free on this disk; the builds from scratch take about 3 GB"
fi
# Every folder includes only itself and the folders below it.
stage "layers" scripts/check-layers.sh
# Each test program links every library with the sanitizers' instrumentation, so
# the build is kept small on disk: line tables only (-g1, the sanitizers' reports
# keep their files and lines) and fixed-address programs (-no-pie, without a
# relocation table as large as their data).
stage "configure $build" cmake -S . -B "$build" -G Ninja -DKAVRIN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_EXE_LINKER_FLAGS=-no-pie
stage "build with sanitizers" cmake --build "$build" --parallel "$(nproc)"
# Every target (benchmarks too) with clang, warnings as errors: unoptimised and
# without debug information, since nothing runs from it.
stage "configure $clangBuild" cmake -S . -B "$clangBuild" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG=-g0 -DCMAKE_CXX_FLAGS_DEBUG=-g0 -DKAVRIN_BENCH=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
stage "build with clang" cmake --build "$clangBuild" --parallel "$(nproc)"
# A short run of every fuzz target keeps them built and working.
stage "fuzz targets (build, ${fuzzSeconds} s each)" env FUZZ_SECONDS="$fuzzSeconds" scripts/fuzz.sh

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
printf 'tests ... '
start=$SECONDS
if ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 600 >"$scratch/tests" 2>&1; then
  echo "ok ($((SECONDS - start)) s)"
  grep -E 'tests passed|Total Test time' "$scratch/tests"
else
  echo "FAILED"
  # Everything but the lines of tests that started and passed: the failures'
  # output, then the summary, which stays the last thing printed.
  grep -v -E '^ *Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed ' "$scratch/tests"
  exit 1
fi
