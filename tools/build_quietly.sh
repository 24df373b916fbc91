#!/usr/bin/env bash
# Configures and builds, showing what CMake said only where it built the
# target anew or failed: a built tree's make run shows the program's
# prompt and nothing before it.
#   tools/build_quietly.sh TARGET_FILE CONFIGURE... -- BUILD...
set -euo pipefail
target=$1
shift
configure=()
while (($# > 0)) && [[ $1 != -- ]]; do
    configure+=("$1")
    shift
done
shift
mkdir -p build
started=$(mktemp build/.build-started.XXXXXX)
said=$(mktemp build/.build-log.XXXXXX)
trap 'rm -f "$started" "$said"' EXIT
if ! { "${configure[@]}" && "$@"; } >"$said" 2>&1; then
    cat "$said" >&2
    exit 1
fi
# Newer than the mark made before the build began: built anew.
if [[ ! -e $target || -n $(find "$target" -newer "$started") ]]; then
    cat "$said"
fi
