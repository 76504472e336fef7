#!/usr/bin/env bash
# The qmx program's start-up against a small coreutils program's: the CPU
# time (user + system, from the kernel's accounting of each child) of
# `qmx --version` against `tail --version`, run alternately so that both see
# the same load, RUNS times each (default 400). Prints the medians and their
# ratio; with --json FILE it also writes them in the layout of Google
# Benchmark's JSON output (median aggregates named "qmx --version" and
# "tail --version"), which scripts/bench.sh reads for its goal table.
#
#   bench/startup.sh [--program PATH_TO_QMX] [--runs N] [--json FILE]
#
# PATH_TO_QMX defaults to build-bench/tools/qmx/qmx, then build/tools/qmx/qmx.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="" runs=400 json=""
while (($#)); do
  case "$1" in
    --program) program="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --json) json="$2"; shift 2 ;;
    *) echo "usage: bench/startup.sh [--program QMX] [--runs N] [--json FILE]" >&2; exit 2 ;;
  esac
done
if [[ -z "$program" ]]; then
  for p in "$here/build-bench/tools/qmx/qmx" "$here/build/tools/qmx/qmx"; do
    if [[ -x "$p" ]]; then program="$p"; break; fi
  done
fi
if [[ -z "$program" || ! -x "$program" ]]; then
  echo "startup.sh: no qmx program (build it, or pass --program)" >&2
  exit 1
fi
exec python3 - "$program" "$runs" "$json" <<'PY'
import json, os, shutil, statistics, sys

program, runs, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
tail = shutil.which("tail")
pairs = [("qmx --version", [program, "--version"]), ("tail --version", [tail, "--version"])]
devnull = os.open(os.devnull, os.O_WRONLY)

def cpu_ns(argv):
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1)])
    _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("startup.sh: %s failed" % " ".join(argv))
    return (usage.ru_utime + usage.ru_stime) * 1e9

times = {name: [] for name, _ in pairs}
for _ in range(5):  # warm the page cache
    for _, argv in pairs:
        cpu_ns(argv)
for _ in range(runs):
    for name, argv in pairs:
        times[name].append(cpu_ns(argv))
medians = {name: statistics.median(t) for name, t in times.items()}
for name, m in medians.items():
    print("%-16s %8.3f ms CPU (median of %d runs)" % (name, m / 1e6, runs))
ratio = medians["qmx --version"] / medians["tail --version"]
print("ratio qmx / tail: %.3f" % ratio)
if out:
    with open(out, "w") as f:
        json.dump({"benchmarks": [
            {"name": name + "_median", "run_name": name, "run_type": "aggregate", "aggregate_name": "median",
             "cpu_time": m, "real_time": m, "time_unit": "ns"} for name, m in medians.items()]}, f, indent=1)
PY
