#!/usr/bin/env bash
# Copies the files a release tarball holds into a folder, as git archive
# gives them from a clone, with the version the history gives
# (.tarball-version), which the copy has no history to tell; from an
# unpacked tarball, every file but the build folders, with its own
# .tarball-version.
#   tools/stage_release.sh SOURCE_DIR COPY
# From a clone, the working tree's files as they would be committed: a
# new file not yet added is in, a file deleted but not yet committed out.
set -euo pipefail
source_dir=$1 copy=$2
tools=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$copy"
copy=$(cd "$copy" && pwd)
cd "$source_dir"
if [[ -e .git ]]; then
    git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do [[ -e $file ]] && printf '%s\0' "$file"; done
else
    find . -path ./build -prune -o -type f -printf '%P\0'
fi | xargs -0 cp --parents --target-directory="$copy"
[[ -e $copy/.tarball-version ]] ||
    cmake -DSOURCE_DIR=. -P "$tools/../cmake/version.cmake" >"$copy/.tarball-version"
