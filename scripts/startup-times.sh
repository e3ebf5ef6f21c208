#!/usr/bin/env bash
# Starts the start-up floor program (bench_startup_floor: video start, window, GL
# context, one clear and present, nothing else), the same floor showing one picture
# (`--picture`: a translucent 360 x 200 texture blended over the clear, as the game's
# first frame draws its opening; the GL driver compiles its pixel code at that first
# textured draw) and the game alternately, several times each, on a virtual X server
# of its own and on SDL's offscreen driver, and prints per step the median and range
# of the runs in milliseconds, the floors beside the game.
#   scripts/startup-times.sh [build folder, default build/release] [runs, default 15]
# Build with -DKAVRIN_BENCH=ON (targets Kavrin_Final and bench_startup_floor).
# STARTUP_DRIVERS="xvfb offscreen" (the default) picks the displays. STARTUP_BASELINE=<build
# folder> starts that build's game too, in turn with the others, as a third column (to
# weigh a change: the same runs, the same load). STARTUP_MENU=1 lets each game run on
# to its main menu (past the opening and the loading screen's ten seconds, so about
# 18 s a start) and adds the rows "menu" (the menu's first show, from the launch) and
# "menu-cpu" (the process's CPU time until then, all threads), and that CPU by thread
# as read from /proc/<pid>/task when the script sees the menu line (within 0.1 s of
# it, so the rows add up to a little more than "menu-cpu"): "cpu-main" (the main
# thread), "cpu-raster" (the GL driver's rasteriser threads, llvmpipe-N), "cpu-audio"
# (the window library's audio thread, the mixer) and "cpu-other" (the loader and the rest).
# The game's rows "cpu-main-first-frame" and "cpu-process-first-frame" are the CPU
# time its main thread and the whole process had used when the first frame was shown.
#
# Both programs count from the same moment: the launcher's clock read just before
# it starts the program (KAVRIN_LAUNCH_TIME, from bash's $EPOCHREALTIME, taken in
# the forked shell right before it execs the program), so the dynamic loader's work is counted and
# nothing before the launch is. "until" is the time from that stamp to a step's
# end; the game's rows are its manifest commands (KAVRIN_STARTUP_TRACE) with the
# hardware check's own steps indented under it. "first frame" is the end of the
# first present (with the frame finished on the device). The row "proc creation
# before stamp" says how much earlier the kernel's record of the process's creation
# (what the game counts from when no launcher leaves a stamp) lies.
#
# The game runs with a home of its own (no single-instance lock held elsewhere),
# is stopped with SIGTERM once it has shown its first frame, and so ends cleanly;
# one start of each before the timed ones warms the file cache and the GL driver's
# shader cache.
set -euo pipefail
build=${1:-build/release}
runs=${2:-15}
drivers=${STARTUP_DRIVERS:-xvfb offscreen}
game="$build/bin/Kavrin_Final"
baseline=${STARTUP_BASELINE:+$STARTUP_BASELINE/bin/Kavrin_Final}
floor="$build/bin/bench_startup_floor"
[[ -x "$floor" ]] || floor="$build/bench/bench_startup_floor"
for program in "$game" "$floor" $baseline; do
    [[ -x "$program" ]] || { echo "$program is missing: build Kavrin_Final and bench_startup_floor (-DKAVRIN_BENCH=ON)" >&2; exit 1; }
done
home=$(mktemp -d)
logs=$(mktemp -d)
xvfb_pid=
cleanup() {
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$home" "$logs"
}
trap cleanup EXIT

# thread_cpu <pid>: "thread-cpu <group> <ms>" lines, the CPU each group of the
# process's threads has used so far (user and system time from /proc).
thread_cpu() {
    local pid=$1 task stat name
    local -A ms=()
    local tick fields
    tick=$(getconf CLK_TCK)
    for task in /proc/"$pid"/task/*; do
        stat=$(cat "$task/stat" 2>/dev/null) || continue
        name=${stat#*(}
        name=${name%)*}
        if [[ "${task##*/}" == "$pid" ]]; then name=main
        elif [[ "$name" == llvmpipe-* ]]; then name=raster
        elif [[ "$name" == SDLAudio* ]]; then name=audio
        else name=other
        fi
        # Fields after the name: state is the 1st, utime the 12th, stime the 13th.
        read -r -a fields <<<"${stat##*) }"
        ms[$name]=$(( ${ms[$name]:-0} + (fields[11] + fields[12]) * 1000 / tick ))
    done
    for name in main raster audio other; do
        echo "thread-cpu $name ${ms[$name]:-0}"
    done
}

# start_once <log> <program> [argument]: starts it, waits for its first frame (10 s
# at most), stops the game, waits for the end.
start_once() {
    local log=$1 program=$2
    local arguments=("${@:3}")
    (
        unset XDG_CACHE_HOME XDG_CONFIG_HOME XDG_DATA_HOME
        export HOME="$home" KAVRIN_STARTUP_TRACE=1 SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
        # The stamp, then straight into the program (no helper program in between).
        export KAVRIN_LAUNCH_TIME=$EPOCHREALTIME
        exec "$program" "${arguments[@]}"
    ) >/dev/null 2>"$log" &
    local pid=$! waited=0 until="^First frame shown" patience=100
    if [[ "${STARTUP_MENU:-0}" == 1 && "$program" != "$floor" ]]; then
        until="^Main menu shown"
        patience=600
    fi
    while ! grep -q "$until" "$log" 2>/dev/null && kill -0 "$pid" 2>/dev/null && ((waited < patience)); do
        sleep 0.1
        waited=$((waited + 1))
    done
    local threads=
    [[ "$until" == "^Main menu shown" ]] && threads=$(thread_cpu "$pid")
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [[ -z "$threads" ]] || echo "$threads" >>"$log"
    grep -q "$until" "$log" || echo "$program did not reach \"$until\" (log: $(tail -n 3 "$log"))" >&2
}

# The rows of one program's logs, "step milliseconds": each traced step's length,
# "first-present" from the end of the last traced step to the first frame, and the
# first frame's time from the launch.
rows() {
    awk '
        FNR == 1 { last = 0 }
        /^startup / { print $2, $3; until = $0; sub(/.*until /, "", until); last = until + 0 }
        /^First frame shown/ { print "first-present", $4 - last; print "first-frame", $4 }
        /^Main menu shown/ { print "menu", $4; print "menu-cpu", $8 }
        /^thread-cpu / { print "cpu-" $2, $3 }
        /^startup-cpu first-frame / { print "cpu-main-first-frame", $4; print "cpu-process-first-frame", $7 }
        /^start clock: / && $6 >= 0 { print "proc-before-stamp", $4 - $6 }
    ' "$@"
}

table() {
    local title=$1
    shift
    echo
    echo "$title (medians and ranges of $runs starts each, ms; until = from the launch)"
    awk -v runs="$runs" '
        FNR == 1 { file++ }
        { name = $1; v = $2; key = file SUBSEP name; values[key] = values[key] " " v
          if (!(name in seen)) { seen[name] = 1; order[++n] = name } }
        function cell(key,    count, a, b, t, v, median) {
            if (!(key in values)) return sprintf("%-22s", "")
            count = split(values[key], v, " ")
            for (a = 1; a <= count; a++) for (b = a + 1; b <= count; b++) if (v[b] + 0 < v[a] + 0) { t = v[a]; v[a] = v[b]; v[b] = t }
            median = count % 2 ? v[(count + 1) / 2] : (v[count / 2] + v[count / 2 + 1]) / 2
            return sprintf("%7.1f (%5.1f-%6.1f)", median, v[1], v[count])
        }
        END {
            printf "%-24s %-22s %-22s %-22s%s\n", "step", "floor", "floor, a picture", "game",
                   (file > 3 ? " baseline game" : "")
            for (i = 1; i <= n; i++)
                printf "%-24s %s %s %s%s\n", order[i], cell(1 SUBSEP order[i]), cell(2 SUBSEP order[i]),
                       cell(3 SUBSEP order[i]), (file > 3 ? " " cell(4 SUBSEP order[i]) : "")
        }' "$@"
}

for driver in $drivers; do
    if [[ "$driver" == xvfb ]]; then
        # -displayfd writes the display number once the server is ready.
        Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$logs/display" 2>/dev/null &
        xvfb_pid=$!
        for ((w = 0; w < 100; w++)); do
            [[ -s "$logs/display" ]] && break
            sleep 0.1
        done
        number=$(cat "$logs/display")
        [[ -n "$number" ]] || { echo "Xvfb did not start" >&2; exit 1; }
        export DISPLAY=":$number"
        unset SDL_VIDEODRIVER
    else
        export SDL_VIDEODRIVER=offscreen
    fi
    rm -f "$logs"/floor* "$logs"/picture* "$logs"/game* "$logs"/base* "$logs"/warm*
    start_once "$logs/warm-floor" "$floor"
    start_once "$logs/warm-picture" "$floor" --picture
    start_once "$logs/warm-game" "$game"
    [[ -z "$baseline" ]] || start_once "$logs/warm-base" "$baseline"
    for ((i = 1; i <= runs; i++)); do
        # Alternating who goes first spreads a changing load over both.
        if ((i % 2)); then
            start_once "$logs/floor$i" "$floor"
            start_once "$logs/picture$i" "$floor" --picture
            start_once "$logs/game$i" "$game"
            [[ -z "$baseline" ]] || start_once "$logs/base$i" "$baseline"
        else
            [[ -z "$baseline" ]] || start_once "$logs/base$i" "$baseline"
            start_once "$logs/game$i" "$game"
            start_once "$logs/picture$i" "$floor" --picture
            start_once "$logs/floor$i" "$floor"
        fi
    done
    rows "$logs"/floor[0-9]* >"$logs/floor.rows"
    rows "$logs"/picture[0-9]* >"$logs/picture.rows"
    rows "$logs"/game[0-9]* >"$logs/game.rows"
    tables=("$logs/floor.rows" "$logs/picture.rows" "$logs/game.rows")
    if [[ -n "$baseline" ]]; then
        rows "$logs"/base[0-9]* >"$logs/base.rows"
        tables+=("$logs/base.rows")
    fi
    table "$driver (load $(cut -d' ' -f1-3 /proc/loadavg))" "${tables[@]}"
    if [[ "$driver" == xvfb ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=
        unset DISPLAY
    fi
done
