#!/usr/bin/env bash
# The build as a distribution's packager runs it: their flags come first and
# win, and each hardening flag is added only where the toolchain takes it.
#   tests/packager_flags_test.sh PIPE_TESTS
# - CXXFLAGS=-D_FORTIFY_SOURCE=3 (Ubuntu's and Arch's level) stays 3;
# - with the build type None (Debian's), CXXFLAGS' -O2 is the only -O;
# - LDFLAGS=-static-pie gives a static PIE, which passes the pipe tests;
# - a configure for macOS (arm64, Apple's linker) links without -z options.
set -euo pipefail
pipe_tests=$(realpath "${1:?usage: packager_flags_test.sh PIPE_TESTS}")
source_dir=$(realpath "$(dirname "$0")/..")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# shellcheck source=tests/shell_checks.sh
source "$source_dir/tests/shell_checks.sh"
# Each configure below has only the flags it names: not those of a
# packager's build that runs this test (dpkg-buildflags').
unset CFLAGS CPPFLAGS CXXFLAGS LDFLAGS
configure() {
    local build=$1
    shift
    cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release "$@" >"$build.log" 2>&1 ||
        { cat "$build.log" >&2; exit 1; }
}

CXXFLAGS=-D_FORTIFY_SOURCE=3 configure "$scratch/fortify"
flags=$(cat "$scratch/fortify/CMakeFiles/sucet.dir/flags.make")
check "the packager's _FORTIFY_SOURCE=3 is kept" grep -q -- '-D_FORTIFY_SOURCE=3' <<<"$flags"
check "no _FORTIFY_SOURCE of the project's is added" \
    test -z "$(grep -o -- '-[DU]_FORTIFY_SOURCE=\?[0-2]\?\b' <<<"${flags//-D_FORTIFY_SOURCE=3/}" || true)"

# Debian's dh_cmake configures the build type None: the packager's -O2 is
# the only optimisation level.
CXXFLAGS=-O2 configure "$scratch/none" -DCMAKE_BUILD_TYPE=None
flags=$(grep '^CXX_FLAGS' "$scratch/none/CMakeFiles/sucet.dir/flags.make")
check "with the build type None, the packager's -O2 is the only -O" \
    test "$(grep -o -- ' -O[0-9s]*' <<<" $flags" | sort -u | tr -d ' ')" = "-O2"

LDFLAGS=-static-pie configure "$scratch/static-pie"
cmake --build "$scratch/static-pie" --target sucet -j "$(nproc)" >"$scratch/static-pie.log" 2>&1 ||
    { cat "$scratch/static-pie.log" >&2; exit 1; }
check "LDFLAGS=-static-pie gives a static PIE" \
    grep -q 'static-pie linked' <(file "$scratch/static-pie/sucet")
check "the static PIE passes the pipe tests" env SUCET_TEST_PROGRAM="$scratch/static-pie/sucet" \
    "$pipe_tests" --gtest_brief=1

if command -v clang++ >/dev/null; then
    # Configured only, as there is no macOS SDK here: the compiler's checks
    # compile without linking.
    configure "$scratch/darwin" -DCMAKE_SYSTEM_NAME=Darwin -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_CXX_COMPILER_TARGET=arm64-apple-macos11 -DCMAKE_OSX_SYSROOT=/ \
        -DCMAKE_TRY_COMPILE_TARGET_TYPE=STATIC_LIBRARY
    check "the macOS link line has no -z option" \
        test -z "$(grep -E -- '(^| )(-z|-Wl,-z|-Xlinker -z)' "$scratch/darwin/CMakeFiles/sucet.dir/link.txt" || true)"
fi

finish_checks "the packager's flags"
