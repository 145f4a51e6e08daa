#!/usr/bin/env bash
# Records the closed-loop trajectory of the changing-operation benchmark: the
# simulator runs the controller against a one-degree-of-freedom rotor in
# turbulent wind, and the measurements it fed the controller (rotor speed and
# hub wind speed of every 0.01 s step) go to bench/data.
#
#   bench/record_trajectory.sh      (build dir: $BUILD_DIR or build/bench)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/bench}
wind="12:0.15"
seed=7
duration=180
out=bench/data/closed_loop_turbulent_12mps.csv

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target ostrel-sim >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/ostrel-sim" --wind-turbulent "$wind" --seed "$seed" --duration "$duration" --no-plot -q \
  --out "$work"

mkdir -p bench/data
{
  echo "# Closed-loop measurements of the controller: ostrel-sim --wind-turbulent $wind --seed $seed --duration $duration"
  echo "# (Kaimal turbulence, mean 12 m/s, TI 0.15; regions 2 and 3, pitch and torque loops active)."
  echo "# One row per 0.01 s step, as the simulator prints them (8 and 6 significant digits)."
  echo "# Regenerate with bench/record_trajectory.sh."
  echo "rotor_speed_rpm,wind_mps"
  awk -F, 'NR > 1 { print $3 "," $2 }' "$work/ostrel-sim.csv"
} >"$out.tmp"
mv "$out.tmp" "$out"
echo "Wrote $out ($(($(wc -l <"$out") - 5)) steps)"
