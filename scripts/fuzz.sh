#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them.
#
#   scripts/fuzz.sh [-t SECONDS] [-j JOBS] [-n] [TARGET...]
#
# Every target (default: all of fuzz/*_fuzz.cc) runs SECONDS (default 20)
# on its corpus, JOBS targets at a time (default: the number of cores).
# The grown corpus lives in $QMX_FUZZ_BUILD/corpus/<target> (kept between
# runs, so a longer campaign resumes where the last one stopped); the seeds
# of fuzz/corpus/<target> are read as well. A failing input is written to
# $QMX_FUZZ_BUILD/findings/<target>/, the log to $QMX_FUZZ_BUILD/logs/.
# The build folder is $QMX_FUZZ_BUILD (default build-fuzz). Exits non-zero
# when any target finds a fault. -n skips set-up and build (the targets as
# they were last built). A file fuzz/<target>.flags adds libFuzzer flags to
# that target's run (one line, such as -max_len=140000).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds=20
jobs="$(nproc 2>/dev/null || echo 2)"
build_first=1
while getopts "t:j:n" opt; do
  case "$opt" in
    t) seconds="$OPTARG" ;;
    j) jobs="$OPTARG" ;;
    n) build_first=0 ;;
    *) echo "usage: $0 [-t SECONDS] [-j JOBS] [-n] [TARGET...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

build="${QMX_FUZZ_BUILD:-build-fuzz}"
case "$build" in /*) ;; *) build="$here/$build" ;; esac

targets=("$@")
if ((${#targets[@]} == 0)); then
  for src in "$here"/fuzz/*_fuzz.cc; do
    targets+=("$(basename "$src" .cc)")
  done
fi

if ((build_first)); then
  QMX_EXTRA_PACKAGES="clang libclang-rt-14-dev ${QMX_EXTRA_PACKAGES:-}" \
    "$here/scripts/setup.sh" "$build" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_SHARED_LIBS=OFF -DQMX_WERROR=ON \
    -DQMX_BUILD_FUZZERS=ON -DQMX_BUILD_TESTS=OFF -DQMX_BUILD_TOOLS=OFF
fi

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

run_one() {
  local t="$1"
  local corpus="$build/corpus/$t" findings="$build/findings/$t" log="$build/logs/$t.log"
  mkdir -p "$corpus" "$findings" "$build/logs" "$here/fuzz/corpus/$t"
  # fuzz/<target>.flags: more libFuzzer flags for that target, such as a
  # -max_len that lets inputs reach the readers' 64 KiB block borders.
  local extra=()
  if [[ -f "$here/fuzz/$t.flags" ]]; then read -r -a extra < "$here/fuzz/$t.flags"; fi
  # -timeout: one input taking 10 s counts as a hang; -rss_limit_mb and
  # -malloc_limit_mb: unbounded allocation counts as a finding.
  if "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -malloc_limit_mb=1024 -print_final_stats=1 -artifact_prefix="$findings/" "${extra[@]}" \
       "$corpus" "$here/fuzz/corpus/$t" >"$log" 2>&1; then
    local execs
    execs="$(grep -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}')"
    echo "fuzz: $t ok, ${execs:-?} executions in ${seconds} s"
  else
    echo "fuzz: $t FAILED (log $log, input in $findings/)"
    tail -40 "$log"
    return 1
  fi
}

for t in "${targets[@]}"; do
  if [[ ! -x "$build/fuzz/$t" ]]; then
    echo "fuzz: no target $t" >&2
    exit 2
  fi
done
rm -f "$build"/logs/*.failed
for t in "${targets[@]}"; do
  (run_one "$t" || touch "$build/logs/$t.failed") &
  # Keep at most $jobs targets running.
  while (($(jobs -rp | wc -l) >= jobs)); do
    wait -n || true
  done
done
wait
if compgen -G "$build/logs/*.failed" >/dev/null; then
  echo "fuzz: a fault was found by: $(cd "$build/logs" && ls *.failed | sed 's/\.failed$//' | tr '\n' ' ')"
  exit 1
fi
echo "fuzz: every target ran clean"
