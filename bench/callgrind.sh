#!/usr/bin/env bash
# Instructions per operation of the exported library, counted by callgrind
# (repeatable on a noisy machine): each case runs COUNT and 2 COUNT operations
# after the same start-up and warm-up, and the difference of the two totals,
# divided by COUNT, is the cost of one operation.
#
#   bench/callgrind.sh [COUNT]      (default 20000; build dir: $BUILD_DIR or build/bench)
#
# For a profile of one case by function:
#   valgrind --tool=callgrind --callgrind-out-file=out build/bench/bench/step_driver worst-case 20000
#   callgrind_annotate out
set -euo pipefail
cd "$(dirname "$0")/.."

count=${1:-20000}
build=${BUILD_DIR:-build/bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target step_driver >/dev/null
driver="$build/bench/step_driver"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Total instructions (Ir) of one run of the driver.
instructions() {
  local out="$work/callgrind.out"
  valgrind --tool=callgrind --callgrind-out-file="$out" "$driver" "$1" "$2" >/dev/null 2>"$work/valgrind.log" || {
    echo "callgrind.sh: the driver failed for $1 $2:" >&2
    cat "$work/valgrind.log" >&2
    exit 1
  }
  awk '/^summary:/ {print $2}' "$out"
}

printf '%-14s %s\n' "case" "instructions per operation"
for which in steady-below steady-above changing worst-case initialize; do
  once=$(instructions "$which" "$count")
  twice=$(instructions "$which" $((2 * count)))
  awk -v a="$once" -v b="$twice" -v n="$count" -v w="$which" 'BEGIN { printf "%-14s %.1f\n", w, (b - a) / n }'
done
