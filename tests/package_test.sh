#!/usr/bin/env bash
# Checks the Debian packages that `make deb` builds, as a user and a
# distribution would: their files installed into a scratch root, the
# packaged program run on a pipe, its debug symbols found by its build ID,
# the binary's hardening, lintian, and a second build of the same sources in
# another folder, at another time, that must give the same bytes.
#   tests/package_test.sh BUILD_DIR
# SUCET_PACKAGE_REBUILD=0 leaves out the second build.
set -euo pipefail
build=${1:?usage: package_test.sh BUILD_DIR}
build=$(realpath "$build")
source_dir=$(realpath "$(dirname "$0")/..")
one_package() {
    local found=("$build"/$1)
    [[ ${#found[@]} -eq 1 && -f ${found[0]} ]] || {
        echo "expected one $1 in $build, found: ${found[*]}" >&2
        exit 1
    }
    echo "${found[0]}"
}
package=$(one_package 'sucet_*.deb')
symbols_package=$(one_package 'sucet-dbgsym_*.deb')
# shellcheck source=tests/shell_checks.sh
source "$source_dir/tests/shell_checks.sh"
# shellcheck source=tests/packaging_helpers.sh
source "$source_dir/tests/packaging_helpers.sh"

root=$(mktemp -d)
elsewhere=$(mktemp -d)
trap 'rm -rf "$root" "$elsewhere"' EXIT
dpkg-deb -x "$package" "$root"
dpkg-deb -x "$symbols_package" "$root"

# The files, and nothing else.
build_id=$(readelf --notes "$root/usr/bin/sucet" | sed -n 's/.*Build ID: *//p')
expected_files="./usr/bin/sucet
./usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
./usr/share/doc/sucet/changelog.Debian.gz
./usr/share/doc/sucet/changelog.gz
./usr/share/doc/sucet/copyright
./usr/share/man/man1/sucet.1.gz"
check "the packages hold exactly their files" \
    test "$(cd "$root" && find . -type f | LC_ALL=C sort)" = "$expected_files"
check "the program is executable" test -x "$root/usr/bin/sucet"
check "the manual page is compressed" gzip -t "$root/usr/share/man/man1/sucet.1.gz"
check "the program is stripped" \
    test -z "$(readelf --syms "$root/usr/bin/sucet" | grep -w '\.symtab' || true)"
check "the program holds no compiler notes (.comment)" \
    test -z "$(readelf --section-headers "$root/usr/bin/sucet" | grep -w '\.comment' || true)"
check "the copyright is MIT's" grep -qx 'License: MIT' "$root/usr/share/doc/sucet/copyright"
check "the upstream changelog is CHANGELOG.md" \
    cmp -s <(gzip -dc "$root/usr/share/doc/sucet/changelog.gz") "$source_dir/CHANGELOG.md"
# The release's version, or between releases a development build's
# (X.Y.Z-dev.N, X.Y.Z~dev.N for Debian).
version=$(cmake -DSOURCE_DIR="$source_dir" -DPRINT=debian -P "$source_dir/cmake/version.cmake")
check "the package's version is the project's ($version)" \
    test "$(dpkg-deb -f "$package" Version)" = "$version-1"
check "the manual page's version is the project's" \
    grep -q "^\\.TH SUCET 1 [0-9-]* \"sucet ${version/\~/-}\"" <(gzip -dc "$root/usr/share/man/man1/sucet.1.gz")
changelog=$(gzip -dc "$root/usr/share/doc/sucet/changelog.Debian.gz")
check "the changelog's version is the project's" grep -q "^sucet ($version-1)" <<<"$changelog"
release_date=$(sed -n "s/^## [0-9.]* (\(.*\))$/\1/p" "$source_dir/CHANGELOG.md" | head -n 1)
# Each entry a second past those of its day below it: the last release
# past the earlier releases of its day, a development build's past them
# all.
same_day=$(grep -c "^## [0-9.]* ($release_date)$" "$source_dir/CHANGELOG.md")
[[ $version == *~dev* ]] || same_day=$((same_day - 1))
first_time=$(printf '00:00:%02d' "$same_day")
check "the changelog's first entry has the release's date ($release_date $first_time)" \
    grep -q "^ -- .*  $(LC_ALL=C TZ=UTC date -d "$release_date" '+%a, %-d %b %Y') $first_time +0000$" \
    <<<"$(sed -n '/^ -- /{p;q}' <<<"$changelog")"
check "the changelog is CHANGELOG.md's, an entry for each release (and one for Unreleased)" \
    test "$(grep -c '^sucet (' <<<"$changelog")" = \
    "$(grep -c -e '^## [0-9]' -e '^## Unreleased$' "$source_dir/CHANGELOG.md")"
check "the changelog leaves out what concerns only Windows or macOS" \
    test -z "$(grep -E 'On (Windows|macOS)' <<<"$changelog" || true)"
odd_modes=$({ dpkg-deb --contents "$package"; dpkg-deb --contents "$symbols_package"; } |
    awk '$6 == "./usr/bin/sucet" ? $1 != "-rwxr-xr-x" : $1 !~ /^(drwxr-xr-x|-rw-r--r--|lrwxrwxrwx)$/')
check "folders 0755, files 0644 and the program 0755, whatever the umask" test -z "$odd_modes"
check "the dependencies were computed" \
    grep -q 'libc6 (>=' <<<"$(dpkg-deb -f "$package" Depends)"
check "the debug symbols depend on this very package" \
    test "$(dpkg-deb -f "$symbols_package" Depends)" = "sucet (= $version-1)"

# The packaged program on a pipe, as the package's autopkgtest runs it,
# with no controlling terminal, so that the key wait returns at once.
check "the autopkgtest passes on the packaged program" \
    setsid env PATH="$root/usr/bin:$PATH" "$source_dir/debian/tests/sums-through-a-pipe"

# A debugger finds the symbols by the build ID.
if command -v gdb >/dev/null; then
    check "gdb finds the debug symbols" grep -q 'add_arrays.cpp' <(
        gdb -batch -ex "set debug-file-directory $root/usr/lib/debug" \
            -ex "file $root/usr/bin/sucet" -ex "info functions add_arrays" 2>&1)
fi

# The hardening that dpkg-buildflags gives.
binary=$root/usr/bin/sucet
check "position-independent (PIE)" grep -q 'Type: *DYN' <(readelf --file-header "$binary")
check "relocations read-only (RELRO)" grep -q GNU_RELRO <(readelf --program-headers "$binary")
check "bound at start (BIND_NOW)" grep -Eq 'BIND_NOW|FLAGS_1.*NOW' <(readelf --dynamic "$binary")
check "stack protector" grep -q __stack_chk_fail <(readelf --wide --dyn-syms "$binary")
check "no executable stack" grep -Eq 'GNU_STACK.* RW ' <(readelf --program-headers --wide "$binary")

# The source package and the binary ones, at every level of lintian's.
changes=$(one_package 'sucet_*.changes')
lintian_said=$(lintian --pedantic --display-experimental --display-info \
    --fail-on error,warning,info,pedantic,experimental "$changes" 2>&1 | grep -v '^running with root' || true)
check "lintian says nothing at any level, pedantic and experimental among them" test -z "$lintian_said"
[[ -z $lintian_said ]] || sed 's/^/    | /' <<<"$lintian_said"

# The same sources as the release tarball has them, without history, built
# in another folder with files an hour older and under another umask: the
# packages are the same bytes (built without the tests, which make no
# file of the packages). And a packager's maintainer, where set, is the
# packages'.
if [[ ${SUCET_PACKAGE_REBUILD:-1} != 0 ]]; then
    copy=$elsewhere/another-sucet
    copy_elsewhere "$source_dir" "$copy"
    (umask 077 && cd "$copy" && DEB_BUILD_OPTIONS=nocheck tools/debian_packages.sh build/package >/dev/null)
    for built in "$package" "$symbols_package"; do
        check "$(basename "$built") is the same when built elsewhere, later, under umask 077" \
            cmp "$built" "$copy/build/package/$(basename "$built")"
    done
    packager="A Packager <packager@example.org>"
    (cd "$copy" && DEB_BUILD_OPTIONS=nocheck SUCET_PACKAGE_MAINTAINER="$packager" \
        tools/debian_packages.sh build/package >/dev/null)
    check "SUCET_PACKAGE_MAINTAINER is the package's maintainer" \
        test "$(dpkg-deb -f "$copy/build/package/$(basename "$package")" Maintainer)" = "$packager"
    check "... and signs its changelog" grep -q "^ -- $packager  " \
        <(dpkg-deb --fsys-tarfile "$copy/build/package/$(basename "$package")" |
            tar -xO ./usr/share/doc/sucet/changelog.Debian.gz | gzip -dc)
fi

finish_checks "the packages $package $symbols_package"
