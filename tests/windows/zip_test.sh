#!/usr/bin/env bash
# Checks the Windows release that `make windows-zip` builds: the zip holds
# the stripped program with its version resource, a README for Windows
# users, the manual and the licence as Windows text files; the program
# sums a pipe under wine; and a second build of the same sources in
# another folder, at another time, gives the same bytes.
#   tests/windows/zip_test.sh BUILD_DIR
# SUCET_PACKAGE_REBUILD=0 leaves out the second build.
set -euo pipefail
build=$(realpath "${1:?usage: zip_test.sh BUILD_DIR}")
source_dir=$(realpath "$(dirname "$0")/../..")
version=$(cmake -DSOURCE_DIR="$source_dir" -P "$source_dir/cmake/version.cmake")
name=sucet-$version-win64
zip=$build/$name.zip
# shellcheck source=tests/shell_checks.sh
source "$source_dir/tests/shell_checks.sh"
# shellcheck source=tests/packaging_helpers.sh
source "$source_dir/tests/packaging_helpers.sh"
[[ -f $zip ]] || { echo "no $zip" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"; wineserver -k 2>/dev/null || true' EXIT
unzip -q "$zip" -d "$scratch"
check "the zip holds exactly its files" test "$(cd "$scratch" && find . -type f | LC_ALL=C sort)" = \
    "./$name/LICENSE.txt
./$name/README.txt
./$name/sucet.exe
./$name/sucet.txt"
exe=$scratch/$name/sucet.exe
check "the program is stripped" grep -q 'no symbols' <(x86_64-w64-mingw32-objdump --syms "$exe")
# The PE header's time stamp is the release's (SOURCE_DATE_EPOCH, or the
# last commit's time), not the build's.
epoch=$(sed -n 's/.*SOURCE_DATE_EPOCH} "\([0-9]*\)".*/\1/p' "$build/package_time.cmake")
check "the program's time stamp is the release's" grep -q "Time/Date.*$(TZ=UTC date -d "@$epoch" '+%H:%M:%S %Y')" \
    <(TZ=UTC x86_64-w64-mingw32-objdump --private-headers "$exe")
# Every line of a text ends in CR LF, as Notepad and type want them.
crlf_text() { test -s "$1" && ! grep -q $'[^\r]$' "$1" && ! grep -q $'^$' "$1"; }
texts=$scratch/$name
for text in LICENSE.txt README.txt sucet.txt; do
    check "$text has Windows line ends" crlf_text "$texts/$text"
done
check "the licence is the project's" cmp -s <(tr -d '\r' <"$texts/LICENSE.txt") "$source_dir/LICENSE"
check "the README is for Windows users: cmd, a file, a pipe" \
    grep -q "sucet-$version-win64> type numbers.txt | sucet" "$texts/README.txt"
check "the README has PowerShell's own lines" grep -qF 'Get-Content numbers.txt | .\sucet' "$texts/README.txt"
check "the README says the release's version" grep -q "^sucet $version for 64-bit Windows" "$texts/README.txt"
check "the README is not the developers' (no make, no apt-get)" \
    test -z "$(grep -E -w 'make|apt-get|cmake' "$texts/README.txt" || true)"
check "the manual is the Windows program's, with its diagnostics" \
    grep -q '^DIAGNOSTICS' "$texts/sucet.txt"
check "the manual says nothing of POSIX terminals (/dev/tty, fg, stty)" \
    test -z "$(grep -E '/dev/tty|\<fg\>|stty|SIGHUP' "$texts/sucet.txt" || true)"
check "the manual has no overstrikes or escapes" test -z "$(grep -P '[\x08\x1b]' "$texts/sucet.txt" || true)"
# The version resource's strings are UTF-16, each name followed by its
# value.
resource=$(strings -e l "$exe")
resource_says() { grep -A1 -x "$1" <<<"$resource" | tail -n 1 | grep -qx "$2"; }
for field in FileVersion ProductVersion; do
    check "the program's $field is $version" resource_says "$field" "$version"
done
check "the program's product name is sucet" resource_says ProductName sucet
check "the program's description is in Slovak, as its texts are" \
    resource_says FileDescription 'sucet: sucet dvoch poli celych cisel po prvkoch'
check "the version resource is Slovak, code page 1250" grep -qx 041B04E2 <<<"$resource"
# Its numbers, which Windows compares (VS_FIXEDFILEINFO, after its
# signature 0xFEEF04BD and the structure's version): the file's and the
# product's, each as major.minor.patch.0.
fixed_versions() {
    python3 - "$exe" <<'EOF_PYTHON'
import struct, sys
data = open(sys.argv[1], "rb").read()
at = data.find(struct.pack("<I", 0xFEEF04BD))
numbers = struct.unpack_from("<4I", data, at + 8) if at >= 0 else (0, 0, 0, 0)
print(" ".join(f"{high >> 16}.{high & 0xFFFF}.{low >> 16}.{low & 0xFFFF}"
               for high, low in (numbers[0:2], numbers[2:4])))
EOF_PYTHON
}
numbers=${version%%[!0-9.]*}.0
check "the program's file and product version numbers are $numbers" test "$(fixed_versions)" = "$numbers $numbers"
# Its flags: a release's none, a development build's VS_FF_PRERELEASE (2).
file_flags() {
    python3 - "$exe" <<'EOF_PYTHON'
import struct, sys
data = open(sys.argv[1], "rb").read()
at = data.find(struct.pack("<I", 0xFEEF04BD))
print(struct.unpack_from("<I", data, at + 28)[0] if at >= 0 else "none")
EOF_PYTHON
}
case $version in
*-dev*) flags=2 kind="a development build's" ;;
*) flags=0 kind="a release's" ;;
esac
check "the program's file flags are $kind ($flags)" test "$(file_flags)" = "$flags"

export WINEPREFIX="${WINEPREFIX:-$build/wineprefix}" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
mkdir -p "$WINEPREFIX"
wineboot --init >/dev/null 2>&1
expected_output=$'\r\nZadajte pocet prvkov poli a a b: Zadajte 3 prvkov pola a:\r\nZadajte 3 prvkov pola b:\r\nSucet poli a a b je:\r\n5 7 9 \r\n'
output=$(printf '3\n1 2 3\n4 5 6\n' | setsid wine "$exe" 2>/dev/null; echo "status $?")
check "the zipped program sums a pipe under wine" test "$output" = "${expected_output}status 0"

# The same sources as the release tarball has them, without history, built
# in another folder with files an hour older and under another umask: the
# zip is the same bytes.
if [[ ${SUCET_PACKAGE_REBUILD:-1} != 0 ]]; then
    copy=$scratch/another-sucet
    package_elsewhere "$source_dir" "$copy" windows
    check "$name.zip is the same when built elsewhere, later, under umask 077" cmp "$zip" "$copy/build/windows/$name.zip"
fi

finish_checks "the zip $zip"
