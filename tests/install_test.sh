#!/usr/bin/env bash
# make install and make uninstall (tools/install.sh) on a build: into a
# fresh prefix, several folders deep, the program and its manual page,
# which run and read well; the uninstall takes them back with the folders
# the install made, and leaves a folder that was there before. Under sudo
# (as root, with SUDO_UID set) the install's notes are the build's owner's.
#   tests/install_test.sh BUILD_DIR PIPE_TESTS
set -euo pipefail
build=$1 pipe_tests=$2
source_dir=$(realpath "$(dirname "$0")/..")
# shellcheck source=tests/shell_checks.sh
source "$source_dir/tests/shell_checks.sh"
install_sh=$source_dir/tools/install.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/fresh/prefix
# The build's notes of an earlier install are put back afterwards.
for note in install_manifest.txt install_folders.txt; do
    [[ ! -e $build/$note ]] || cp -p "$build/$note" "$scratch/$note"
done

"$install_sh" install "$build" "$prefix" >/dev/null
check "the program is installed" test -x "$prefix/bin/sucet"
check "the manual page is installed" test -f "$prefix/share/man/man1/sucet.1"
# Through the pipe-test harness, which starts the program in a new session
# without a terminal, so the key wait cannot block.
check "the installed program runs" env SUCET_TEST_PROGRAM="$prefix/bin/sucet" "$pipe_tests" \
    --gtest_brief=1 --gtest_filter=Cases/ProgramOverPipes.GivesExactOutputAndStatus/Example
if command -v groff >/dev/null; then
    check "the manual page reads without a warning" \
        test -z "$(groff -man -ww -z "$prefix/share/man/man1/sucet.1" 2>&1)"
fi
"$install_sh" uninstall "$build" >/dev/null
check "the uninstall takes back the files and the folders the install made" \
    test ! -e "$scratch/fresh"

mkdir -p "$scratch/kept/bin"
"$install_sh" install "$build" "$scratch/kept" >/dev/null
"$install_sh" uninstall "$build" >/dev/null
check "a folder that was there before the install stays" \
    test "$(cd "$scratch/kept" && find . | LC_ALL=C sort | tr '\n' ' ')" = ". ./bin "

if [[ $(id -u) -eq 0 ]]; then
    owner=$(stat -c %u:%g "$build")
    [[ $owner != 0:0 ]] || owner=12345:12345
    SUDO_UID=${owner%:*} SUDO_GID=${owner#*:} "$install_sh" install "$build" "$scratch/sudo" >/dev/null
    check "under sudo, the install's notes are the build's owner's ($owner)" \
        test "$(stat -c %u:%g "$build/install_manifest.txt" "$build/install_folders.txt" | sort -u)" = "$owner"
    "$install_sh" uninstall "$build" >/dev/null
fi
check "an install without a built program is refused" \
    test "$("$install_sh" install "$scratch/nothing-built" "$prefix" 2>&1 >/dev/null || true)" != ""

for note in install_manifest.txt install_folders.txt; do
    [[ ! -e $scratch/$note ]] || cp -p "$scratch/$note" "$build/$note"
done
finish_checks "make install and make uninstall"
