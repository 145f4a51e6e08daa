#!/usr/bin/env bash
# The OpenFAST stage: the DISCON adapter inside a real aeroelastic simulator
# (OpenFAST v4.1.2 with the IEA-15-240-RWT case), checked by
# hosts/discon/openfast/openfast_stage.py (about 35 s on two cores, the
# independent cases in parallel), then the supervisor's shutdown of a stalling
# rotor in turbulent wind, hosts/discon/openfast/supervisor_stage.py (about
# 1 min 45 s on two cores), then the IEA-15's tuned set
# (docs/tuning-iea15/parameters.toml) in one 60 s turbulent run at 12 m/s:
# bounded, no reverse rotation, rated speed held within 5 %
# (hosts/tune/bench/prove_iea15.py check, numpy from /usr/bin/python3).
#
#   scripts/test-openfast.sh [BUILD_DIR]        (default build/gcc-release)
#
# OpenFAST is $OSTREL_OPENFAST, else bin/openfast of the shared folder beside
# the checkout (../shared/openfast); the case and its prepare-case.sh come from
# $OSTREL_OPENFAST_DIR, else from the folder that holds the executable's bin/.
# Without a shared OpenFAST folder beside the checkout (and no variable set)
# the stage is skipped; a folder that is there but cannot run the stage, or an
# OpenFAST named by either variable that is not there, fails it.
# OpenFAST needs Debian's libgfortran5, liblapack3 and libblas3 (install-deps.sh).
set -euo pipefail
root=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
cd "$root"
if [ -n "${OSTREL_OPENFAST:-}" ]; then
  openfast=$OSTREL_OPENFAST
  openfast_dir=${OSTREL_OPENFAST_DIR:-$(dirname "$(dirname "$(realpath -m "$openfast")")")}
elif [ -n "${OSTREL_OPENFAST_DIR:-}" ]; then
  openfast_dir=$OSTREL_OPENFAST_DIR
  openfast=$openfast_dir/bin/openfast
else
  openfast_dir=$(realpath -m "$root/../shared/openfast")
  openfast=$openfast_dir/bin/openfast
  if [ ! -e "$openfast_dir" ]; then
    echo "OpenFAST stage skipped: no $openfast_dir (set OSTREL_OPENFAST to an OpenFAST executable)"
    exit 0
  fi
fi
if [ ! -x "$openfast" ] || [ ! -x "$openfast_dir/prepare-case.sh" ]; then
  echo "OpenFAST stage: no executable $openfast or no $openfast_dir/prepare-case.sh" \
    "(OSTREL_OPENFAST names the executable, OSTREL_OPENFAST_DIR the folder with the case)" >&2
  exit 1
fi
build=${1:-build/gcc-release}
library=$build/lib/libOstrel_discon.so
if [ ! -f "$library" ]; then
  echo "OpenFAST stage: no adapter library at $library; build first" >&2
  exit 1
fi
# the cases go to a new temporary folder, removed at the end, or to
# $OSTREL_OPENFAST_WORK (a new folder, kept for a look at the runs)
if [ -n "${OSTREL_OPENFAST_WORK:-}" ]; then
  work=$OSTREL_OPENFAST_WORK
  mkdir "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
echo "=== OpenFAST stage: $openfast with $library"
python3 hosts/discon/openfast/openfast_stage.py --openfast "$openfast" --openfast-dir "$openfast_dir" \
  --library "$(realpath "$library")" --work "$work"
echo "=== OpenFAST stage: the supervisor in turbulent wind"
python3 hosts/discon/openfast/supervisor_stage.py --openfast "$openfast" --openfast-dir "$openfast_dir" \
  --library "$(realpath "$library")" --work "$work/supervisor"
echo "=== OpenFAST stage: the IEA-15's tuned set, 60 s of turbulent wind at 12 m/s"
OSTREL_OPENFAST=$openfast_dir /usr/bin/python3 hosts/tune/bench/prove_iea15.py check \
  --library "$(realpath "$library")" --parameters docs/tuning-iea15/parameters.toml --work "$work/prove-iea15"
