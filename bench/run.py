#!/usr/bin/env python3
"""Times the program against the baseline on large generated inputs.

For each size: generates the input once (fixed seed), checks that the
program and the baseline write identical bytes, then runs the two in turn
with standard input from the file and standard output to /dev/null, and
reports the median wall time of each, their ratio and the program's peak
resident memory, both taken by a small launcher (see measure.cpp).
"""

import argparse
import hashlib
import os
import statistics
import subprocess
import sys

MIB = 1 << 20
TIME_GOAL = 1.5       # program time / baseline time, at most
SCALING_GOAL = 1.25   # time per element, largest size over 10^7, at most


def generate(make_input, count, directory):
    path = os.path.join(directory, f"input-{count}.txt")
    if not os.path.exists(path):
        partial = path + ".partial"
        with open(partial, "wb") as out:
            subprocess.run([make_input, str(count)], stdout=out, check=True)
        os.replace(partial, path)
    return path


def output_digest(command, input_path):
    digest = hashlib.sha256()
    with open(input_path, "rb") as source:
        child = subprocess.Popen([command], stdin=source, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, start_new_session=True)
        for chunk in iter(lambda: child.stdout.read(MIB), b""):
            digest.update(chunk)
        status = child.wait()
    return digest.hexdigest(), status


def timed_run(measure, command, input_path):
    """Wall seconds and peak resident bytes of one run."""
    with open(input_path, "rb") as source, open(os.devnull, "wb") as sink:
        # A new session: no controlling terminal, so the key wait returns.
        done = subprocess.run([measure, command], stdin=source, stdout=sink,
                              stderr=subprocess.PIPE, start_new_session=True)
    if done.returncode != 0:
        sys.exit(f"{command} failed with status {done.returncode}")
    seconds, peak = done.stderr.split()[-2:]
    return float(seconds), int(peak)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True)
    parser.add_argument("--baseline", required=True)
    parser.add_argument("--make-input", required=True)
    parser.add_argument("--measure", required=True, help="the measuring launcher")
    parser.add_argument("--directory", required=True, help="for generated inputs")
    parser.add_argument("--sizes", type=int, nargs="+", default=[10**6, 10**7])
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    os.makedirs(args.directory, exist_ok=True)

    print(f"{'elements':>11} {'program s':>10} {'baseline s':>10} {'ratio':>6} "
          f"{'peak MiB':>9} {'budget MiB':>10} {'ns/element':>10}")
    per_element = {}
    ok = True
    for count in args.sizes:
        path = generate(args.make_input, count, args.directory)
        program_digest, program_status = output_digest(args.program, path)
        baseline_digest, _ = output_digest(args.baseline, path)
        if program_status != 0 or program_digest != baseline_digest:
            sys.exit(f"{count} elements: the program's output differs from the baseline's")

        program_times, baseline_times, peaks = [], [], []
        for _ in range(args.runs):
            seconds, peak = timed_run(args.measure, args.program, path)
            program_times.append(seconds)
            peaks.append(peak)
            baseline_times.append(timed_run(args.measure, args.baseline, path)[0])
        program_s = statistics.median(program_times)
        baseline_s = statistics.median(baseline_times)
        ratio = program_s / baseline_s
        peak = max(peaks)
        budget = 12 * count + 8 * MIB
        per_element[count] = program_s / max(count, 1)
        ok &= ratio <= TIME_GOAL and peak <= budget
        print(f"{count:>11} {program_s:>10.3f} {baseline_s:>10.3f} {ratio:>6.2f} "
              f"{peak / MIB:>9.1f} {budget / MIB:>10.1f} {per_element[count] * 1e9:>10.1f}")

    largest = max(per_element)
    if 10**7 in per_element and largest > 10**7:
        scaling = per_element[largest] / per_element[10**7]
        ok &= scaling <= SCALING_GOAL
        print(f"time per element at {largest} over 10^7: {scaling:.2f} "
              f"(goal {SCALING_GOAL})")
    print(f"goals: ratio at most {TIME_GOAL}, peak memory within budget: "
          + ("met" if ok else "NOT MET"))


if __name__ == "__main__":
    main()
