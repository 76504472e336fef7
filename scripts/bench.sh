#!/usr/bin/env bash
# Sets up (with the packages the benchmark anchors need), builds the
# benchmarks in a Release build and runs them; each prints the library's
# times next to its anchor's.
#
#   scripts/bench.sh [BENCHMARK_NAME...]   (default: every *_bench program)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export QMX_EXTRA_PACKAGES="${QMX_EXTRA_PACKAGES:-} zlib1g-dev libssl-dev libre2-dev"
"$here/scripts/setup.sh" build-bench -DCMAKE_BUILD_TYPE=Release -DQMX_BUILD_BENCHMARKS=ON -DQMX_BUILD_TESTS=OFF
cd "$here/build-bench/bench"
if (($#)); then names=("$@"); else names=(*_bench); fi
for b in "${names[@]}"; do
  echo "=== $b"
  "./$b" --benchmark_counters_tabular=true
done
