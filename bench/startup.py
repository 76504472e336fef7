#!/usr/bin/env python3
"""Command-level benchmark: the qmx program's start-up against tail's.

`qmx --version` and `tail --version` run alternately, so that both see the
same load, --runs times each in every repetition (default 400 x 3). Each run
is a child process whose CPU time (user + system, as the kernel accounts
that child, exec included) is the measure; the median over all runs is the
figure. The result goes to standard output and, with --out, to a JSON file in
the shape Google Benchmark writes (one "median" aggregate per benchmark),
which scripts/bench.sh reads for its goal table.

    bench/startup.py --qmx build/tools/qmx/qmx [--repetitions 3] [--runs 400] [--out FILE]
"""
import argparse
import json
import os
import shutil
import statistics
import sys


def run_cpu_ns(argv, devnull):
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1)])
    _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("%s failed" % " ".join(argv))
    return (usage.ru_utime + usage.ru_stime) * 1e9


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--qmx", required=True, help="the qmx program")
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("--runs", type=int, default=400, help="runs of each command per repetition")
    parser.add_argument("--out", help="JSON file for scripts/bench.sh")
    args = parser.parse_args()
    tail = shutil.which("tail")
    if tail is None:
        sys.exit("tail is not installed")
    commands = {"qmx --version": [args.qmx, "--version"], "tail --version": [tail, "--version"]}
    devnull = os.open(os.devnull, os.O_WRONLY)
    for _ in range(5):  # warm the page cache
        for argv in commands.values():
            run_cpu_ns(argv, devnull)
    times = {name: [] for name in commands}
    for _ in range(args.repetitions * args.runs):
        for name, argv in commands.items():
            times[name].append(run_cpu_ns(argv, devnull))
    results = []
    for name, values in times.items():
        median = statistics.median(values)
        print("%-16s %8.3f ms CPU (median of %d runs)" % (name, median / 1e6, len(values)))
        results.append({"name": name + "_median", "run_name": name, "run_type": "aggregate",
                        "aggregate_name": "median", "cpu_time": median, "real_time": median, "time_unit": "ns"})
    print("ratio %.3f" % (statistics.median(times["qmx --version"]) / statistics.median(times["tail --version"])))
    if args.out:
        with open(args.out, "w") as f:
            json.dump({"context": {"executable": args.qmx}, "benchmarks": results}, f, indent=1)


if __name__ == "__main__":
    main()
