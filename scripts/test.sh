#!/usr/bin/env bash
# Sets up the machine and runs the whole test suite twice: a RelWithDebInfo
# build, and a build with AddressSanitizer and UndefinedBehaviorSanitizer in
# which any report fails the run. Warnings are errors in both. Then every
# fuzz target runs 20 seconds on its corpus (clang, libFuzzer). Exits
# non-zero on any failure.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"

run_suite() {
  local dir="$1"; shift
  echo "=== build $dir ($*)"
  "$here/scripts/setup.sh" "$dir" -DQMX_WERROR=ON -DQMX_BUILD_TESTS=ON "$@"
  echo "=== test $dir"
  ctest --test-dir "$here/$dir" -j "$jobs" --output-on-failure --no-tests=error
}

# The tests alone need a browser for the tour's page (ctest label gui) and
# Python to drive it; the library and the tour do not.
export QMX_EXTRA_PACKAGES="chromium python3 ${QMX_EXTRA_PACKAGES:-}"

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQMX_SANITIZE=OFF

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DQMX_SANITIZE=ON

echo "=== fuzz targets, 20 s each"
"$here/scripts/fuzz.sh" -t 20

echo "=== all tests passed in both builds, every fuzz target ran clean"
