#!/usr/bin/env bash
# Instructions per operation of the exported library, counted by callgrind
# (repeatable on a noisy machine): each case runs COUNT and 2 COUNT operations
# after the same start-up and warm-up, and the difference of the two counts,
# divided by COUNT, is the cost of one call of the entry point (Ostrel_step or
# Ostrel_initialize, everything it calls included) and, in brackets, of one
# iteration of the driver's loop around it.
#
#   bench/callgrind.sh [COUNT]      (default 20000; build dir: $BUILD_DIR or build/bench)
#
# Then the same for ostrel::Controller on a copy of the built-in set and on a
# set with a pitch-gain schedule (controller_driver's driver_step: one
# unguarded step with its signals, the call included).
#
# For a profile of one case by function:
#   valgrind --tool=callgrind --callgrind-out-file=out build/bench/bin/step_driver worst-case 20000
#   callgrind_annotate out
set -euo pipefail
cd "$(dirname "$0")/.."

count=${1:-20000}
build=${BUILD_DIR:-build/bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target step_driver controller_driver >/dev/null
driver="$build/bin/step_driver"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Instructions (Ir) of one run of the driver: the whole program, and the
# entry point with everything it calls.
instructions() {
  local out="$work/callgrind.out"
  valgrind --tool=callgrind --callgrind-out-file="$out" $driver "$1" "$2" >/dev/null 2>"$work/valgrind.log" || {
    echo "callgrind.sh: the driver failed for $driver $1 $2:" >&2
    cat "$work/valgrind.log" >&2
    exit 1
  }
  local total entry
  total=$(awk '/^summary:/ {print $2}' "$out")
  entry=$(callgrind_annotate --inclusive=yes "$out" 2>/dev/null |
    awk -v f=":$3 " 'index($0, f) { gsub(",", "", $1); print $1; exit }')
  echo "$total ${entry:-0}"
}

printf '%-14s %-18s %s\n' "case" "entry point" "instructions per call (with the driver's loop)"
for which in steady-below steady-above changing worst-case initialize; do
  entry=Ostrel_step
  [ "$which" = initialize ] && entry=Ostrel_initialize
  read -r totalOnce entryOnce < <(instructions "$which" "$count" "$entry")
  read -r totalTwice entryTwice < <(instructions "$which" $((2 * count)) "$entry")
  awk -v a="$entryOnce" -v b="$entryTwice" -v ta="$totalOnce" -v tb="$totalTwice" -v n="$count" \
    -v w="$which" -v e="$entry" 'BEGIN { printf "%-14s %-18s %.1f (%.1f)\n", w, e, (b - a) / n, (tb - ta) / n }'
done

for set in copy schedule; do
  driver="$build/bin/controller_driver $set"
  for which in steady-below steady-above changing worst-case; do
    entry=driver_step
    read -r totalOnce entryOnce < <(instructions "$which" "$count" "$entry")
    read -r totalTwice entryTwice < <(instructions "$which" $((2 * count)) "$entry")
    awk -v a="$entryOnce" -v b="$entryTwice" -v ta="$totalOnce" -v tb="$totalTwice" -v n="$count" \
      -v w="$which" -v e="$set:$entry" 'BEGIN { printf "%-14s %-18s %.1f (%.1f)\n", w, e, (b - a) / n, (tb - ta) / n }'
  done
done
