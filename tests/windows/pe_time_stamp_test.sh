#!/bin/sh
# The time stamp in a Windows program's PE header is 0, all four of its
# bytes, as a reproducible build leaves it: two builds a second apart
# would otherwise differ there, and two in one second would not show it.
#   pe_time_stamp_test.sh PROGRAM.exe
set -eu
program=$1
# shellcheck disable=SC2046 # four numbers, one a byte
set -- $(od -An -tu1 -j 60 -N 4 "$program")
pe_offset=$(($1 + 256 * $2 + 65536 * $3 + 16777216 * $4)) # little-endian
[ "$(od -An -tx1 -j "$pe_offset" -N 4 "$program" | tr -d ' \n')" = 50450000 ] || {
    echo "FAILED: $program is not a PE file"
    exit 1
}
stamp=$(od -An -tx1 -j $((pe_offset + 8)) -N 4 "$program" | tr -d ' \n')
if [ "$stamp" != 00000000 ]; then
    echo "FAILED: $program has the time stamp $stamp in its PE header, not 0"
    exit 1
fi
echo "ok: $program has no time stamp in its PE header"
