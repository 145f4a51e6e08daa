#!/usr/bin/python3
"""The IEA-15's steady operating points in OpenFAST under a parameter set,
through the DISCON adapter (ParameterSet), for the simulator's comparison
test (hosts/sim/tests/iea15_steady_test.cpp holds the figures it printed).

    hosts/sim/tools/openfast_steady_points.py --library build/gcc-release/lib/libOstrel_discon.so \
        --parameters docs/tuning-iea15/parameters.toml [--seconds 200] [--jobs 4]

Each wind runs steady for --seconds from the case's initial state; the
figures are the means over the last 30 s: rotor speed (rpm), blade pitch
(deg), electrical power (kW)."""

import argparse
import concurrent.futures
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKOUT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(CHECKOUT, "hosts", "tune", "bench"))
import prove_iea15  # noqa: E402  (the case preparation and the output reader)

WINDS = (5.0, 6.0, 8.0, 10.0, 11.0, 12.0, 14.0, 18.0, 22.0, 25.0)
# The blades' initial pitch (deg) in strong wind, near the steady one: from
# the case's 0 deg the IEA-15 at 25 m/s bends its blades into the tower
# before the 2 deg/s actuator gets there.
INITIAL_PITCH = {12.0: 5.0, 14.0: 9.0, 18.0: 14.0, 22.0: 18.0, 25.0: 21.0}


def set_word(path, key, value):
    """Replaces the first word of the lines whose second word is `key`."""
    with open(path) as f:
        lines = f.readlines()
    for i, line in enumerate(lines):
        words = line.split()
        if len(words) >= 2 and words[1] == key:
            lines[i] = line.replace(words[0], value, 1)
    with open(path, "w") as f:
        f.writelines(lines)


def one(root, work, library, parameters, speed, seconds):
    scratch = os.path.join(work, f"steady_{speed:g}")
    # The bare law: from the case's start the supervisor would trip on the
    # first overspeed, and a steady point is the law's.
    case = prove_iea15.prepare(root, scratch, "ostrel", library, parameters, speed, None, seconds, supervisor="off")
    if speed in INITIAL_PITCH:
        elastodyn = os.path.join(case, prove_iea15.CASE_NAME + "_ElastoDyn.dat")
        for blade in (1, 2, 3):
            set_word(elastodyn, f"BlPitch({blade})", repr(INITIAL_PITCH[speed]))
    prove_iea15.run([os.path.join(root, "bin", "openfast"), prove_iea15.FST], case, f"openfast {speed:g} m/s")
    ch = prove_iea15.read_output(os.path.join(case, prove_iea15.FST[:-4] + ".out"))
    f = prove_iea15.figures("steady", speed, ch)
    return speed, f["mean_rpm"], f["mean_pitch"], f["mean_power_kw"]


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--library", required=True)
    p.add_argument("--parameters", required=True)
    p.add_argument("--seconds", type=float, default=200.0)
    p.add_argument("--jobs", type=int, default=4)
    p.add_argument("--winds", help="a comma-separated subset of the winds, m/s")
    p.add_argument("--work", default=os.path.join(CHECKOUT, "build", "openfast-steady"))
    a = p.parse_args()
    root = prove_iea15.openfast_root()
    library, parameters = os.path.abspath(a.library), os.path.abspath(a.parameters)
    winds = [float(w) for w in a.winds.split(",")] if a.winds else WINDS
    with concurrent.futures.ThreadPoolExecutor(max(1, min(a.jobs, 4))) as pool:
        rows = list(pool.map(lambda v: one(root, a.work, library, parameters, v, a.seconds), winds))
    print("wind (m/s)  rotor speed (rpm)  pitch (deg)  power (kW)")
    for speed, rpm, pitch, kw in rows:
        print(f"{{{speed:.1f}, {rpm:.4f}, {pitch:.4f}, {kw:.1f}}},")
    return 0


if __name__ == "__main__":
    sys.exit(main())
