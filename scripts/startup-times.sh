#!/usr/bin/env bash
# Starts the game several times and prints, for each manifest command and for the
# first presented frame, the median and the range of the runs in milliseconds.
#   scripts/startup-times.sh [build folder, default build/release] [runs, default 7]
# It uses the current display (DISPLAY, or SDL_VIDEODRIVER=offscreen) and a home of
# its own, so that a game running elsewhere holds no single-instance lock on it;
# one start before the timed ones warms the file cache and the GL driver's shader
# cache. KAVRIN_STARTUP_TRACE makes the game write these timings itself.
set -euo pipefail
build=${1:-build/release}
runs=${2:-7}
program="$build/bin/Kavrin_Final"
[[ -x "$program" ]] || { echo "$program is missing: build the target Kavrin_Final first" >&2; exit 1; }
home=$(mktemp -d)
logs=$(mktemp -d)
trap 'rm -rf "$home" "$logs"' EXIT

start_once() {
    # The first frame comes within a second or two; the game is then stopped.
    env -u XDG_CACHE_HOME -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$home" KAVRIN_STARTUP_TRACE=1 \
        SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" timeout 6 "$program" >/dev/null 2>"$1" || true
}

start_once "$logs/warm-up"
for ((i = 1; i <= runs; i++)); do
    start_once "$logs/run$i"
    grep -q "^First frame shown" "$logs/run$i" || echo "run $i showed no frame (see its log)" >&2
done

cat "$logs"/run* | awk '
    /^startup / { name = $2; ms = $3; values[name] = values[name] " " ms; if (!(name in seen)) { seen[name] = 1; order[++n] = name } }
    /^First frame shown/ { values["first-frame"] = values["first-frame"] " " $4; if (!("first-frame" in seen)) { seen["first-frame"] = 1; order[++n] = "first-frame" } }
    END {
        printf "%-20s %10s %18s\n", "step", "median ms", "range ms"
        for (i = 1; i <= n; i++) {
            count = split(values[order[i]], v, " ")
            for (a = 1; a <= count; a++) for (b = a + 1; b <= count; b++) if (v[b] + 0 < v[a] + 0) { t = v[a]; v[a] = v[b]; v[b] = t }
            median = count % 2 ? v[(count + 1) / 2] : (v[count / 2] + v[count / 2 + 1]) / 2
            printf "%-20s %10.1f %8.1f - %-8.1f\n", order[i], median, v[1], v[count]
        }
    }'
