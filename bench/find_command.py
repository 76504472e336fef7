#!/usr/bin/env python3
"""Command-level benchmark: `qmx find --recurse` against `find -iname`.

Both list the 12,500 files named *.TXT (any letter case) in a tree of
50,000 files in 625 folders. Each command runs in a child process; its CPU
time (user + system, from the children's resource usage) is the measure.
The result goes to standard output and, with --out, to a JSON file in the
shape Google Benchmark writes (one "median" aggregate per benchmark), which
scripts/bench.sh reads for its goal table.

    bench/find_command.py --qmx build-bench/tools/qmx/qmx [--repetitions 3] [--out FILE]
"""
import os
import shutil
import subprocess
import sys
import tempfile

from command_bench import arguments, children_cpu_ns, report


def make_tree(root):
    for i in range(25):
        for j in range(25):
            folder = os.path.join(root, "D%02d" % i, "sub%02d" % j)
            os.makedirs(folder)
            for k in range(80):
                ext = "txt" if k % 4 == 0 else "dat"
                open(os.path.join(folder, "file%03d.%s" % (k, ext)), "w").close()


def run_cpu_ns(argv, runs):
    """The CPU time of one run of `argv`, averaged over `runs` runs, and its
    output of the last run."""
    before = children_cpu_ns()
    out = b""
    for _ in range(runs):
        out = subprocess.run(argv, check=True, stdout=subprocess.PIPE).stdout
    return (children_cpu_ns() - before) / runs, out


def main():
    args = arguments(__doc__, runs=10)
    find = shutil.which("find")
    if find is None:
        sys.exit("find is not installed")
    work = tempfile.mkdtemp(prefix="qmx-find-bench-")
    try:
        tree = os.path.join(work, "tree")
        make_tree(tree)
        commands = {
            "qmx_find_recurse_50000": [args.qmx, "find", "--recurse", tree + "/*.TXT"],
            "anchor_find_iname_50000": [find, tree, "-iname", "*.TXT"],
        }
        # Warm the page cache, and check both find the same files.
        found = {}
        for name, argv in commands.items():
            _, out = run_cpu_ns(argv, 1)
            found[name] = sorted(out.split(b"\n"))
        if found["qmx_find_recurse_50000"] != found["anchor_find_iname_50000"]:
            sys.exit("qmx find and find -iname list different files")
        times = {name: [] for name in commands}
        for _ in range(args.repetitions):
            for name, argv in commands.items():
                times[name].append(run_cpu_ns(argv, args.runs)[0])
    finally:
        shutil.rmtree(work, ignore_errors=True)
    report(times, "qmx_find_recurse_50000", "anchor_find_iname_50000", args)


if __name__ == "__main__":
    main()
