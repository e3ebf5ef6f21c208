#!/usr/bin/env bash
# Plays the real game under a virtual X server for a while with random and guided
# input (scripts/soak.py) and watches it: fails on a crash, a sanitizer report, a
# screen unchanged for a minute under input, a day that does not end within 20 minutes,
# or resident memory growth over a quarter after the first day has begun. Prints one
# summary line at the end.
# Usage: scripts/soak.sh [minutes] [--seed N] [--out folder]
#   SOAK_BUILD   a build folder to use as it is (e.g. build/asan, the sanitizer build);
#                default: build/soak, configured Release without link-time optimisation
#   SOAK_SEED, SOAK_OUT   the same as --seed and --out (default out: <build>/soak)
#   SOAK_GROWTH  the resident memory growth that fails, as a fraction (default 0.25)
#   SOAK_STALL   seconds of an unchanged screen under input that fail (default 60)
#   SOAK_DAY_LIMIT   minutes a day may go on without its end (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."

minutes=10
seed=${SOAK_SEED:-1}
out=${SOAK_OUT:-}
while [ $# -gt 0 ]; do
  case "$1" in
    --seed) seed=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    *) minutes=$1; shift ;;
  esac
done

if [ -z "${KAVRIN_SKIP_DEPS:-}" ]; then scripts/install-deps.sh; fi
if [ -n "${SOAK_BUILD:-}" ]; then
  build=$SOAK_BUILD
  [ -x "$build/bin/Kavrin_Final" ] || cmake --build "$build" --parallel "${KAVRIN_JOBS:-4}" --target Kavrin_Final
else
  build=build/soak
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAVRIN_LTO=OFF -DKAVRIN_TESTS=OFF >/dev/null
  fi
  cmake --build "$build" --parallel "${KAVRIN_JOBS:-4}" --target Kavrin_Final
fi
build=$(cd "$build" && pwd)
out=${out:-$build/soak}
rm -rf "$out"
mkdir -p "$out"

# A scratch home: the game makes a player and must not touch the user's own.
home=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT
mkdir -p "$home/share" "$home/config" "$home/run"
chmod 700 "$home/run"

# Xvfb picks a free display and writes its number to the file.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$out/display" >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
display=
for _ in $(seq 60); do
  display=$(tr -dc 0-9 <"$out/display")
  [ -n "$display" ] && break
  sleep 0.5
done
[ -n "$display" ] || { echo "soak FAILED: Xvfb did not start (see $out/xvfb.log)"; exit 1; }

# Under Xvfb the X libraries keep allocations until exit; only those are suppressed.
export LSAN_OPTIONS="suppressions=$PWD/scripts/soak-lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:intercept_tls_get_addr=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
echo "soak: $minutes min, seed $seed, $build/bin/Kavrin_Final on display :$display, log and screenshots in $out"
HOME=$home XDG_DATA_HOME=$home/share XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/run \
  SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 \
  python3 scripts/soak.py --exe "$build/bin/Kavrin_Final" --data "$build/data" --display ":$display" \
  --out "$out" --stderr "$out/game-stderr.txt" --minutes "$minutes" --seed "$seed" \
  --growth "${SOAK_GROWTH:-0.25}" --stall "${SOAK_STALL:-60}" \
  --day-limit "${SOAK_DAY_LIMIT:-20}"
