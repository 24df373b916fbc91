#!/usr/bin/env bash
# tools/needs.sh as the everyday steps run it: silent where all is there;
# on a system without apt-get (here, a PATH without it, dpkg, cmake or
# zsh), a message naming what is missing and a failed step; nothing at all
# with SUCET_NO_INSTALL. On Debian, stand-ins for id, sudo, dpkg-query and
# apt-get note how they are called: as root apt-get itself, as a user
# through sudo, or without sudo a message; what dpkg does not say is
# installed, installed. And what each make step checks first.
#   needs_test.sh SOURCE_DIR
set -uo pipefail
# needs.sh as a developer's make runs it, also in a packager's build that
# turns it off (SUCET_NO_INSTALL) for everything else.
unset SUCET_NO_INSTALL
source_dir=$1
needs=$source_dir/tools/needs.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bare=$work/bare
mkdir -p "$bare"
for command in bash awk cat id uname c++ make file dash env mktemp sed rm; do
    path=$(command -v "$command") && ln -s "$path" "$bare/$command"
done
# Python itself, not a version manager's shim, which needs more than PATH.
ln -s "$(python3 -c 'import sys; print(sys.executable)')" "$bare/python3"

# The stand-ins, each a line in the log for each call: sudo marks what it
# runs, apt-get says how it was called.
standins=$work/standins
with_sudo=$work/with-sudo
mkdir -p "$standins" "$with_sudo"
cat >"$standins/id" <<'STANDIN'
#!/bin/bash
echo "${STANDIN_UID:?}"
STANDIN
cat >"$standins/dpkg-query" <<'STANDIN'
#!/bin/bash
printf '%s' "${STANDIN_DPKG_STATUS:?}"
STANDIN
cat >"$standins/apt-get" <<'STANDIN'
#!/bin/bash
line="apt-get $*"
[[ $1 != install ]] || line+=" (DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-})"
echo "${STANDIN_VIA_SUDO:+sudo }$line" >>"${STANDIN_LOG:?}"
echo "debconf: delaying package configuration, since apt-utils is not installed" >&2
[[ -z ${STANDIN_APT_FAILS:-} ]]
STANDIN
cat >"$with_sudo/sudo" <<'STANDIN'
#!/bin/bash
STANDIN_VIA_SUDO=1 exec "$@"
STANDIN
chmod +x "$standins"/* "$with_sudo"/*

# shellcheck source=tests/shell_checks.sh
source "$(dirname "$0")/shell_checks.sh"
expect() { # what status expected-output-pattern -- command...
    local what=$1 status=$2 pattern=$3 output got
    shift 4
    output=$("$@" 2>&1)
    got=$?
    if [[ $got != "$status" ]] || { [[ -z $pattern ]] && [[ -n $output ]]; } ||
        ! grep -qE -- "${pattern:-^}" <<<"$output"; then
        fail "$what: status $got, said:"
        sed 's/^/    | /' <<<"$output"
    else
        ok "$what"
    fi
}
if "$needs" --for "make test" build test >/dev/null 2>&1; then
    expect "silent where all is there" 0 '' -- "$needs" --for "make test" build test
fi
expect "what is missing is named" 1 \
    'make test needs CMake to drive the build, zsh for the job-control tests, which this system lacks' \
    -- env PATH="$bare" "$needs" --for "make test" build test
expect "the build's needs alone" 1 '^make run needs CMake to drive the build, which' \
    -- env PATH="$bare" "$needs" --for "make run" build
expect "nothing with SUCET_NO_INSTALL" 0 '' \
    -- env SUCET_NO_INSTALL=1 PATH="$bare" "$needs" --for "make test" build test
expect "one list for CI" 0 '^cmake make g\+\+ libgtest-dev python3 dash zsh file$' \
    -- "$needs" --list build test

# installs WHAT UID PATH DPKG_STATUS STATUS STEP...: needs.sh --for "make
# x" STEP... with the stand-ins, as this user, ending with STATUS; what it
# said is in $said, what the stand-ins noted in $noted.
said='' noted=''
installs() {
    local what=$1 uid=$2 path=$3 dpkg_status=$4 status=$5 log=$work/log got
    shift 5
    : >"$log"
    said=$(env PATH="$path" STANDIN_UID="$uid" STANDIN_LOG="$log" \
        STANDIN_DPKG_STATUS="$dpkg_status" ${APT_FAILS:+STANDIN_APT_FAILS=1} \
        "$needs" --for "make x" "$@" 2>&1)
    got=$?
    noted=$(cat "$log")
    if [[ $got == "$status" ]]; then
        ok "$what: status $status"
    else
        fail "$what: status $got, said:"
        sed 's/^/    | /' <<<"$said"
    fi
}
# expect_noted WHAT EXPECTED: the stand-ins noted just that.
expect_noted() {
    if [[ $noted == "$2" ]]; then
        ok "$1"
    else
        fail "$1: the stand-ins noted:"
        sed 's/^/    | /' <<<"$noted"
    fi
}
installed='install ok installed'
installs "as root" 0 "$standins:$with_sudo:$bare" "$installed" 0 build
expect_noted "as root, apt-get itself: the lists first, then the install, unasked" \
    "apt-get update -qq
apt-get install -y -qq --no-install-recommends cmake (DEBIAN_FRONTEND=noninteractive)"
[[ $said == "make x: installing cmake with apt-get (CMake to drive the build)" ]] ||
    fail "as root: one line said, not: $said"
installs "as a user" 1000 "$standins:$with_sudo:$bare" "$installed" 0 build
expect_noted "as a user, through sudo" \
    "sudo apt-get update -qq
sudo apt-get install -y -qq --no-install-recommends cmake (DEBIAN_FRONTEND=noninteractive)"
installs "as a user without sudo" 1000 "$standins:$bare" "$installed" 1 build
expect_noted "as a user without sudo, nothing run" ""
grep -q "installing them needs root" <<<"$said" || fail "without sudo: said $said"
installs "dpkg: not installed" 0 "$standins:$bare" "unknown ok not-installed" 0 libcxx
grep -qE '^apt-get install .* libc\+\+abi-dev' <<<"$noted" &&
    ok "a package that dpkg has not installed is installed" ||
    fail "a package that dpkg has not installed is not installed: $noted"
installs "dpkg: installed" 0 "$standins:$bare" "$installed" 0 libcxx
grep -q 'libc++abi-dev' <<<"$noted" && fail "an installed package was installed again: $noted"
APT_FAILS=1 installs "apt-get fails" 0 "$standins:$bare" "$installed" 1 build
grep -q "debconf: delaying" <<<"$said" && grep -q "apt-get could not install them" <<<"$said" &&
    ok "apt-get's failure is told with its words" || fail "apt-get's failure: said $said"

# What each make step checks first, as make -n shows it.
steps_checked() { # target steps...
    local target=$1
    shift
    local wanted="tools/needs.sh --for \"make $target\" $*"
    local shown
    shown=$(make -C "$source_dir" -n --no-print-directory "$target" 2>/dev/null)
    if grep -qxF -- "$wanted" <<<"$shown"; then
        ok "make $target checks $*"
    else
        fail "make $target does not run: $wanted"
    fi
}
steps_checked build build
steps_checked run build
steps_checked test build test
steps_checked test-release build test
steps_checked test-libcxx build test libcxx
steps_checked cross build test cross
steps_checked cross-s390x build test cross
steps_checked cross-macos build test cross
steps_checked windows build test windows
steps_checked deb build deb
steps_checked windows-zip build zip
steps_checked dist build dist
steps_checked fuzz build fuzz
steps_checked lint build lint
steps_checked bench build bench
finish_checks "the steps' needs"
