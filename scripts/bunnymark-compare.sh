#!/usr/bin/env bash
# Compares two bunnymark programs (bench_bunnymark of two builds) on this machine.
#   scripts/bunnymark-compare.sh <old program> <new program> [passes, default 4]
# (0 passes: instruction counts only.)
#
# Times: the two programs run alternately, `passes` times each (the first to run
# alternates too), every run 3 rounds x 40 frames after 10 warm-up frames; each
# cell is the median of the passes (each pass already the median of its rounds).
# Instructions: callgrind counts the main thread's instructions of each mode
# alone; the difference of a 20- and a 10-frame run at 1,000 sprites (6 and 3
# frames at 10,000 and above) divided by the extra frames and sprites gives the
# instructions a sprite and frame, warm-up and set-up cancelling out; each mode's
# count divided by the device mode's is the steady ratio on a shared machine.
# The GL driver's shader compiler (LLVM's library) is left out of every count:
# it compiles its variants as the first frames need them, but how much of that
# work one run does varied by up to about 1.5 million instructions between runs
# of one program (35 a sprite at 10,000 sprites, 87 at 1,000), which the
# difference of two runs would take for a cost of every sprite.
# A program with the raw-GL mode has it counted too (the device mode's floor:
# its row's ratio is raw / device, and the device / raw ratio is printed below
# the table).
# Mesa's disk shader cache is off for every run, timed or counted: a run that
# compiles its shaders and one that finds them cached would otherwise differ by
# thousands of instructions a sprite. A process forked under callgrind (SDL forks
# a helper) writes a profile of its own; the count is read from the launched
# program's file, named by its pid (valgrind runs the program in the process it
# was started as).
#
# With the other engine's command `love` on the PATH (BUNNYMARK_LOVE=0 leaves it
# out), each pass also runs the same frames in it (bench/love: the same picture,
# motion and starting points, one draw call a sprite in its own code, batched by
# the engine) and its instructions are counted the same way; a second table sets
# every mode and that engine against the new program's raw-GL mode, by the CPU
# of the same pass and by instructions.
#
# Environment: BUNNYMARK_SPRITES (default 1000,10000), BUNNYMARK_FRAMES (40),
# BUNNYMARK_ROUNDS (3), BUNNYMARK_CALLGRIND (1; 0 skips the counts),
# BUNNYMARK_JOBS (callgrind runs at a time, default 4), BUNNYMARK_KEEP (a folder
# to keep the logs in). It draws under SDL's offscreen driver unless
# SDL_VIDEODRIVER says otherwise. Prints one table (markdown) and each pass's
# CPU / device ratios.
set -euo pipefail

usage() {
    echo "usage: $0 <old bench_bunnymark> <new bench_bunnymark> [passes]" >&2
    exit 2
}
[[ $# -ge 2 && $# -le 3 ]] || usage
old=$(realpath -e "$1" 2>/dev/null) || { echo "$1: no such program" >&2; exit 2; }
new=$(realpath -e "$2" 2>/dev/null) || { echo "$2: no such program" >&2; exit 2; }
passes=${3:-4}
[[ -x "$old" && -x "$new" ]] || { echo "both programs must be executable" >&2; exit 2; }
[[ "$passes" =~ ^[0-9]+$ ]] || usage
sprites=${BUNNYMARK_SPRITES:-1000,10000}
frames=${BUNNYMARK_FRAMES:-40}
rounds=${BUNNYMARK_ROUNDS:-3}
callgrind=${BUNNYMARK_CALLGRIND:-1}
jobs=${BUNNYMARK_JOBS:-4}
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
export MESA_SHADER_CACHE_DISABLE=true
love_game=$(realpath "$(dirname "$0")/../bench/love")
use_love=${BUNNYMARK_LOVE:-1}
if [[ "$use_love" != 0 ]] && ! command -v love >/dev/null; then
    echo "love is not installed: the other engine's row skipped (apt-get install love)" >&2
    use_love=0
fi
if [[ "$callgrind" != 0 ]] && ! command -v valgrind >/dev/null; then
    echo "valgrind is missing: instruction counts skipped" >&2
    callgrind=0
fi

if [[ -n "${BUNNYMARK_KEEP:-}" ]]; then
    logs=$BUNNYMARK_KEEP
    mkdir -p "$logs"
else
    logs=$(mktemp -d)
    trap 'rm -rf "$logs"' EXIT
fi

# One timed run; its table lines (sprites mode cpu submit device frame calls
# faults peak cpu/dev submit/dev frame/dev) go to the log, tagged with side and pass.
timed_run() { # side program pass [program's first arguments]
    local out="$logs/time-$1-$3.txt"
    if ! "$2" "${@:4}" --sprites "$sprites" --frames "$frames" --rounds "$rounds" --warmup 10 >"$out" 2>&1; then
        echo "$2 failed (pass $3); its output:" >&2
        cat "$out" >&2
        exit 1
    fi
    awk -v side="$1" -v pass="$3" '$1 ~ /^[0-9]+$/ && NF == 12 { print side, pass, $0 }' "$out" >>"$logs/times.txt"
}

: >"$logs/times.txt"
for ((p = 1; p <= passes; p++)); do
    echo "pass $p of $passes ..." >&2
    if ((p % 2)); then
        timed_run old "$old" "$p"
        timed_run new "$new" "$p"
    else
        timed_run new "$new" "$p"
        timed_run old "$old" "$p"
    fi
    [[ "$use_love" == 0 ]] || timed_run love love "$p" "$love_game"
done

# Main-thread instructions of one mode's run (callgrind, one file per thread; thread 1 is main).
count_run() { # side program count mode frames [program's first arguments]
    local base="$logs/cg-$1-$3-$4-$5"
    valgrind --tool=callgrind --trace-children=no --separate-threads=yes --dump-instr=no \
        --callgrind-out-file="$base.%p" \
        "$2" "${@:6}" --sprites "$3" --frames "$5" --rounds 1 --warmup 1 $([[ $4 == love ]] || echo --modes "$4") \
        >"$base.log" 2>&1 &
    local pid=$!
    if ! wait "$pid"; then
        echo "callgrind run failed: $2 --sprites $3 --modes $4 --frames $5 (log $base.log)" >&2
        return 1
    fi
    local main="$base.$pid-01"
    [[ -f "$main" ]] || { echo "no main-thread profile $main" >&2; return 1; }
    local total compiler
    total=$(awk '/^(summary|totals):/ { print $2; exit }' "$main")
    # The shader compiler's own instructions (LLVM, on the main thread): how much of
    # it a run does varies from run to run by up to a million or two.
    compiler=$(callgrind_annotate --auto=no --threshold=100 --show-percs=no "$main" 2>/dev/null |
        awk '/\[[^]]*libLLVM[^]]*\]$/ { c = $1; gsub(",", "", c); s += c } END { print s + 0 }')
    echo "$1 $3 $4 $5 $((total - compiler))" >"$base.count"
}

# Whether a program has the raw-GL mode (older ones draw nothing for it).
has_raw() {
    "$1" --sprites 1 --frames 1 --warmup 0 --rounds 1 --modes raw 2>/dev/null | grep -q '^ *1 raw '
}

if [[ "$callgrind" != 0 ]]; then
    echo "counting instructions with callgrind ($jobs at a time) ..." >&2
    running=0
    failed=0
    IFS=, read -r -a counts <<<"$sprites"
    sides="old new"
    [[ "$use_love" == 0 ]] || sides="$sides love"
    for side in $sides; do
        program=$old first=()
        [[ $side == new ]] && program=$new
        modes="context tree device"
        if [[ $side == love ]]; then
            program=love first=("$love_game") modes=love
        elif has_raw "$program"; then
            modes="$modes raw"
        fi
        for n in "${counts[@]}"; do
            short=10 long=20
            ((n >= 10000)) && short=3 long=6
            for mode in $modes; do
                for f in $short $long; do
                    count_run "$side" "$program" "$n" "$mode" "$f" "${first[@]}" &
                    running=$((running + 1))
                    if ((running >= jobs)); then
                        wait -n || failed=1
                        running=$((running - 1))
                    fi
                done
            done
        done
    done
    while ((running > 0)); do
        wait -n || failed=1
        running=$((running - 1))
    done
    ((failed == 0)) || { echo "some callgrind runs failed; logs in $logs" >&2; exit 1; }
    cat "$logs"/cg-*.count >"$logs/counts.txt"
else
    : >"$logs/counts.txt"
fi

awk -v passes="$passes" '
    function median(list,    v, n, a, b, t) {
        n = split(list, v, " ")
        if (n == 0) return ""
        for (a = 1; a <= n; a++) for (b = a + 1; b <= n; b++) if (v[b] + 0 < v[a] + 0) { t = v[a]; v[a] = v[b]; v[b] = t }
        return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    function fixed(x) { return x == "" ? "-" : sprintf("%.2f", x) }
    function grouped(n,    s) { s = sprintf("%d", n); while (s ~ /[0-9][0-9][0-9][0-9]/) sub(/[0-9][0-9][0-9]$/, ",&", s); return s }
    FILENAME ~ /times.txt$/ {
        # side pass sprites mode cpu submit device frame calls faults peak cpu/dev submit/dev frame/dev
        key = $3 " " $4
        cpums[$1, key, $2] = $5
        if ($1 == "love") { lovecount[$3] = 1; next }
        if (!(key in seen)) { seen[key] = 1; order[++rows] = key }
        submit[$1, key] = submit[$1, key] " " $6
        cpu[$1, key] = cpu[$1, key] " " $12
        frame[$1, key] = frame[$1, key] " " $14
        perpass[$1, key] = perpass[$1, key] sprintf(" %.2f", $12)
        next
    }
    {
        # side sprites mode frames instructions
        instr[$1, $2, $3, $4] = $5
        key = $2 " " $3
        if ($1 == "love") lovecount[$2] = 1
        else if (!(key in seen)) { seen[key] = 1; order[++rows] = key }
        if (!(($2) in lo) || $4 < lo[$2]) lo[$2] = $4
        if (!(($2) in hi) || $4 > hi[$2]) hi[$2] = $4
        have = 1
    }
    function perSprite(side, n, mode,    d) {
        if (!((side, n, mode, hi[n]) in instr) || !((side, n, mode, lo[n]) in instr)) return ""
        d = instr[side, n, mode, hi[n]] - instr[side, n, mode, lo[n]]
        return d / ((hi[n] - lo[n]) * n)
    }
    # Each mode of the new program and the other engine against the raw-GL mode of
    # the new program: main-thread CPU of the same pass (the median of the ratios of
    # the passes) and instructions a sprite.
    function againstRaw(    n, m, p, list, names, k, r, rawi, i, any, lo, hi, side) {
        for (n in lovecount) any = 1
        if (!any) return
        split("context tree device love", names, " ")
        printf "\n| sprites | against raw GL | CPU / raw (median of passes) | spread of passes | instructions / raw |\n"
        printf "|--------:|----------------|-----------------------------:|-----------------:|-------------------:|\n"
        for (n in lovecount) {
            rawi = perSprite("new", n, "raw")
            for (k = 1; k <= 4; k++) {
                m = names[k]
                list = ""; lo = ""; hi = ""
                for (p = 1; p <= passes; p++) {
                    side = m == "love" ? "love" : "new"
                    if (!((side, n " " m, p) in cpums) || !(("new", n " raw", p) in cpums)) continue
                    if (cpums["new", n " raw", p] <= 0) continue
                    r = cpums[side, n " " m, p] / cpums["new", n " raw", p]
                    list = list " " r
                    if (lo == "" || r < lo) lo = r
                    if (hi == "" || r > hi) hi = r
                }
                i = perSprite(m == "love" ? "love" : "new", n, m)
                printf "| %7s | %-14s | %s | %s | %s |\n", grouped(n), m == "love" ? "other engine" : m,
                    fixed(median(list)), lo == "" ? "-" : sprintf("%.2f-%.2f", lo, hi),
                    (i == "" || rawi == "" || rawi <= 0) ? "-" : sprintf("%.3f", i / rawi)
            }
        }
    }
    END {
        printf "| sprites | mode    | submission ms before / after | CPU / device before / after | frame / device before / after |"
        if (have) printf " instructions a sprite before / after | instructions / device before / after |"
        printf "\n|--------:|---------|-----------------------------:|----------------------------:|------------------------------:|"
        if (have) printf "-------------------------------------:|-------------------------------------:|"
        printf "\n"
        for (r = 1; r <= rows; r++) {
            split(order[r], k, " ")
            printf "| %7s | %-7s | %s / %s | %s / %s | %s / %s |", grouped(k[1]), k[2],
                fixed(median(submit["old", order[r]])), fixed(median(submit["new", order[r]])),
                fixed(median(cpu["old", order[r]])), fixed(median(cpu["new", order[r]])),
                fixed(median(frame["old", order[r]])), fixed(median(frame["new", order[r]]))
            if (have) {
                o = perSprite("old", k[1], k[2]); n = perSprite("new", k[1], k[2])
                od = perSprite("old", k[1], "device"); nd = perSprite("new", k[1], "device")
                printf " %s / %s |", o == "" ? "-" : sprintf("%.0f", o), n == "" ? "-" : sprintf("%.0f", n)
                printf " %s / %s |", (o == "" || od <= 0) ? "-" : sprintf("%.3f", o / od),
                    (n == "" || nd <= 0) ? "-" : sprintf("%.3f", n / nd)
            }
            printf "\n"
        }
        for (r = 1; r <= rows; r++) {
            split(order[r], k, " ")
            if (k[2] != "raw") continue
            o = perSprite("old", k[1], "raw"); n = perSprite("new", k[1], "raw")
            od = perSprite("old", k[1], "device"); nd = perSprite("new", k[1], "device")
            printf "device / raw instructions at %s sprites: %s / %s\n", grouped(k[1]),
                (o == "" || o <= 0) ? "-" : sprintf("%.3f", od / o), (n == "" || n <= 0) ? "-" : sprintf("%.3f", nd / n)
        }
        againstRaw()
        if (passes == 0) exit
        printf "\nCPU / device of each pass (old | new):\n"
        for (r = 1; r <= rows; r++) {
            split(order[r], k, " ")
            if (k[2] == "device") continue
            printf "  %6s %-7s %s | %s\n", k[1], k[2], perpass["old", order[r]], perpass["new", order[r]]
        }
    }' "$logs/times.txt" "$logs/counts.txt"
