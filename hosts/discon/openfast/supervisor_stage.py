"""The supervisor inside a real OpenFAST: a stalling rotor shut down, against the bare law.

  python3 supervisor_stage.py --openfast BIN --openfast-dir DIR --library LIB --work DIR

TurbSim writes the turbulent wind of turbulence-12mps.inp (12 m/s, seed 2),
in which the built-in law stalls the IEA-15 at about 220 s. Two runs of
255 s, side by side:
  supervised  Supervisor on (the default): exits 0; one message, the trip
              (stall under load), and quiet after it; the debug file's trip
              column 0 before the trip and the trip's code from it on; from
              the trip the pitch demand rises at 0.03 degrees per step to
              90 degrees and the torque demand is 0; the electrical power
              never below -0.1 MW; the rotor speed never below -0.05 rpm
              (the drivetrain rings when the torque lets go)
  bare        Supervisor off: the rotor runs backwards, the generator motors it
Prints one line per check; exits 1 if any failed.
"""

import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys

from openfast_case import RAD_TO_DEG, ROOT, Case, one_line, read_debug, read_out
from openfast_stage import Checks, column, write

HERE = os.path.dirname(os.path.abspath(__file__))
TMAX = 255
STALL_UNDER_LOAD = 3  # ostrel::Trip::StallUnderLoad
PITCH_RATE_DEG = 0.03  # MaxPitchIncrement of the built-in set, per 0.01 s step
FEATHER_DEG = 90.0


def turbulent_wind(args):
    """The .bts file of turbulence-12mps.inp, written by TurbSim in the work folder."""
    folder = os.path.join(args.work, "wind")
    os.makedirs(folder, exist_ok=True)
    shutil.copy(os.path.join(HERE, "turbulence-12mps.inp"), folder)
    subprocess.run([os.path.join(os.path.abspath(args.openfast_dir), "bin", "turbsim"), "turbulence-12mps.inp"], cwd=folder,
                   check=True, capture_output=True)
    return os.path.join(folder, "turbulence-12mps.bts")


def run(args, name, supervisor, bts):
    infile = write(os.path.join(args.work, name + ".in"), f"debug.csv  DebugFile\n{supervisor}  Supervisor\n")
    case = Case(args.openfast_dir, os.path.join(args.work, name), args.library, infile, TMAX, 12)
    shutil.copy(bts, case.path("wind.bts"))
    case.set_value("_InflowWind.dat", "WindType", 3)
    case.set_value("_InflowWind.dat", "FileName_BTS", '"wind.bts"')
    status, printed = case.run(args.openfast)
    return case, status, printed


def check_supervised(checks, case, status, printed):
    name = "supervised"
    checks.expect(status == 0, f"{name}: exits 0", printed[-2000:])
    text = one_line(printed)
    checks.expect(text.count("Ostrel:") == 1 and "Ostrel: the supervisor tripped on stall under load" in text,
                  f"{name}: one message, the stall trip", text[-1500:])
    names, rows, _ = read_out(case.path(ROOT + ".out"))
    speed, power = column(names, rows, "RotSpeed"), column(names, rows, "GenPwr")
    checks.expect(min(power) >= -100.0, f"{name}: electrical power never below -0.1 MW", f"{min(power)} kW")
    checks.expect(min(speed) >= -0.05, f"{name}: rotor speed never below -0.05 rpm", f"{min(speed)} rpm")

    dnames, drows = read_debug(case.path("debug.csv"))
    trip = column(dnames, drows, "supervisor_trip")
    pitch = [p * RAD_TO_DEG for p in column(dnames, drows, "pitch_demand_rad")]
    torque = column(dnames, drows, "generator_torque_demand_Nm")
    tripped = next((k for k, t in enumerate(trip) if t != 0), None)
    checks.expect(tripped is not None and all(t == 0 for t in trip[:tripped]) and
                  all(t == STALL_UNDER_LOAD for t in trip[tripped:]),
                  f"{name}: trip column 0, then {STALL_UNDER_LOAD} from the trip on", f"first trip row {tripped}")
    if tripped is None:
        return
    time = column(dnames, drows, "time_s")
    # float32 records of binary64 degrees: 1e-5 degrees covers their rounding
    steps = [b - a for a, b in zip(pitch[tripped - 1:], pitch[tripped:])]
    ramp = [s for s, p in zip(steps, pitch[tripped:]) if p < FEATHER_DEG - 1e-4]
    checks.expect(all(abs(s - PITCH_RATE_DEG) < 2e-5 for s in ramp) and abs(pitch[-1] - FEATHER_DEG) < 1e-4,
                  f"{name}: pitch demand to feather at 0.03 degrees per step",
                  f"steps {min(steps)}..{max(steps)}, last {pitch[-1]}")
    checks.expect(all(t == 0.0 for t in torque[tripped:]), f"{name}: torque demand 0 from the trip on",
                  f"largest {max(torque[tripped:])} N m")
    measured = column(names, rows, "BldPitch1")
    checks.expect(max(measured) > FEATHER_DEG - 0.1, f"{name}: the blades reach feather",
                  f"highest {max(measured)} deg")
    print(f"      supervised: tripped at {time[tripped]} s; rotor speed {min(speed):.4f} rpm at least, "
          f"power {min(power):.1f} kW at least", flush=True)


def check_bare(checks, case, status, printed):
    name = "bare"
    checks.expect(status == 0, f"{name}: exits 0", printed[-2000:])
    checks.expect("Ostrel:" not in printed, f"{name}: no message", one_line(printed)[-1500:])
    names, rows, _ = read_out(case.path(ROOT + ".out"))
    speed, power = column(names, rows, "RotSpeed"), column(names, rows, "GenPwr")
    checks.expect(min(speed) < -1.0, f"{name}: the rotor runs backwards", f"{min(speed)} rpm")
    checks.expect(min(power) < -1000.0, f"{name}: the generator motors the turbine", f"{min(power)} kW")
    print(f"      bare: rotor speed {min(speed):.2f} rpm, power {min(power) / 1000.0:.2f} MW at least", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--openfast", required=True)
    parser.add_argument("--openfast-dir", required=True)
    parser.add_argument("--library", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    checks = Checks()
    bts = turbulent_wind(args)
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        supervised = pool.submit(run, args, "supervised", "on", bts)
        bare = pool.submit(run, args, "bare", "off", bts)
        checks.guarded("supervised", lambda: check_supervised(checks, *supervised.result()))
        checks.guarded("bare", lambda: check_bare(checks, *bare.result()))
    if checks.failed:
        print("Supervisor in OpenFAST: FAILED: " + ", ".join(checks.failed))
        return 1
    print("Supervisor in OpenFAST: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
