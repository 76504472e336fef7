#!/usr/bin/env bash
# Sets up (with the packages the benchmark anchors need), builds the
# benchmarks in a Release build, runs them and ends with the table of speed
# goals: one line per goal, the library's time over its anchor's time in the
# same run, and whether the goal is met.
#
#   scripts/bench.sh                      only what the goals need
#   scripts/bench.sh all                  every *_bench program in full, then the goals
#   scripts/bench.sh NAME_bench...        those programs in full, then the goals
#
# The goals come from every bench/goals*.tsv file: tab-separated, with the
# header "label binary project anchor op goal"; `project` and `anchor` are
# benchmark names of the program `binary`, `op` is "<=" or ">=", and `goal`
# bounds the ratio project time / anchor time (CPU time, median of the
# repetitions). "N times faster" is written as "<=" 1/N. Each program is
# run once, with a filter for the benchmarks its goals name. A `binary`
# ending in ".py" is a command-level benchmark script in bench/ (the qmx
# program against a command-line tool); it is run with the build's qmx and
# writes the same JSON as the benchmark programs.
#
# Environment: QMX_BENCH_REPETITIONS (default 3), QMX_BENCH_MIN_TIME in
# seconds (default 0.1), QMX_BENCH_SKIP_BUILD=1 to use the build as it is,
# QMX_BENCH_BUILD_DIR for another build folder than build-bench (with
# QMX_BENCH_SKIP_BUILD=1), QMX_BENCH_GOALS for the goal files to read (a
# pattern in bench/, default goals*.tsv).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QMX_BENCH_BUILD_DIR:-$here/build-bench}"
if [[ "${QMX_BENCH_SKIP_BUILD:-0}" != 1 ]]; then
  export QMX_EXTRA_PACKAGES="${QMX_EXTRA_PACKAGES:-} zlib1g-dev libssl-dev libre2-dev libcairo2-dev libcurl4-openssl-dev python3"
  "$here/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DQMX_BUILD_BENCHMARKS=ON -DQMX_BUILD_TESTS=OFF
fi
cd "$build/bench"

if (($#)); then
  if [[ "$1" == all ]]; then names=(*_bench); else names=("$@"); fi
  for b in "${names[@]}"; do
    echo "=== $b"
    "./$b" --benchmark_counters_tabular=true
  done
fi

repetitions="${QMX_BENCH_REPETITIONS:-3}"
min_time="${QMX_BENCH_MIN_TIME:-0.1}"
results="$(mktemp -d)"
trap 'rm -rf "$results"' EXIT
shopt -s nullglob
goal_files=("$here"/bench/${QMX_BENCH_GOALS:-goals*.tsv})
if ((${#goal_files[@]} == 0)); then
  echo "no bench/${QMX_BENCH_GOALS:-goals*.tsv} files" >&2
  exit 1
fi

# The benchmarks each program has to run, as an anchored alternation.
declare -A wanted=()
for f in "${goal_files[@]}"; do
  while IFS=$'\t' read -r label binary project anchor op goal; do
    [[ "$label" == label || -z "$label" ]] && continue
    wanted[$binary]+="${wanted[$binary]:+|}$project|$anchor"
  done <"$f"
done
for binary in "${!wanted[@]}"; do
  echo "=== $binary (goals)" >&2
  if [[ "$binary" == *.py ]]; then
    python3 "$here/bench/$binary" --qmx "$build/tools/qmx/qmx" --repetitions "$repetitions" \
      --out "$results/$binary.json" >&2 || echo "$binary failed" >&2
    continue
  fi
  if [[ ! -x "./$binary" ]]; then
    echo "$binary is not built" >&2
    continue
  fi
  "./$binary" --benchmark_filter="^(${wanted[$binary]})\$" --benchmark_repetitions="$repetitions" \
    --benchmark_report_aggregates_only=true --benchmark_min_time="$min_time" \
    --benchmark_format=console --benchmark_out_format=json --benchmark_out="$results/$binary.json" >&2 ||
    echo "$binary failed" >&2
done

python3 - "$results" "${goal_files[@]}" <<'PY'
import json, os, sys

results_dir, goal_files = sys.argv[1], sys.argv[2:]
times = {}  # (binary, benchmark) -> median CPU time in ns
for name in os.listdir(results_dir):
    binary = name[:-len(".json")]
    with open(os.path.join(results_dir, name)) as f:
        data = json.load(f)
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
    for b in data.get("benchmarks", []):
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        if "error_occurred" in b and b["error_occurred"]:
            continue
        # A benchmark that runs its work in child processes reports the
        # children's CPU time as "fresh_cpu_ns"; the parent only waits.
        if "fresh_cpu_ns" in b:
            times[(binary, b["run_name"])] = b["fresh_cpu_ns"]
        else:
            times[(binary, b["run_name"])] = b["cpu_time"] * scale[b.get("time_unit", "ns")]

rows = []
for path in goal_files:
    with open(path) as f:
        for line in f.read().splitlines()[1:]:
            if not line.strip():
                continue
            label, binary, project, anchor, op, goal = line.split("\t")
            p, a = times.get((binary, project)), times.get((binary, anchor))
            if p is None or a is None or a == 0:
                rows.append((label, project, anchor, "n/a", op + " " + goal, "NOT MEASURED"))
                continue
            ratio = p / a
            met = ratio <= float(goal) if op == "<=" else ratio >= float(goal)
            rows.append((label, project, anchor, "%.3f" % ratio, op + " " + goal, "met" if met else "NOT MET"))

header = ("goal", "benchmark", "anchor", "ratio", "wanted", "result")
widths = [max(len(r[i]) for r in rows + [header]) for i in range(len(header))]
print()
print("Speed goals (ratio = library CPU time / anchor CPU time, median of the repetitions, same run)")
for r in [header, tuple("-" * w for w in widths)] + rows:
    print("  ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip())
PY
