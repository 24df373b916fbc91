#!/usr/bin/env bash
# Runs the end-to-end tests over pipes and files, all of them, against the
# Windows build under wine.
#   run_under_wine.sh SUCET_EXE PIPE_TESTS
# Windows' text-mode standard streams write each line end as CR LF, and the
# expected bytes are translated to match. Cases that need a Linux
# address-space limit are skipped.
set -euo pipefail

exe=$(realpath "$1")
harness=$(realpath "$2")

export WINEPREFIX="${WINEPREFIX:-$(dirname "$exe")/wineprefix}"
export WINEARCH=win64
# wine's own diagnostics would mix into standard error, all but its heap
# warnings, which a block released by the wrong function gives: every test
# that compares standard error then fails on them.
export WINEDEBUG=-all,warn+heap
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer
unset DISPLAY                          # a console program needs no windows

# One wine server for the whole run, stopped at the end: every cold start of
# wine costs seconds. Booting the prefix first also starts wine's services,
# so that none of them is started by, and inherits the pipes of, a test.
mkdir -p "$WINEPREFIX"
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
wineboot --init >/dev/null 2>&1

SUCET_TEST_PROGRAM="$exe" SUCET_TEST_RUNNER=wine SUCET_TEST_TEXT_MODE=1 \
    "$harness" --gtest_brief=1
