#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and gives them a short run side by side, each over its seed
# corpus (fuzz/corpus/<name>). FUZZ_SECONDS sets the run length (default 10).
# New inputs go to a temporary folder; the seeds in the repository stay as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KAVRIN_FUZZ_BUILD:-build/fuzz}
seconds=${FUZZ_SECONDS:-10}
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRIN_FUZZ=ON -DKAVRIN_TESTS=OFF \
  -DCMAKE_C_FLAGS="-fsanitize=address,fuzzer-no-link" \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,fuzzer-no-link" >/dev/null
# As in the test environment: the runtime does not guess dynamic TLS block sizes (its
# guess can crash the leak check at exit).
export ASAN_OPTIONS="${ASAN_OPTIONS:-intercept_tls_get_addr=0}"
names=()
for corpus in fuzz/corpus/*/; do names+=("$(basename "$corpus")"); done
# All targets in one build (their shared libraries once, every core busy), then all
# runs side by side, each on its own core; their last lines are told in order.
cmake --build "$build" --parallel "$(nproc)" --target "${names[@]/#/fuzz_}" >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
pids=()
for name in "${names[@]}"; do
  mkdir -p "$scratch/$name"
  "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 \
    "$scratch/$name" "fuzz/corpus/$name/" >"$scratch/$name.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!names[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz: $name for ${seconds}s: $(tail -1 "$scratch/$name.log")"
  else
    echo "fuzz: $name FAILED"
    tail -40 "$scratch/$name.log"
    failed=1
  fi
done
exit $failed
