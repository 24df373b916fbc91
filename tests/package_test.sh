#!/usr/bin/env bash
# Checks the Debian package that `make deb` builds, as a user and a
# distribution would: its files installed into a scratch root, the packaged
# program run on a pipe, the release binary's hardening, and lintian.
#   tests/package_test.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: package_test.sh BUILD_DIR}
packages=("$build"/sucet_*.deb)
[[ ${#packages[@]} -eq 1 && -f ${packages[0]} ]] || {
    echo "expected one package in $build, found: ${packages[*]}" >&2
    exit 1
}
package=${packages[0]}
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}
check() {
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else fail "$what"; fi
}

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$package" "$root"

# The files, and nothing else.
expected_files='./usr/bin/sucet
./usr/share/doc/sucet/changelog.Debian.gz
./usr/share/doc/sucet/copyright
./usr/share/lintian/overrides/sucet
./usr/share/man/man1/sucet.1.gz'
check "the package holds exactly its files" \
    test "$(cd "$root" && find . -type f | LC_ALL=C sort)" = "$expected_files"
check "the program is executable" test -x "$root/usr/bin/sucet"
check "the manual page is compressed" gzip -t "$root/usr/share/man/man1/sucet.1.gz"
check "the manual page is the project's" \
    cmp -s <(gzip -dc "$root/usr/share/man/man1/sucet.1.gz") doc/sucet.1
check "the program is stripped" \
    test -z "$(readelf --syms "$root/usr/bin/sucet" | grep -w '\.symtab' || true)"
version=$(grep -m1 -o 'project(sucet VERSION [0-9.]*' CMakeLists.txt | cut -d' ' -f3)
check "the package's version is the project's ($version)" \
    test "$(dpkg-deb -f "$package" Version)" = "$version-1"
check "the dependencies were computed" \
    grep -q 'libc6 (>=' <<<"$(dpkg-deb -f "$package" Depends)"

# The packaged program on a pipe, with no controlling terminal, so that the
# key wait returns at once.
expected_output=$'\nZadajte pocet prvkov poli a a b: Zadajte 3 prvkov pola a:\nZadajte 3 prvkov pola b:\nSucet poli a a b je:\n5 7 9 \n'
output=$(printf '3\n1 2 3\n4 5 6\n' | setsid "$root/usr/bin/sucet"; echo "status $?")
check "the packaged program sums a pipe" test "$output" = "${expected_output}status 0"

# The hardening of the release binary, before stripping.
binary=$build/sucet
check "position-independent (PIE)" grep -q 'Type: *DYN' <(readelf --file-header "$binary")
check "relocations read-only (RELRO)" grep -q GNU_RELRO <(readelf --program-headers "$binary")
check "bound at start (BIND_NOW)" grep -Eq 'BIND_NOW|FLAGS_1.*NOW' <(readelf --dynamic "$binary")
check "stack protector" grep -q __stack_chk_fail <(readelf --wide --dyn-syms "$binary")
check "no executable stack" grep -Eq 'GNU_STACK.* RW ' <(readelf --program-headers --wide "$binary")

# Errors and warnings fail; an informational tag does not.
check "lintian finds no error or warning" lintian --fail-on error,warning "$package"

if ((failures > 0)); then
    echo "$failures package checks failed" >&2
    exit 1
fi
echo "package checks passed: $package"
