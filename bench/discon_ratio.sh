#!/usr/bin/env bash
# The adapter's DISCON call against the peer controller's, through the same
# host harness, in the same run, on the same measurements (discon_bench): the
# times per call without logging and with each controller's logging (the
# adapter's debug file; the peer's LoggingLevel 1 output), medians of
# interleaved rounds, and their ratios.
#
#   bench/discon_ratio.sh [PEER_FOLDER]   (default ../shared/openfast/peer or /work/shared/openfast/peer;
#                                          build dir: $BUILD_DIR or build/bench)
#
# The peer's parameter file names its rotor-performance file relative to
# itself, so both go to a scratch case folder, with a copy of the parameter
# file whose LoggingLevel is 1. Runs pinned to one core when taskset exists.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/bench}
peer=${1:-}
if [ -z "$peer" ]; then
  for candidate in ../shared/openfast/peer /work/shared/openfast/peer; do
    [ -f "$candidate/libdiscon.so" ] && { peer=$candidate; break; }
  done
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j 2 --target discon_bench Ostrel_discon >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
env=(OSTREL_DISCON_LIBRARY="$(realpath "$build/lib/libOstrel_discon.so")")
if [ -n "$peer" ]; then
  case_folder=$(realpath "$peer/../case")
  mkdir -p "$work/IEA-15-240-RWT" "$work/run"
  cp "$case_folder/IEA-15-240-RWT/Cp_Ct_Cq.IEA15MW.txt" "$work/IEA-15-240-RWT/"
  cp "$peer/DISCON.IN" "$work/run/DISCON.IN"
  sed 's/^0\( *! LoggingLevel\)/1\1/' "$peer/DISCON.IN" >"$work/run/DISCON-logging.IN"
  grep -q '^1 *! LoggingLevel' "$work/run/DISCON-logging.IN" || { echo "discon_ratio.sh: no LoggingLevel line in $peer/DISCON.IN" >&2; exit 1; }
  env+=(OSTREL_PEER_DISCON="$(realpath "$peer/libdiscon.so")" OSTREL_PEER_INFILE="$work/run/DISCON.IN"
        OSTREL_PEER_LOGGING_INFILE="$work/run/DISCON-logging.IN")
else
  echo "discon_ratio.sh: no peer controller found; the adapter alone" >&2
fi
pin=()
command -v taskset >/dev/null && pin=(taskset -c 0)
bench=$(realpath "$build/bin/discon_bench")
# the peer writes its log into the working folder
(cd "$work/run" && env "${env[@]}" "${pin[@]}" "$bench" --benchmark_filter='^(guard|core|discon|loaded)' 2>/dev/null) |
  sed 's/\x1b\[[0-9;]*m//g' | grep -E '^(Benchmark|-+$|guard|core|discon|loaded|without|with )'
