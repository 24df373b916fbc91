#!/usr/bin/env python3
"""Times the program against the baseline on large generated inputs.

Each --pair names a build: a label, the program and the baseline built the
same way (with the same compiler and standard library). For each kind of
input (--kinds: full-range values, small values, values with leading zeros)
and each size the input is generated once (fixed seed); the program and the
baseline of each pair must write identical bytes; then each pair's program
and baseline run in turn, --runs times, each on the same one processor,
with standard input from the file and standard output to /dev/null. It
reports the median wall time of each, their ratio and the program's peak
resident memory, both taken by a small launcher (see measure.cpp), and
with --instructions the instructions each takes per element pair (two
numbers read, one written), counted by valgrind on the smallest size.

It exits with status 1 when a figure misses its goal, unless --report-only
is given (as for a smoke run on tiny inputs, where timings mean nothing).
"""

import argparse
import hashlib
import os
import statistics
import subprocess
import sys

MIB = 1 << 20
# Program time / baseline time, at most, by kind of input and library ...
TIME_GOALS = {("full", "libstdc++"): 0.36, ("full", "libc++"): 0.30,
              ("small", "libstdc++"): 0.30, ("small", "libc++"): 0.22,
              ("zeros", "libstdc++"): 0.49, ("zeros", "libc++"): 0.37}
TIME_GOAL_BY_KIND = {"full": 0.36, "small": 0.30, "zeros": 0.49}
# ... and where the program reads and writes with its AVX-512 kernels
AVX512_TIME_GOALS = {("full", "libstdc++"): 0.23, ("full", "libc++"): 0.17,
                     ("small", "libstdc++"): 0.21, ("small", "libc++"): 0.21,
                     ("zeros", "libstdc++"): 0.30, ("zeros", "libc++"): 0.30}
TIME_GOAL_FROM = 10**7  # ... from this many elements on, where noise is small
SCALING_GOAL = 1.25   # time per element, largest size over 10^7, at most


def time_goals(kernels):
    return AVX512_TIME_GOALS if kernels == "avx512" else TIME_GOALS


def time_goal(kind, label, kernels=""):
    return time_goals(kernels).get((kind, label), TIME_GOAL_BY_KIND[kind])


def generate(make_input, kind, count, directory):
    path = os.path.join(directory, f"input-{kind}-{count}.txt")
    if not os.path.exists(path):
        partial = path + ".partial"
        with open(partial, "wb") as out:
            subprocess.run([make_input, str(count), kind], stdout=out, check=True)
        os.replace(partial, path)
    return path


def instructions(command, input_path):
    """The instructions of one run, counted by valgrind (callgrind)."""
    with open(input_path, "rb") as source:
        done = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                               command], stdin=source, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True, start_new_session=True)
    for line in done.stderr.splitlines():
        if "Collected :" in line:
            return int(line.split()[-1])
    sys.exit(f"valgrind counted nothing for {command}:\n{done.stderr}")


def output_digest(command, input_path):
    digest = hashlib.sha256()
    with open(input_path, "rb") as source:
        child = subprocess.Popen([command], stdin=source, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, start_new_session=True)
        for chunk in iter(lambda: child.stdout.read(MIB), b""):
            digest.update(chunk)
        status = child.wait()
    return digest.hexdigest(), status


def pin_to_one_processor():
    """Runs every timed child on the same one processor (where the system
    allows it): on a shared machine that narrows the spread of the times
    more than anything else."""
    if hasattr(os, "sched_setaffinity"):
        os.sched_setaffinity(0, {max(os.sched_getaffinity(0))})


def timed_run(measure, command, input_path):
    """Wall seconds and peak resident bytes of one run."""
    with open(input_path, "rb") as source, open(os.devnull, "wb") as sink:
        # A new session: no controlling terminal, so the key wait returns.
        done = subprocess.run([measure, command], stdin=source, stdout=sink,
                              stderr=subprocess.PIPE, start_new_session=True,
                              preexec_fn=pin_to_one_processor)
    if done.returncode != 0:
        sys.exit(f"{command} failed with status {done.returncode}")
    seconds, peak = done.stderr.split()[-2:]
    return float(seconds), int(peak)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--pair", nargs=3, action="append", required=True,
                        metavar=("LABEL", "PROGRAM", "BASELINE"))
    parser.add_argument("--make-input", required=True)
    parser.add_argument("--measure", required=True, help="the measuring launcher")
    parser.add_argument("--directory", required=True, help="for generated inputs")
    parser.add_argument("--sizes", type=int, nargs="+", default=[10**6, 10**7])
    parser.add_argument("--kinds", nargs="+", default=["full", "small", "zeros"],
                        choices=["full", "small", "zeros"])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--kernels", default="",
                        help="the number kernels the programs choose here (avx512 has goals "
                             "of its own)")
    parser.add_argument("--instructions", action="store_true",
                        help="count instructions with valgrind on the smallest size")
    parser.add_argument("--report-only", action="store_true",
                        help="print the figures but do not judge them")
    args = parser.parse_args()
    os.makedirs(args.directory, exist_ok=True)

    print(f"{'kind':>6} {'library':>10} {'elements':>11} {'program s':>10} {'baseline s':>10} "
          f"{'ratio':>6} {'goal':>5} {'peak MiB':>9} {'budget MiB':>10} {'ns/element':>10}")
    per_element = {(kind, label): {} for kind in args.kinds for label, _, _ in args.pair}
    missed = []
    for kind in args.kinds:
        for count in args.sizes:
            missed += measure_size(args, kind, count, per_element)

    for (kind, label), figures in per_element.items():
        largest = max(figures)
        if 10**7 in figures and largest > 10**7:
            scaling = figures[largest] / figures[10**7]
            if scaling > SCALING_GOAL:
                missed.append(f"{kind}, {label}: time per element grows {scaling:.2f} times")
            print(f"{kind}, {label}: time per element at {largest} over 10^7: {scaling:.2f} "
                  f"(goal {SCALING_GOAL})")

    if args.instructions:
        count = min(args.sizes)
        print(f"instructions per element pair at {count} elements (valgrind):")
        for kind in args.kinds:
            path = generate(args.make_input, kind, count, args.directory)
            for label, program, baseline in args.pair:
                pairs = max(count, 1)
                print(f"{kind:>6} {label:>10}  program {instructions(program, path) / pairs:7.1f}"
                      f"  baseline {instructions(baseline, path) / pairs:7.1f}")

    print(f"goals for the {args.kernels or 'chosen'} kernels: ratio at most "
          f"{time_goals(args.kernels)} from "
          f"{TIME_GOAL_FROM} elements on, peak memory within budget")
    if args.report_only:
        return
    for miss in missed:
        print(f"missed: {miss}")
    print("goals met" if not missed else "goals NOT met")
    sys.exit(1 if missed else 0)


def measure_size(args, kind, count, per_element):
    """Times every pair on one input; returns the goals it missed."""
    path = generate(args.make_input, kind, count, args.directory)
    for label, program, baseline in args.pair:
        program_digest, program_status = output_digest(program, path)
        baseline_digest, _ = output_digest(baseline, path)
        if program_status != 0 or program_digest != baseline_digest:
            sys.exit(f"{label}, {kind}, {count} elements: "
                     "the program's output differs from the baseline's")

    times = {label: ([], [], []) for label, _, _ in args.pair}
    # Each pair on its own, the program and its baseline in turn, so that a
    # change in the machine's load touches both alike, and each first in
    # half the rounds. A pair at a time: a virtual machine that hands
    # memory freed a few seconds ago back to its host (free page reporting)
    # makes a program that waits behind three others find its huge pages
    # gone and pay the host for them again, a cost of the virtual machine
    # and not of the program.
    for label, program, baseline in args.pair:
        program_times, baseline_times, peaks = times[label]
        for run in range(args.runs):
            program_first = run % 2 == 0
            if not program_first:
                baseline_times.append(timed_run(args.measure, baseline, path)[0])
            seconds, peak = timed_run(args.measure, program, path)
            program_times.append(seconds)
            peaks.append(peak)
            if program_first:
                baseline_times.append(timed_run(args.measure, baseline, path)[0])

    missed = []
    for label, _, _ in args.pair:
        program_times, baseline_times, peaks = times[label]
        program_s = statistics.median(program_times)
        baseline_s = statistics.median(baseline_times)
        ratio = program_s / baseline_s
        goal = time_goal(kind, label, args.kernels)
        peak = max(peaks)
        budget = 12 * count + 8 * MIB
        per_element[(kind, label)][count] = program_s / max(count, 1)
        if count >= TIME_GOAL_FROM and ratio > goal:
            missed.append(f"{kind}, {label}, {count} elements: ratio {ratio:.2f} over {goal}")
        if peak > budget:
            missed.append(f"{kind}, {label}, {count} elements: peak {peak / MIB:.1f} MiB")
        print(f"{kind:>6} {label:>10} {count:>11} {program_s:>10.3f} {baseline_s:>10.3f} "
              f"{ratio:>6.2f} {goal:>5.2f} {peak / MIB:>9.1f} {budget / MIB:>10.1f} "
              f"{per_element[(kind, label)][count] * 1e9:>10.1f}", flush=True)
    return missed


if __name__ == "__main__":
    main()
