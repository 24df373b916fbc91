#!/usr/bin/env bash
# A release names one program: where CHANGELOG.md heads with a released
# version, the program's sources and build must be those of the commit
# that cut it (the first whose CHANGELOG.md has its entry). A change to
# the program after a release starts with "## Unreleased".
#   tools/release_check.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-.}"
# What makes the program: its sources, its build, its manuals.
product=(console arith cmake CMakeLists.txt CMakePresets.json doc)

heading=$(grep -m1 '^## ' CHANGELOG.md)
if [[ $heading == "## Unreleased" ]]; then
    echo "ok: between releases (CHANGELOG.md heads with \"## Unreleased\")"
    exit 0
fi
if ! [[ $heading =~ ^##\ ([0-9]+\.[0-9]+\.[0-9]+)\ \( ]]; then
    echo "FAILED: CHANGELOG.md heads with \"$heading\", neither a release nor \"## Unreleased\""
    exit 1
fi
version=${BASH_REMATCH[1]}
top=$(git rev-parse --show-toplevel 2>/dev/null || true)
if [[ $top != "$(pwd -P)" || $(git rev-parse --is-shallow-repository) != false ]]; then
    echo "ok: release $version, not checked: no whole history here (a release tarball?)"
    exit 0
fi
cut=$(git log --reverse --format=%H -S"## $version (" -- CHANGELOG.md | head -n 1)
if [[ -z $cut ]]; then
    echo "ok: release $version, cut by this change itself (no commit has its entry yet)"
    exit 0
fi
changed=$(git diff --name-only "$cut" -- "${product[@]}")
if [[ -n $changed ]]; then
    echo "FAILED: CHANGELOG.md heads with release $version, cut by $(git rev-parse --short "$cut"),"
    echo "but the program has changed since; a change after a release starts with \"## Unreleased\":"
    sed 's/^/    /' <<<"$changed"
    exit 1
fi
echo "ok: release $version is the program of $(git rev-parse --short "$cut")"
