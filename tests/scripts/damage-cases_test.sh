#!/usr/bin/env bash
# The damage run's list of cases: every file with every damage asked for on a fresh
# run (no rows done yet), and only the cases without a row when rows are kept.
#   damage-cases_test.sh <scripts/damage-cases.awk>
set -euo pipefail
awk_file=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'gui/button play.png\nmusic/menu.ogg\n' >"$work/files.txt"
failed=0
check() { # <name> <rows done, one a line> <expected cases>
  printf '%s' "$2" >"$work/done.txt"
  local got
  got=$(awk -v damages="missing corrupt" -f "$awk_file" "$work/done.txt" "$work/files.txt")
  if [ "$got" != "$3" ]; then
    printf 'FAIL %s\n  expected:\n%s\n  got:\n%s\n' "$1" "$3" "$got"
    failed=1
  fi
}
all=$'gui/button play.png\tmissing\ngui/button play.png\tcorrupt\nmusic/menu.ogg\tmissing\nmusic/menu.ogg\tcorrupt'
check "a fresh run plays every case" "" "$all"
check "kept rows are not played again" $'gui_button_play.png_missing.tsv\nmusic_menu.ogg_corrupt.tsv\n' \
  $'gui/button play.png\tcorrupt\nmusic/menu.ogg\tmissing'
check "a row of another damage keeps nothing" $'music_menu.ogg_empty.tsv\n' "$all"
exit $failed
