#!/usr/bin/env bash
# Instructions per DISCON call of the adapter, counted by callgrind as
# bench/callgrind.sh counts the step: COUNT and 2 COUNT status-1 calls after
# the same start and warm-up (bench's discon_driver loads the library by
# path), the difference divided by COUNT. Printed for the call without and
# with the debug file: the whole call (DISCON and everything it calls,
# write system calls aside: callgrind counts user-space instructions), the
# control law's step inside it (ostrel::step) and the rest, the adapter's own.
#
#   bench/discon_callgrind.sh [COUNT]   (default 20000; build dir: $BUILD_DIR or build/bench)
#
# With OSTREL_PEER_DISCON and OSTREL_PEER_INFILE set, the peer controller's
# DISCON is counted the same way.
set -euo pipefail
shopt -s inherit_errexit  # a failed count inside $(...) stops the script
cd "$(dirname "$0")/.."

count=${1:-20000}
build=${BUILD_DIR:-build/bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j 2 --target discon_driver Ostrel_discon >/dev/null
driver=$(realpath "$build/bin/discon_driver")
library="$build/lib/libOstrel_discon.so"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'rest StartMode\n' >"$work/plain.in"
printf 'rest StartMode\n%s DebugFile\n' "$work/debug.csv" >"$work/debug.in"

# Inclusive instructions of the functions named in $3 (a regex), summed.
instructions() {
  local out="$work/callgrind.out"
  rm -f "$work/debug.csv"
  (cd "$work" && valgrind --tool=callgrind --callgrind-out-file="$out" "$driver" "$1" "$2" "$3" \
    >/dev/null 2>"$work/valgrind.log") || {
    echo "discon_callgrind.sh: the driver failed for $1 $2 $3:" >&2
    cat "$work/valgrind.log" >&2
    exit 1
  }
  local total
  total=$(callgrind_annotate --inclusive=yes "$out" 2>/dev/null |
    awk -v f="$4" '{ name = $0; sub(/^[ 0-9,]+\([ 0-9.%]+\) +/, "", name); sub(/^[^:]*:/, "", name) }
                   name ~ f { gsub(",", "", $1); print $1; exit }')
  echo "${total:-0}"
}

per_call() {  # library, parameter file, function regex
  local once twice
  once=$(instructions "$(realpath "$1")" "$2" "$count" "$3")
  twice=$(instructions "$(realpath "$1")" "$2" $((2 * count)) "$3")
  awk -v a="$once" -v b="$twice" -v n="$count" 'BEGIN { printf "%.1f", (b - a) / n }'
}

printf '%-26s %10s %10s %10s\n' "call" "DISCON" "law step" "adapter"
for which in plain debug; do
  whole=$(per_call "$library" "$work/$which.in" '^DISCON ')
  law=$(per_call "$library" "$work/$which.in" '^ostrel::step\(')
  name="DISCON, no debug file"
  [ "$which" = debug ] && name="DISCON, debug file"
  awk -v n="$name" -v w="$whole" -v l="$law" 'BEGIN { printf "%-26s %10.1f %10.1f %10.1f\n", n, w, l, w - l }'
done
if [ -n "${OSTREL_PEER_DISCON:-}" ] && [ -n "${OSTREL_PEER_INFILE:-}" ]; then
  cp "$OSTREL_PEER_DISCON" "$work/peer.so"
  whole=$(per_call "$work/peer.so" "$OSTREL_PEER_INFILE" '^(discon|DISCON)[_ ]')
  printf '%-26s %10.1f\n' "peer DISCON" "$whole"
fi
