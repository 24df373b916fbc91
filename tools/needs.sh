#!/usr/bin/env bash
# What the everyday steps need of the system, checked before they start, and
# on Debian or Ubuntu installed where missing:
#   tools/needs.sh --for "make test" STEP...   check STEP's needs (build, test), install the missing
#   tools/needs.sh --list STEP...              print STEP's Debian packages, one line
# make run and make build check "build"; make test "build test"; .ci/run
# takes the list and adds the packages of its further checks. Where all
# is there, nothing is said or done. SUCET_NO_INSTALL=1 skips it all, for
# a packager's build, which must never install anything.
set -euo pipefail

# A need a line: step, Debian package, how to see it is there elsewhere
# (command:NAME, or header:NAME, which the C++ compiler must find),
# Homebrew's formula (- where macOS has it already), and what it is for.
needs_table() {
    cat <<'TABLE'
build cmake        command:cmake        cmake      CMake to drive the build
build make         command:make         -          make
build g++          command:c++          -          a C++20 compiler
test  libgtest-dev header:gtest/gtest.h googletest GoogleTest for the tests
test  python3      command:python3      python     Python 3 for the benchmark's smoke test
test  dash         command:dash         dash       dash for the job-control tests
test  zsh          command:zsh          -          zsh for the job-control tests
test  file         command:file         -          file for the packager's-flags test
TABLE
}

# The table's lines for the steps asked for.
needs_of() {
    local step
    for step in "$@"; do
        needs_table | awk -v step="$step" '$1 == step'
    done
}

present() {
    local probe=$1
    case $probe in
    command:*) command -v "${probe#command:}" >/dev/null 2>&1 ;;
    header:*)
        printf '#include <%s>\n' "${probe#header:}" |
            "${CXX:-c++}" -x c++ -E - >/dev/null 2>&1
        ;;
    esac
}

if [[ ${1:-} == --list ]]; then
    shift
    needs_of "$@" | awk '{ printf "%s%s", sep, $2; sep = " " } END { print "" }'
    exit 0
fi
[[ -z ${SUCET_NO_INSTALL:-} ]] || exit 0
steps="$*"
if [[ ${1:-} == --for ]]; then
    steps=$2
    shift 2
fi
packages=() formulas=() purposes=()
while read -r _ package probe formula purpose; do
    if command -v dpkg-query >/dev/null 2>&1; then
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' &&
            continue
    elif present "$probe"; then
        continue
    fi
    packages+=("$package")
    [[ $formula == - ]] || formulas+=("$formula")
    purposes+=("$purpose")
done < <(needs_of "$@")
((${#packages[@]} > 0)) || exit 0

what=$(printf '%s, ' "${purposes[@]}")
what=${what%, }
if command -v apt-get >/dev/null 2>&1; then
    sudo=()
    if [[ $(id -u) -ne 0 ]]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "$steps needs ${packages[*]} ($what), and installing them needs root:" >&2
            echo "    apt-get install ${packages[*]}" >&2
            exit 1
        fi
        sudo=(sudo)
    fi
    echo "$steps: installing ${packages[*]} with apt-get (${what})"
    if "${sudo[@]}" apt-get update -qq &&
        DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
            "${packages[@]}" >/dev/null; then
        exit 0
    fi
    echo "$steps needs ${packages[*]} ($what), and apt-get could not install them:" >&2
    echo "    sudo apt-get install ${packages[*]}" >&2
    exit 1
fi
echo "$steps needs ${what}, which this system lacks." >&2
if [[ $(uname -s) == Darwin ]]; then
    if ((${#formulas[@]} > 0)); then
        echo "With Homebrew:    brew install ${formulas[*]}" >&2
    fi
    [[ " ${packages[*]} " != *" g++ "* && " ${packages[*]} " != *" make "* ]] ||
        echo "The compiler and make: xcode-select --install" >&2
else
    echo "Install them with the system's package manager (Debian's names: ${packages[*]})." >&2
fi
exit 1
