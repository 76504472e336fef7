#!/usr/bin/env python3
"""Command-level benchmark: `qmx copytree` against `cp -r`, large files.

Both copy a folder of four files of 128 MiB (QMX_BENCH_COPY_MIB sets the
size of each in MiB) into a fresh destination, which is removed after each
run. Each command runs in a child process; its CPU time (user + system,
from the children's resource usage) is the measure. The result goes to
standard output and, with --out, to a JSON file in the shape Google
Benchmark writes (one "median" aggregate per benchmark), which
scripts/bench.sh reads for its goal table.

    bench/copy_command.py --qmx build-bench/tools/qmx/qmx [--repetitions 3] [--out FILE]
"""
import argparse
import filecmp
import json
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile

FILES = 4


def make_tree(root, mib):
    os.makedirs(root)
    block = bytes((i * 2654435761 >> 13) & 0xFF for i in range(1 << 20))
    for n in range(FILES):
        with open(os.path.join(root, "big%d.bin" % n), "wb") as f:
            for i in range(mib):
                f.write(bytes([(n * 31 + i) & 0xFF]) + block[1:])


def children_cpu_ns():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return int((usage.ru_utime + usage.ru_stime) * 1e9)


def run_cpu_ns(argv, dest, runs):
    """The CPU time of one run of `argv` into `dest`, averaged over `runs`
    runs; `dest` is removed before each run (not timed)."""
    total = 0
    for _ in range(runs):
        shutil.rmtree(dest, ignore_errors=True)
        os.sync()
        before = children_cpu_ns()
        subprocess.run(argv, check=True, stdout=subprocess.DEVNULL)
        total += children_cpu_ns() - before
    return total / runs


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--qmx", required=True, help="the qmx program")
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("--runs", type=int, default=3, help="runs per repetition")
    parser.add_argument("--out", help="JSON file for scripts/bench.sh")
    args = parser.parse_args()
    cp = shutil.which("cp")
    if cp is None:
        sys.exit("cp is not installed")
    mib = int(os.environ.get("QMX_BENCH_COPY_MIB", "128"))
    work = tempfile.mkdtemp(prefix="qmx-copy-bench-")
    try:
        tree = os.path.join(work, "src")
        dest = os.path.join(work, "dst")
        make_tree(tree, mib)
        commands = {
            "qmx_copytree_big_files": [args.qmx, "copytree", tree, dest],
            "anchor_cp_r_big_files": [cp, "-r", tree, dest],
        }
        # Warm the page cache, and check that both copy every byte.
        for argv in commands.values():
            run_cpu_ns(argv, dest, 1)
            names = sorted(os.listdir(tree))
            same, differ, errors = filecmp.cmpfiles(tree, dest, names, shallow=False)
            if differ or errors or len(same) != FILES:
                sys.exit("%s: the copy differs from the source" % argv[0])
        times = {name: [] for name in commands}
        for _ in range(args.repetitions):
            for name, argv in commands.items():
                times[name].append(run_cpu_ns(argv, dest, args.runs))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    results = []
    for name, values in times.items():
        median = statistics.median(values)
        print("%-24s %10.3f ms CPU (median of %d x %d runs)" % (name, median / 1e6, args.repetitions, args.runs))
        results.append({"name": name + "_median", "run_name": name, "run_type": "aggregate",
                        "aggregate_name": "median", "cpu_time": median, "real_time": median, "time_unit": "ns"})
    print("ratio %.3f" % (statistics.median(times["qmx_copytree_big_files"]) /
                          statistics.median(times["anchor_cp_r_big_files"])))
    if args.out:
        with open(args.out, "w") as f:
            json.dump({"context": {"executable": args.qmx}, "benchmarks": results}, f, indent=1)


if __name__ == "__main__":
    main()
