#!/usr/bin/env bash
# Checks the Windows release that `make windows-zip` builds: the zip holds
# the stripped program and the README and licence as text files, the
# program sums a pipe under wine, and a second build of the same sources in
# another folder, at another time, gives the same bytes.
#   tests/windows/zip_test.sh BUILD_DIR
# SUCET_PACKAGE_REBUILD=0 leaves out the second build.
set -euo pipefail
build=$(realpath "${1:?usage: zip_test.sh BUILD_DIR}")
source_dir=$(realpath "$(dirname "$0")/../..")
version=$(grep -m1 -o 'project(sucet VERSION [0-9.]*' "$source_dir/CMakeLists.txt" | cut -d' ' -f3)
name=sucet-$version-win64
zip=$build/$name.zip
# shellcheck source=tests/release_checks.sh
source "$source_dir/tests/release_checks.sh"
[[ -f $zip ]] || { echo "no $zip" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"; wineserver -k 2>/dev/null || true' EXIT
unzip -q "$zip" -d "$scratch"
check "the zip holds exactly its files" test "$(cd "$scratch" && find . -type f | LC_ALL=C sort)" = \
    "./$name/LICENSE.txt
./$name/README.txt
./$name/sucet.exe"
exe=$scratch/$name/sucet.exe
check "the program is stripped" grep -q 'no symbols' <(x86_64-w64-mingw32-objdump --syms "$exe")
# The PE header's time stamp is the release's (SOURCE_DATE_EPOCH, or the
# last commit's time), not the build's.
epoch=$(sed -n 's/.*SOURCE_DATE_EPOCH} "\([0-9]*\)".*/\1/p' "$build/package_time.cmake")
check "the program's time stamp is the release's" grep -q "Time/Date.*$(TZ=UTC date -d "@$epoch" '+%H:%M:%S %Y')" \
    <(TZ=UTC x86_64-w64-mingw32-objdump --private-headers "$exe")
check "the licence is the project's" cmp -s "$scratch/$name/LICENSE.txt" "$source_dir/LICENSE"
check "the README is the project's" cmp -s "$scratch/$name/README.txt" "$source_dir/README.md"

export WINEPREFIX="${WINEPREFIX:-$build/wineprefix}" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
mkdir -p "$WINEPREFIX"
wineboot --init >/dev/null 2>&1
expected_output=$'\r\nZadajte pocet prvkov poli a a b: Zadajte 3 prvkov pola a:\r\nZadajte 3 prvkov pola b:\r\nSucet poli a a b je:\r\n5 7 9 \r\n'
output=$(printf '3\n1 2 3\n4 5 6\n' | setsid wine "$exe" 2>/dev/null; echo "status $?")
check "the zipped program sums a pipe under wine" test "$output" = "${expected_output}status 0"

# The same sources, with the history that dates them, built in another
# folder with files an hour older: the zip is the same bytes.
if [[ ${SUCET_PACKAGE_REBUILD:-1} != 0 ]]; then
    copy=$scratch/another-sucet
    package_elsewhere "$source_dir" "$copy" windows
    check "$name.zip is the same when built elsewhere, later" cmp "$zip" "$copy/build/windows/$name.zip"
fi

if ((failures > 0)); then
    echo "$failures checks of the zip failed" >&2
    exit 1
fi
echo "zip checks passed: $zip"
