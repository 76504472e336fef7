#!/usr/bin/env python3
"""Command-level benchmark: `qmx copytree` against `cp -r`, large files.

Both copy a folder of four files of 128 MiB (QMX_BENCH_COPY_MIB sets the
size of each in MiB) into a fresh destination, which is removed after each
run; the two take turns. Each command runs in a child process; its CPU
time (user + system, from the children's resource usage, start-up
included) is the measure. The result goes to
standard output and, with --out, to a JSON file in the shape Google
Benchmark writes (one "median" aggregate per benchmark), which
scripts/bench.sh reads for its goal table.

    bench/copy_command.py --qmx build-bench/tools/qmx/qmx [--repetitions 3] [--out FILE]
"""
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

from command_bench import arguments, children_cpu_ns, report

FILES = 4


def make_tree(root, mib):
    os.makedirs(root)
    block = bytes((i * 2654435761 >> 13) & 0xFF for i in range(1 << 20))
    for n in range(FILES):
        with open(os.path.join(root, "big%d.bin" % n), "wb") as f:
            for i in range(mib):
                f.write(bytes([(n * 31 + i) & 0xFF]) + block[1:])


def run_cpu_ns(argv, dest):
    """The CPU time of one run of `argv` into `dest`, which is removed (not
    timed) before."""
    shutil.rmtree(dest, ignore_errors=True)
    os.sync()
    before = children_cpu_ns()
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL)
    return children_cpu_ns() - before


def main():
    args = arguments(__doc__, runs=3)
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
            run_cpu_ns(argv, dest)
            names = sorted(os.listdir(tree))
            same, differ, errors = filecmp.cmpfiles(tree, dest, names, shallow=False)
            if differ or errors or len(same) != FILES:
                sys.exit("%s: the copy differs from the source" % argv[0])
        # The two commands take turns, so that a change of the machine's load
        # weighs on both alike.
        times = {name: [] for name in commands}
        for _ in range(args.repetitions):
            total = {name: 0 for name in commands}
            for _ in range(args.runs):
                for name, argv in commands.items():
                    total[name] += run_cpu_ns(argv, dest)
            for name in commands:
                times[name].append(total[name] / args.runs)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    report(times, "qmx_copytree_big_files", "anchor_cp_r_big_files", args)


if __name__ == "__main__":
    main()
