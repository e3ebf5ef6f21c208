#!/usr/bin/env bash
# Resident memory of a played day: the day bot plays the full camp (LEVEL3_5, seed 1) with
# every frame drawn on the GL device under SDL's offscreen driver, and the process's
# resident memory is sampled every 0.25 s. Prints one line per program: resident memory
# during the day (median), its peak over the whole run (the start-up's included), the
# peak from the day's first frame on (the time of the day bot's first picture), the last
# sample (the day's end dialogs) and the process CPU over all threads; with DAY_MEMORY_TRACE=<file> also every sample
# (seconds, KB, CPU ticks) in <file>.<program's build folder>.<pass>. Several programs run alternately, `passes` times each.
# Usage: scripts/day-memory.sh [passes] <kv_daybot> [<another kv_daybot> ...]
#        (the data folder beside each program's own folder is the one it reads)
# A Release build: cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release
#   -DKAVRIN_TESTS=OFF && cmake --build build/rel --target kv_daybot Kavrin_Final
set -euo pipefail
passes=1
if [[ ${1:-} =~ ^[0-9]+$ ]]; then passes=$1; shift; fi
if [ $# -eq 0 ]; then
  echo "usage: scripts/day-memory.sh [passes] <kv_daybot> [...]" >&2
  exit 2
fi
level=${DAY_MEMORY_LEVEL:-LEVEL3_5}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

run_one() {
  local program=$1 home=$scratch/home trace=$scratch/trace
  rm -rf "$home" "$scratch/pictures" && mkdir -p "$home"
  HOME=$home XDG_DATA_HOME=$home/share XDG_CONFIG_HOME=$home/config \
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    "$program" --seeds 1 --pictures "$scratch/pictures" "$level" >"$scratch/out" 2>"$scratch/err" &
  local pid=$! start=$EPOCHREALTIME
  : >"$trace"
  while kill -0 "$pid" 2>/dev/null; do
    local rss
    rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
    local cpu
    cpu=$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || true)
    [ -n "$rss" ] && echo "$(bc <<<"$EPOCHREALTIME - $start") $rss ${cpu:-0}" >>"$trace"
    sleep 0.25
  done
  wait "$pid" || { echo "$program failed:" >&2; tail -5 "$scratch/err" >&2; return 1; }
  # The day bot writes its first picture at the day's first frame.
  local first
  first=$(ls -tr "$scratch/pictures" | head -1)
  local day_start=0
  [ -n "$first" ] && day_start=$(bc <<<"$(stat -c %.9Y "$scratch/pictures/$first") - $start")
  [ -n "${DAY_MEMORY_TRACE:-}" ] && cp "$trace" "${DAY_MEMORY_TRACE}.$(basename "$(dirname "$(dirname "$program")")").$2"
  # The day fills most of the run (the load takes its first tenth or less): "day" is the
  # median of the samples from a third to nine tenths of the run's samples.
  python3 - "$program" "$trace" "$(getconf CLK_TCK)" "$day_start" <<'EOF'
import statistics, sys
name, trace, hz, day_start = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
rows = [line.split() for line in open(trace) if line.strip()]
rss = [int(r[1]) / 1024 for r in rows]
cpu = max(float(r[2]) for r in rows) / hz
day = statistics.median(rss[len(rss) // 3: len(rss) * 9 // 10 + 1])
in_day = [int(r[1]) / 1024 for r in rows if float(r[0]) >= day_start] or rss[-1:]
print(f"{name:45s} day {day:6.1f} MB  peak {max(rss):6.1f} MB  day peak {max(in_day):6.1f} MB"
      f"  last {rss[-1]:6.1f} MB  CPU {cpu:6.1f} s  (day from {day_start:.1f} s, {len(rss)} samples)")
EOF
}

for ((p = 1; p <= passes; ++p)); do
  for program in "$@"; do run_one "$program" "$p"; done
done
