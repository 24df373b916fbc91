#!/usr/bin/env bash
# The Debian packages, built by Debian's own tools from the source package:
#   tools/debian_packages.sh OUT_DIR       (from the top folder)
# The tree's files as the source tarball holds them (tools/stage_release.sh),
# with the Debian changelog written from CHANGELOG.md, are staged in
# OUT_DIR/sucet-VERSION; an orig tarball is made of them, and
# dpkg-buildpackage -us -uc builds the source package and the binary ones
# there, into OUT_DIR: sucet_VERSION-1_ARCH.deb and
# sucet-dbgsym_VERSION-1_ARCH.deb. The maintainer is
# SUCET_PACKAGE_MAINTAINER ("Name <address>"), else DEBFULLNAME <DEBEMAIL>,
# else debian/control's. Builds of one commit give the same bytes, from any
# clone or its tarball, under any umask.
set -euo pipefail
out=$1
version=$(cmake -DSOURCE_DIR=. -P cmake/version.cmake)
debian_version=$(cmake -DSOURCE_DIR=. -DPRINT=debian -P cmake/version.cmake)
if [[ -z ${SUCET_PACKAGE_MAINTAINER:-} && -n ${DEBFULLNAME:-} && -n ${DEBEMAIL:-} ]]; then
    SUCET_PACKAGE_MAINTAINER="$DEBFULLNAME <$DEBEMAIL>"
fi
export SUCET_PACKAGE_MAINTAINER=${SUCET_PACKAGE_MAINTAINER:-}
maintainer=${SUCET_PACKAGE_MAINTAINER:-$(sed -n 's/^Maintainer: //p' debian/control)}

stage=$out/sucet-$version
rm -rf "$out"
tools/stage_release.sh . "$stage"
# The Debian changelog, the tarball's too, is written again: signed by the
# maintainer of this build.
cmake -DSOURCE_DIR="$stage" "-DMAINTAINER=$maintainer" -DOUTPUT="$stage/debian/changelog" \
    -P cmake/debian_changelog.cmake

# The orig tarball, the same bytes for the same files: names sorted, one
# time (the changelog's), no owners.
epoch=$(dpkg-parsechangelog -l "$stage/debian/changelog" -STimestamp)
tar --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner --mode=go-w,a+rX \
    -C "$out" -cf - "sucet-$version" | gzip -9n >"$out/sucet_${debian_version}.orig.tar.gz"

# The packages' own members take the umask's modes: 022, whatever the
# builder's.
umask 022
(cd "$stage" && dpkg-buildpackage -us -uc --build=full \
    ${JOBS:+--jobs="$JOBS"} >../build.log 2>&1) || {
    tail -n 60 "$out/build.log" >&2
    echo "dpkg-buildpackage failed; its whole log: $out/build.log" >&2
    exit 1
}
rm -rf "$stage"
ls "$out"/*.deb
