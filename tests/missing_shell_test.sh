#!/usr/bin/env bash
# The job-control cases of a shell that is missing: skipped, naming it; and
# failed where SUCET_TEST_EVERY_SHELL asks for every shell (CI, which
# installs them all). Here zsh is missing from a PATH that holds only bash
# and dash.
#   missing_shell_test.sh TERMINAL_TESTS
set -euo pipefail
tests=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
for shell in bash dash; do
    ln -s "$(command -v "$shell")" "$folder/$shell"
done
case_filter='Cases/JobControl.KeyWaitTakesPartInJobControl/StartedInBackgroundByAScriptUnderZsh'
# shellcheck source=tests/shell_checks.sh
source "$(dirname "$0")/shell_checks.sh"

output=$(env -u SUCET_TEST_EVERY_SHELL PATH="$folder" "$tests" --gtest_filter="$case_filter" 2>&1) &&
    status=0 || status=$?
if ((status != 0)) || ! grep -q 'zsh is not installed' <<<"$output" || ! grep -q '\[  SKIPPED \] 1 test' <<<"$output"; then
    fail "without SUCET_TEST_EVERY_SHELL, the zsh case was not skipped (status $status):"
    sed 's/^/    | /' <<<"$output"
else
    ok "skipped, naming zsh"
fi

output=$(SUCET_TEST_EVERY_SHELL=1 PATH="$folder" "$tests" --gtest_filter="$case_filter" 2>&1) &&
    status=0 || status=$?
if ((status == 0)) || ! grep -q 'zsh is not installed' <<<"$output"; then
    fail "with SUCET_TEST_EVERY_SHELL, the zsh case did not fail (status $status):"
    sed 's/^/    | /' <<<"$output"
else
    ok "failed, naming zsh"
fi
finish_checks "a missing shell"
