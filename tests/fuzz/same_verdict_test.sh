#!/usr/bin/env bash
# The fuzzing gate decides the same way when run again in the same
# checkout (the inputs of the first run are not read by the second) and
# when run from another folder under a larger environment: a short gate
# twice, the same statistics from both.
#   tests/fuzz/same_verdict_test.sh FUZZER SEED RUNS     (from the top folder)
set -euo pipefail
fuzzer=$1 seed=$2 runs=$3
folder=build/fuzz/same-verdict
first=$(tests/fuzz/gate.sh "$fuzzer" "$seed" "$runs" "$folder" 2>/dev/null | tail -n 1)
# The same checkout through a longer path, with 4 KiB more environment.
elsewhere=$(mktemp -d)
trap 'rm -rf "$elsewhere"' EXIT
longer=$elsewhere/a-folder-with-a-much-longer-name-than-the-checkouts-own
ln -s "$PWD" "$longer"
second=$(cd "$longer" && SUCET_FUZZ_PADDING=$(printf '%4096s' '') \
    tests/fuzz/gate.sh "$fuzzer" "$seed" "$runs" "$folder" 2>/dev/null | tail -n 1)
echo "first:  $first"
echo "second: $second"
if [[ -z $first || $first != "$second" ]]; then
    echo "FAILED: the fuzzing gate decided differently the second time" >&2
    exit 1
fi
echo "ok: the fuzzing gate decides the same way again, elsewhere and under another environment"
