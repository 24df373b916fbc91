#!/usr/bin/env bash
# The fuzzing gate, which decides the same way on every run of one commit,
# in any folder and under any environment: a fixed number of runs from a
# fixed seed, from a fresh folder for the inputs it finds, with no
# reloading of that folder on a timer. The fuzzer's compares take in
# addresses (the reader's buffers, on the heap and the stack), so the
# address space is laid out the same each time: no randomisation
# (setarch -R), and nothing on the stack that depends on where or by whom
# it runs: no environment (env -i) and paths relative to the top folder.
#   tests/fuzz/gate.sh FUZZER SEED RUNS FOLDER     (from the top folder)
# FOLDER gets corpus/, findings/ and log; the last line printed is the
# verdict's statistics, the same for the same commit, seed and runs.
set -euo pipefail
fuzzer=$1 seed=$2 runs=$3 folder=$4
for path in "$fuzzer" "$folder"; do
    if [[ $path == /* ]]; then
        echo "gate.sh: $path: the paths are relative to the top folder" >&2
        exit 2
    fi
done
rm -rf "$folder/corpus" "$folder/findings"
mkdir -p "$folder/corpus" "$folder/findings"
status=0
env -i setarch -R "$fuzzer" -seed="$seed" -runs="$runs" -artifact_prefix="$folder/findings/" \
    -print_final_stats=1 -reload=0 "$folder/corpus" tests/fuzz/corpus >"$folder/log" 2>&1 ||
    status=$?
cat "$folder/log" >&2
# What the run read and found, without its speed and memory: the lines
# that start and end it, and the units it added.
sed -n -E 's/^#[0-9]+\s+(INITED|DONE)\s+(cov: [0-9]+ ft: [0-9]+ corp: [0-9]+\/[0-9]+[a-zA-Z]*).*/\1 \2/p' \
    "$folder/log" | paste -sd ' ' - | sed "s/\$/ $(grep -o "stat::new_units_added: *[0-9]*" "$folder/log" | tr -s " ")/"
exit "$status"
