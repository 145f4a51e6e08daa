"""The adapter inside a real OpenFAST: the checks of the OpenFAST stage.

  python3 openfast_stage.py --openfast BIN --openfast-dir DIR --library LIB --work DIR

Runs independent cases in parallel, then the restart:
  run        30 s at 12 m/s with a checkpoint at 10 s: exits 0, no message from the
             controller, bounded finite pitch, torque and speed; the pitch and
             generator torque ServoDyn reports equal the debug file row by row; the
             debug file has a column for every signal of the step, and they fit together
  restart    `openfast -restart` from the 10 s checkpoint: output and debug file
             identical to the uninterrupted run
  dll_dt     DLL_DT 0.02, a missing parameter file, a typo in a setting: OpenFAST
  missing    stops with the adapter's message
  typo
  host_start 18 m/s, 15 degrees, 7.55 rpm: the first pitch demand is the initial
             pitch, and the demand never moves faster than 3 degrees per second
  parameter_set  10 s with "ParameterSet ostrel-builtin.toml" (the tree's file of the
             built-in set, beside the parameter file): the debug file names the
             built-in set's fingerprint, and its lines, demands included, are those of
             the run without the line
Prints one line per check; exits 1 if any failed.
"""

import argparse
import concurrent.futures
import math
import os
import shutil
import sys
import tomllib

from openfast_case import (RAD_TO_DEG, ROOT, Case, copy_case, debug_fingerprint, f32, one_line, read_debug, read_out,
                           without_spaces)

SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
PARAMETERS = "! Ostrel DISCON settings for the OpenFAST stage\ndebug.csv  DebugFile\n"


class Checks:
    def __init__(self):
        self.failed = []

    def expect(self, ok, name, detail=""):
        print(("ok    " if ok else "FAIL  ") + name + ("" if ok else ": " + detail), flush=True)
        if not ok:
            self.failed.append(name)

    def guarded(self, name, check):
        """Runs `check`; a case whose files are not there (a crashed run) fails it instead of stopping the stage."""
        try:
            check()
        except Exception as error:  # noqa: BLE001 - any error is a failed check, named
            self.expect(False, f"{name}: checked", f"{type(error).__name__}: {error}")


def write(path, text):
    with open(path, "w") as f:
        f.write(text)
    return path


def prepared(args, name, parameters=PARAMETERS, tmax=30, wind=12):
    work = os.path.join(args.work, name)
    infile = write(os.path.join(args.work, name + ".in"), parameters)
    case = Case(args.openfast_dir, work, args.library, infile, tmax, wind)
    case.exact_text_output()
    case.add_servodyn_channel("BlPitchC1")
    return case


def column(names, rows, name):
    i = names.index(name)
    return [r[i] for r in rows]


def check_demands_match_debug_file(checks, name, case):
    names, rows, _ = read_out(case.path(ROOT + ".out"))
    dnames, drows = read_debug(case.path("debug.csv"))
    checks.expect(len(rows) == len(drows), f"{name}: one debug line per output row",
                  f"{len(rows)} output rows, {len(drows)} debug lines")
    time, pitch, torque = column(names, rows, "Time"), column(names, rows, "BlPitchC1"), column(names, rows, "GenTq")
    dtime = column(dnames, drows, "time_s")
    dpitch = column(dnames, drows, "pitch_demand_rad")
    dtorque = column(dnames, drows, "generator_torque_demand_Nm")
    bad = []
    for k in range(min(len(rows), len(drows))):
        # ServoDyn reports float32 channels, the demands in degrees and kN m;
        # its own pitch low-pass (BPCutoff 9999.9 Hz here, a pole of e^-628 at
        # 0.01 s) passes the demand unchanged: both are the demand, bit for bit
        same = (abs(time[k] - dtime[k]) < 5e-5 and f32(pitch[k]) == f32(f32(dpitch[k]) * RAD_TO_DEG) and
                f32(torque[k]) == f32(f32(dtorque[k]) / 1000.0))
        if not same:
            bad.append(f"t={time[k]}: pitch {pitch[k]} deg vs {dpitch[k]} rad, torque {torque[k]} kN m vs {dtorque[k]} N m")
    checks.expect(not bad, f"{name}: ServoDyn's pitch and torque demands equal the debug file's, row by row",
                  f"{len(bad)} rows differ, first {bad[0] if bad else ''}")


def step_signal_names():
    """The C names of the step's signals, from the tree's list of them."""
    with open(os.path.join(SOURCE_ROOT, "src", "signals", "step_signals.toml"), "rb") as f:
        return [entry["c"] for entry in tomllib.load(f)["signals"]]


def check_debug_file_carries_every_signal(checks, name, case):
    dnames, drows = read_debug(case.path("debug.csv"))
    missing = [signal for signal in step_signal_names() if dnames.count(signal) != 1]
    checks.expect(not missing, f"{name}: the debug file has a column for every signal of the step",
                  f"no single column for {', '.join(missing)}")
    if missing:
        return
    signal = {n: column(dnames, drows, n) for n in dnames}
    bad = []
    for k in range(len(drows)):
        # the pitch error is the reference minus the filtered rotor speed, one
        # binary64 subtraction; flags are 1 or 0, regions 1, 2 or 3
        error = signal["speed_reference_rpm"][k] - signal["filtered_rotor_speed_rpm"][k]
        if (signal["pitch_error_rpm"][k] != error or
                {signal["minimum_pitch_looked_up"][k], signal["strong_wind"][k]} - {0.0, 1.0} or
                {signal["limit_region"][k], signal["setpoint_region"][k]} - {1.0, 2.0, 3.0} or
                not signal["torque_lower_limit_nm"][k] <= signal["torque_upper_limit_nm"][k]):
            bad.append(f"t={signal['time_s'][k]}: " + ", ".join(f"{n} {signal[n][k]!r}" for n in dnames[12:]))
    checks.expect(not bad, f"{name}: the debug file's signals fit together, row by row",
                  f"{len(bad)} rows do not, first {bad[0] if bad else ''}")


def check_clean_bounded_run(checks, name, case, status, output, seconds):
    checks.expect(status == 0 and "OpenFAST terminated normally" in output, f"{name}: exits 0",
                  f"status {status}: {one_line(output)[-400:]}")
    checks.expect("Ostrel" not in output, f"{name}: no message from the controller",
                  one_line(output[output.find("Ostrel"):])[:300])
    names, rows, _ = read_out(case.path(ROOT + ".out"))
    checks.expect(abs(rows[-1][0] - seconds) < 1e-6, f"{name}: {seconds} s simulated", f"last time {rows[-1][0]}")
    bounds = {"BldPitch1": (-1.0, 91.0), "BlPitchC1": (-1.0, 91.0), "GenTq": (-1.0, 30000.0),
              "RotSpeed": (0.0, 15.0), "GenSpeed": (0.0, 15.0)}
    for channel, (low, high) in bounds.items():
        values = column(names, rows, channel)
        finite = all(math.isfinite(v) for v in values)
        inside = finite and low <= min(values) and max(values) <= high
        checks.expect(inside, f"{name}: {channel} finite and within [{low}, {high}]",
                      f"from {min(values)} to {max(values)}")


def case_run(args):
    case = prepared(args, "run")
    case.set_value(".fst", "ChkptTime", 10)
    return case, *case.run(args.openfast)


def case_restart(args, run):
    case = copy_case(run, os.path.join(args.work, "restart"))
    os.remove(case.path(ROOT + ".out"))
    return case, *case.run(args.openfast, "-restart", ROOT + ".1000")


def failing_case(args, name, edit, parameters=PARAMETERS):
    case = prepared(args, name, parameters, tmax=2)
    edit(case)
    return case, *case.run(args.openfast)


def case_host_start(args):
    case = prepared(args, "host_start", tmax=10, wind=18)
    case.start_at(15.0, 7.55)
    return case, *case.run(args.openfast)


def case_parameter_set(args):
    case = prepared(args, "parameter_set", PARAMETERS + "ostrel-builtin.toml  ParameterSet\n", tmax=10)
    # beside the case's copy of the parameter file, where its relative path points
    shutil.copy(os.path.join(SOURCE_ROOT, "parameters", "ostrel-builtin.toml"), case.folder)
    return case


def run_parameter_set(args):
    case = case_parameter_set(args)
    return case, *case.run(args.openfast)


def check_parameter_set(checks, run, case, status, output):
    checks.expect(status == 0 and "OpenFAST terminated normally" in output, "parameter_set: exits 0",
                  f"status {status}: {one_line(output)[-400:]}")
    fingerprints = debug_fingerprint(run.path("debug.csv")), debug_fingerprint(case.path("debug.csv"))
    checks.expect(fingerprints[0] is not None and fingerprints[0] == fingerprints[1],
                  "parameter_set: the debug file names the built-in set's fingerprint", f"{fingerprints}")
    with open(run.path("debug.csv")) as a, open(case.path("debug.csv")) as b:
        whole, with_set = a.read().splitlines(), b.read().splitlines()
    differ = [k for k, line in enumerate(with_set) if k >= len(whole) or whole[k] != line]
    checks.expect(len(with_set) >= 1000 and not differ,
                  "parameter_set: every debug line, demands included, that of the run without ParameterSet",
                  f"{len(with_set)} lines, {len(differ)} differ, first line {differ[0] if differ else ''}")


def check_restart(checks, run, restart, status, output):
    checks.expect(status == 0 and "OpenFAST terminated normally" in output, "restart: exits 0",
                  f"status {status}: {one_line(output)[-400:]}")
    _, _, whole = read_out(run.path(ROOT + ".out"))
    _, _, resumed = read_out(restart.path(ROOT + ".out"))  # rows from 10.01 s on
    by_time = {fields[0]: fields for fields in whole}
    differ = [f[0] for f in resumed if by_time.get(f[0]) != f]
    checks.expect(len(resumed) >= 2000 and not differ,
                  "restart: every output row from 10 s on identical to the uninterrupted run's",
                  f"{len(resumed)} rows, {len(differ)} differ, first at t={differ[0] if differ else ''}")
    with open(run.path("debug.csv"), "rb") as a, open(restart.path("debug.csv"), "rb") as b:
        same = a.read() == b.read()
    checks.expect(same, "restart: debug file identical to the uninterrupted run's")


def check_stops_with_message(checks, name, status, output, fragments):
    text = one_line(output)
    checks.expect(status != 0, f"{name}: OpenFAST stops", f"status {status}")
    missing = [f for f in fragments if without_spaces(f) not in without_spaces(output)]
    checks.expect(not missing, f"{name}: the adapter's message", f"{missing} not in: {text[-600:]}")


def check_host_start(checks, case, status, output):
    checks.expect(status == 0 and "OpenFAST terminated normally" in output, "host_start: exits 0",
                  f"status {status}: {one_line(output)[-400:]}")
    dnames, drows = read_debug(case.path("debug.csv"))
    pitch = column(dnames, drows, "pitch_demand_rad")
    checks.expect(f32(pitch[0]) == f32(15.0 / RAD_TO_DEG), "host_start: the first pitch demand is the initial 15 degrees",
                  f"{pitch[0] * RAD_TO_DEG} degrees")
    steps = [abs(f32(b) - f32(a)) * RAD_TO_DEG for a, b in zip(pitch, pitch[1:])]
    fastest = max(steps)
    checks.expect(fastest <= 0.03 + 1e-5, "host_start: the pitch demand moves at most 3 degrees per second",
                  f"{fastest / 0.01} deg/s")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--openfast", required=True)
    parser.add_argument("--openfast-dir", required=True, help="the folder with prepare-case.sh and the case")
    parser.add_argument("--library", required=True, help="the adapter library to test")
    parser.add_argument("--work", required=True, help="an empty folder for the cases")
    args = parser.parse_args()
    checks = Checks()

    typo = PARAMETERS + "rotor  RotorSpeedSorce\n"
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        run = pool.submit(case_run, args)
        host_start = pool.submit(case_host_start, args)
        dll_dt = pool.submit(failing_case, args, "dll_dt", lambda c: c.set_value("_ServoDyn.dat", "DLL_DT", 0.02))
        missing = pool.submit(failing_case, args, "missing",
                              lambda c: c.set_value("_ServoDyn.dat", "DLL_InFile", '"no-such-file.in"'))
        typo_run = pool.submit(failing_case, args, "typo", lambda c: None, typo)
        parameter_set = pool.submit(run_parameter_set, args)
        restart = pool.submit(lambda: case_restart(args, run.result()[0]))

        checks.guarded("dll_dt", lambda: check_stops_with_message(
            checks, "dll_dt", *dll_dt.result()[1:], ["Ostrel:", "communication interval (record 3) is 0.02 s"]))
        checks.guarded("missing", lambda: check_stops_with_message(
            checks, "missing", *missing.result()[1:],
            ["Ostrel:", "cannot open the parameter file", "no-such-file.in"]))
        checks.guarded("typo", lambda: check_stops_with_message(
            checks, "typo", *typo_run.result()[1:], ["Ostrel:", "unknown setting 'RotorSpeedSorce'"]))
        checks.guarded("host_start", lambda: check_host_start(checks, *host_start.result()))
        checks.guarded("run", lambda: check_clean_bounded_run(checks, "run", *run.result(), 30.0))
        checks.guarded("run", lambda: check_demands_match_debug_file(checks, "run", run.result()[0]))
        checks.guarded("run", lambda: check_debug_file_carries_every_signal(checks, "run", run.result()[0]))
        checks.guarded("restart", lambda: check_restart(checks, run.result()[0], *restart.result()))
        checks.guarded("parameter_set", lambda: check_parameter_set(checks, run.result()[0], *parameter_set.result()))

    if checks.failed:
        print(f"OpenFAST stage: {len(checks.failed)} checks failed: {', '.join(checks.failed)}", file=sys.stderr)
        return 1
    print("OpenFAST stage: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
