#!/bin/sh
# with-scratch.sh <program> [args...]: runs a test program with a scratch folder
# that is removed when the program ends, however it ends (a crash, an abort, a
# sanitizer's report). The program makes its own home inside it (KAVRIN_TEST_ROOT).
root=$(mktemp -d "${TMPDIR:-/tmp}/kavrin-test-XXXXXX") || exit 1
trap 'rm -rf "$root"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
KAVRIN_TEST_ROOT=$root "$@"
