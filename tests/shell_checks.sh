# The shell tests' checks, sourced, not run: each says "ok: WHAT" or
# "FAILED: WHAT", and finish_checks ends the test by how many failed.

failures=0

fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

ok() {
    echo "ok: $*"
}

# check WHAT COMMAND...: runs the command, and says whether it passed.
check() {
    local what=$1
    shift
    if "$@"; then ok "$what"; else fail "$what"; fi
}

# finish_checks WHAT: the test's status, 1 where any check failed.
finish_checks() {
    if ((failures > 0)); then
        echo "$failures checks of $1 failed" >&2
        exit 1
    fi
    echo "$1: all checks passed"
}
