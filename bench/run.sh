#!/usr/bin/env bash
# The performance figures of the README: builds the Release benchmarks, runs
# every benchmark ten times and prints the medians, then counts instructions
# per operation with callgrind (bench/callgrind.sh).
#
#   bench/run.sh [BENCHMARK_FILTER]      (build dir: $BUILD_DIR or build/bench)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/bench}
filter=${1:-.}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target ostrel_bench step_driver >/dev/null

echo "Machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores"
# one core, so that the timings do not move between cores
pin=()
if command -v taskset >/dev/null; then
  pin=(taskset -c 0)
fi
"${pin[@]}" "$build/bin/ostrel_bench" --benchmark_filter="$filter" --benchmark_repetitions=10 \
  --benchmark_report_aggregates_only=true 2>&1 | grep -E '^(Benchmark|-+$|.*_median )'
echo
BUILD_DIR="$build" bench/callgrind.sh
