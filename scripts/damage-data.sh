#!/usr/bin/env bash
# Plays the game on a damaged copy of its data folder, once for every file of the
# built data set and every kind of damage (missing, empty, cut short, spoilt bytes),
# each run a process of its own in a scratch home (tools/damage, kv_damagerun), and
# prints the table of what came of each run and its summary.
#   scripts/damage-data.sh [output folder, default build/damage] [damage ...]
# A run that gets stuck, ends without a word, crashes or outlives its time limit
# (KAVRIN_DAMAGE_TIMEOUT seconds, default 240) fails the script. KAVRIN_JOBS runs
# side by side (default 4); KAVRIN_DAMAGE_FILES, a pattern for grep -E, picks files.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KAVRIN_RUN_BUILD:-build/release}
out=${1:-build/damage}
shift || true
damages=${*:-missing empty cut-short corrupt}
if [ -z "${KAVRIN_SKIP_DEPS:-}" ]; then scripts/install-deps.sh; fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRIN_TESTS=OFF >/dev/null
fi
cmake --build "$build" --parallel "${KAVRIN_JOBS:-4}" --target kv_damagerun >/dev/null
data=$(cd "$build/data" && pwd)
# KAVRIN_DAMAGE_KEEP=1 keeps the rows of an earlier run of the same build in the
# folder and plays only the cases it has no row for.
if [ -z "${KAVRIN_DAMAGE_KEEP:-}" ]; then rm -rf "$out"; fi
mkdir -p "$out/runs"
out=$(cd "$out" && pwd)
# The runs use a copy, so that a build meanwhile cannot pull the program from under them.
cp "$build/tools/kv_damagerun" "$out/kv_damagerun"
program=$out/kv_damagerun
# The rarer kinds of file first (the data files, scripts, sounds before the many
# pictures), and within a kind the folders in turn, each file's damages together, so
# that a run cut short has met every kind of file in every folder.
(cd "$data" && find . -type f | sed 's|^\./||' | sort) | grep -E "${KAVRIN_DAMAGE_FILES:-.}" |
  awk -F. '{ ext[NR] = $NF; line[NR] = $0; n[$NF]++
             folder = line[NR]; sub(/\/.*/, "", folder); turn[NR] = ++seen[$NF "/" folder] }
           END { for (i = 1; i <= NR; i++) printf "%d\t%d\t%s\n", n[ext[i]], turn[i], line[i] }' |
  sort -t'	' -k1,1n -k2,2n -k3,3 | cut -f3 >"$out/files.txt"
ls "$out/runs" >"$out/done.txt"
awk -v damages="$damages" -f scripts/damage-cases.awk "$out/done.txt" "$out/files.txt" >"$out/cases.txt"

# run_one <file> <damage>: one run in a scratch home; its line goes to runs/<n>.tsv.
run_one() {
  local file=$1 damage=$2 home rc line
  home=$(mktemp -d)
  line=$(cd "$home" && HOME=$home XDG_DATA_HOME=$home/share XDG_CONFIG_HOME=$home/config \
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 \
    timeout -k 10 "${KAVRIN_DAMAGE_TIMEOUT:-240}" "$program" "$data" "$file" "$damage" "$home" 2>"$home/stderr.txt")
  rc=$?
  if [ -z "$line" ]; then
    case $rc in
      124|137) line="$file	$damage	HUNG	no end within ${KAVRIN_DAMAGE_TIMEOUT:-240} s" ;;
      *) line="$file	$damage	CRASHED	exit $rc: $(tail -n 1 "$home/stderr.txt" | tr '\t' ' ')" ;;
    esac
  fi
  printf '%s\n' "$line" >"$OUT/runs/$(printf '%s_%s' "$file" "$damage" | tr '/ ' '__').tsv"
  rm -rf "$home"
}
export -f run_one
export OUT=$out data program
started=$(date +%s)
tr '\t' '\n' <"$out/cases.txt" | xargs -d '\n' -n 2 -P "${KAVRIN_JOBS:-4}" bash -c 'run_one "$0" "$1" || true'

cat "$out"/runs/*.tsv | sort >"$out/table.tsv"
echo "Runs: $(wc -l <"$out/table.tsv") in $(($(date +%s) - started)) s (table in $out/table.tsv)"
echo "By outcome:"
cut -f3 "$out/table.tsv" | sort | uniq -c | sed 's/^/  /'
echo "By kind of file and outcome:"
awk -F'\t' '{ n = split($1, parts, "."); kind = n > 1 ? parts[n] : "(none)"; print kind "\t" $3 }' "$out/table.tsv" |
  sort | uniq -c | sed 's/^/  /'
bad=$(grep -cE '	(STUCK|ENDED-UNTOLD|UNNAMED|TOLD-TWICE|HUNG|CRASHED)	' "$out/table.tsv" || true)
if [ "$bad" -gt 0 ]; then
  echo "Failed runs:"
  grep -E '	(STUCK|ENDED-UNTOLD|UNNAMED|TOLD-TWICE|HUNG|CRASHED)	' "$out/table.tsv" | sed 's/^/  /'
  exit 1
fi
echo "Every run ended with its notice or went on."
