#!/usr/bin/env bash
# The source tarball of HEAD, as git archive makes it, with what an
# unpacked tarball has no history to tell: the version (.tarball-version)
# and the Debian changelog written from CHANGELOG.md (debian/changelog),
# so that dpkg-buildpackage builds the packages from the tarball alone.
#   tools/make_dist.sh OUT_DIR      (from a clone's top; prints the tarball)
# Only a clone's top has the history to pack: an unpacked tarball, inside
# another repository or not, is refused. The tarball is written whole or
# not at all.
set -euo pipefail
out=$1
if [[ $(git rev-parse --show-toplevel 2>/dev/null) != "$(pwd -P)" ]]; then
    echo "make dist: $(pwd -P) is not the top of a git clone, whose commit the tarball packs" >&2
    exit 1
fi
if ! version=$(cmake -DSOURCE_DIR=. -P cmake/version.cmake 2>&1) ||
    [[ ! $version =~ ^[0-9]+\.[0-9]+\.[0-9]+(-dev(\.[0-9]+)?)?$ ]]; then
    echo "make dist: no version for the tarball:" >&2
    sed 's/^/    /' <<<"$version" >&2
    exit 1
fi
maintainer=$(git show HEAD:debian/control | sed -n 's/^Maintainer: //p')
mkdir -p "$out/dist"
echo "$version" >"$out/dist/.tarball-version"
cmake -DSOURCE_DIR=. "-DMAINTAINER=$maintainer" -DOUTPUT="$out/dist/changelog" \
    -P cmake/debian_changelog.cmake
tarball=$out/sucet-$version.tar.gz
# The virtual file named in full before any --prefix, which some versions
# of git put before its path and others not.
git archive --format=tar.gz --add-virtual-file="sucet-$version/debian/changelog:$(cat "$out/dist/changelog")
" --prefix="sucet-$version/" --add-file="$out/dist/.tarball-version" -o "$tarball.part" HEAD
mv "$tarball.part" "$tarball"
echo "$tarball"
