#!/bin/sh
# Sets the time stamp in a PE file's header (Windows programs) to 0, as
# GNU ld's --no-insert-timestamp leaves it, for a linker that cannot be
# told to (zig's): two builds of the same sources then give the same bytes.
# The PE header's offset is at 0x3c; its time stamp 8 bytes into it.
set -eu
program=$1
# shellcheck disable=SC2046 # four numbers, one a byte
set -- $(od -An -tu1 -j 60 -N 4 "$program") 0 0 0 0
pe_offset=$(($1 + 256 * $2 + 65536 * $3 + 16777216 * $4)) # little-endian
signature=$(od -An -tx1 -j "$pe_offset" -N 4 "$program" | tr -d ' \n')
[ "$signature" = 50450000 ] || {
    echo "clear_pe_timestamp.sh: $program is not a PE file" >&2
    exit 1
}
printf '\0\0\0\0' | dd of="$program" bs=1 seek=$((pe_offset + 8)) conv=notrunc 2>/dev/null
