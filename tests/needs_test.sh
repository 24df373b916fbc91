#!/usr/bin/env bash
# tools/needs.sh as the everyday steps run it: silent where all is there;
# on a system without apt-get (here, a PATH without it, dpkg, cmake or
# zsh), a message naming what is missing and a failed step; nothing at all
# with SUCET_NO_INSTALL.
#   needs_test.sh SOURCE_DIR
set -uo pipefail
needs=$1/tools/needs.sh
bare=$(mktemp -d)
trap 'rm -rf "$bare"' EXIT
for command in bash awk cat id uname c++ make file python3 dash; do
    path=$(command -v "$command") && ln -s "$path" "$bare/$command"
done
failures=0
expect() { # what status expected-output-pattern -- command...
    local what=$1 status=$2 pattern=$3 output got
    shift 4
    output=$("$@" 2>&1)
    got=$?
    if [[ $got != "$status" ]] || { [[ -z $pattern ]] && [[ -n $output ]]; } ||
        ! grep -qE -- "${pattern:-^}" <<<"$output"; then
        echo "FAILED: $what: status $got, said:"
        sed 's/^/    | /' <<<"$output"
        failures=$((failures + 1))
    else
        echo "ok: $what"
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
((failures == 0))
