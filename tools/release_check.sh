#!/usr/bin/env bash
# A release names one source tarball: where CHANGELOG.md heads with a
# released version, everything that make dist packs (every file git
# tracks) must be as in the commit that cut it. A change after a release
# starts with "## Unreleased" and the next version. The head and the cut
# are cmake/version.cmake's to find.
#   tools/release_check.sh [SOURCE_DIR]
set -euo pipefail
version_script=$(cd "$(dirname "$0")/.." && pwd)/cmake/version.cmake
cd "${1:-.}"
if ! version=$(cmake -DSOURCE_DIR=. -P "$version_script" 2>&1) ||
    ! cut=$(cmake -DSOURCE_DIR=. -DPRINT=cut -P "$version_script" 2>&1); then
    echo "FAILED: CHANGELOG.md's head names no version:"
    sed 's/^/    /' <<<"$version"
    exit 1
fi
case $cut in
"")
    echo "ok: between releases (CHANGELOG.md heads with \"## Unreleased\"; $version)"
    ;;
unknown)
    echo "ok: release $version, not checked: no whole history here (a release tarball?)"
    ;;
none)
    echo "ok: release $version, cut by this change itself (no commit has its entry yet)"
    ;;
*)
    changed=$(git diff --name-only "$cut")
    if [[ -n $changed ]]; then
        echo "FAILED: CHANGELOG.md heads with release $version, cut by $(git rev-parse --short "$cut"),"
        echo "but what its source tarball holds has changed since; a change after a release"
        echo "starts with \"## Unreleased\" and the next version:"
        sed 's/^/    /' <<<"$changed"
        exit 1
    fi
    echo "ok: release $version is the tree of $(git rev-parse --short "$cut")"
    ;;
esac
