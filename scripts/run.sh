#!/usr/bin/env bash
# The main job: builds everything, then runs the closed-loop simulator's
# default scenario (a wind sweep from below cut-in to 25 m/s and a turbulent
# segment), writing out/ostrel-sim.csv, out/summary.txt and out/ostrel-sim.png
# and printing the summary. Extra arguments go to ostrel-sim (see --help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset main >/dev/null
cmake --build --preset main -j "$(nproc)" >/dev/null
build/main/bin/ostrel-sim --out out "$@"
