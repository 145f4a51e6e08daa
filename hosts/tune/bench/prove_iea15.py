#!/usr/bin/python3
"""The IEA-15 in OpenFAST under Ostrel with a tuned parameter set, beside the
peer controller in the same winds.

    prove_iea15.py run peer   [--jobs 6]
    prove_iea15.py run ostrel --library build/main/lib/libOstrel_discon.so
                              --parameters docs/tuning-iea15/parameters.toml [--jobs 6]
    prove_iea15.py compare    [--out docs/tune-proof]
    prove_iea15.py check --library LIB --parameters SET   (one 60 s turbulent run at 12 m/s)
    prove_iea15.py model      (the tuning's rotor model at the peer's steady points)

Cases: steady 6, 8, 10, 12, 14, 18, 24 m/s for 120 s (means over the last
30 s); turbulent 8, 12, 16, 20 m/s for 660 s (IEC Kaimal, class B NTM,
TurbSim scaled to the IEC sigma at the hub, 3 seeds; statistics over the
last 600 s); both from the operating point at their wind (OPERATING_POINTS),
as a load calculation starts; starts at 8 and 12 m/s from the case's own
initial state (pitch 0 deg, 7.55 rpm) for 30 s.

Ostrel runs through the DISCON adapter with `--supervisor off` by default
(the bare tuned law). With `--supervisor on` a trip is recorded in the
case's figures ("supervisor_trip") and the comparison counts the case as
failed. `check` runs with the supervisor on, as the adapter does by default.

Each run leaves RESULTS/CONTROLLER/CASE.json (its figures) and CASE.npz (its
channels every 0.1 s, for the plots). A run whose result is there is not run
again (--force runs it anyway), so the peer's side, run once, stays cached
and a comparison later runs only Ostrel. The TurbSim winds are written once
under WORK/winds and shared by both controllers.
"""

import argparse
import concurrent.futures
import glob
import json
import math
import os
import re
import shutil
import subprocess
import sys
import threading

import numpy

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKOUT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(CHECKOUT, "hosts", "campaign"))
from ostrel_campaign.rainflow import damage, damage_equivalent_load, rainflow  # noqa: E402

STEADY = (6.0, 8.0, 10.0, 12.0, 14.0, 18.0, 24.0)
TURBULENT = (8.0, 12.0, 16.0, 20.0)
SEEDS = (1, 2, 3)
STARTS = (8.0, 12.0)
STEADY_SECONDS, TURBULENT_SECONDS, START_SECONDS = 120.0, 660.0, 30.0
TRANSIENT = 60.0           # turbulent statistics start here
RATED_RPM, RATED_KW = 7.55, 15000.0
PITCH_RATE_LIMIT = 2.0     # deg/s, the IEA-15's actuator
# The peer's steady OpenFAST operating points, the means of the last 30 s of 120 s runs from the case's own
# state (0 deg, 7.55 rpm): (wind m/s, blade pitch deg, rotor speed rpm). Steady and turbulent cases start
# from them, interpolated at their wind, as a load calculation does, not from the case's 0 deg at 7.55 rpm.
OPERATING_POINTS = ((6.0, 1.555, 5.018), (8.0, 0.0, 5.686), (10.0, 0.0, 7.077), (12.0, 6.343, 7.562),
                    (14.0, 10.080, 7.560), (18.0, 15.414, 7.560), (24.0, 21.629, 7.561))
CHANNELS = ("Wind1VelX", "RotSpeed", "BldPitch1", "GenTq", "GenPwr", "RotThrust", "RootMyb1", "TwrBsMyt")
CASE_NAME = "IEA-15-240-RWT-Monopile"
FST = CASE_NAME + ".fst"


def openfast_root():
    root = os.environ.get("OSTREL_OPENFAST") or os.path.join(CHECKOUT, "..", "shared", "openfast")
    if not os.path.isfile(os.path.join(root, "bin", "openfast")):
        sys.exit(f"prove_iea15: no OpenFAST at {root} (set OSTREL_OPENFAST)")
    return os.path.abspath(root)


def cases():
    """[(name, kind, speed, seed, seconds)] of the whole proof."""
    table = [(f"steady_{v:g}", "steady", v, 0, STEADY_SECONDS) for v in STEADY]
    table += [(f"turbulent_{v:g}_s{s}", "turbulent", v, s, TURBULENT_SECONDS) for v in TURBULENT for s in SEEDS]
    table += [(f"start_{v:g}", "start", v, 0, START_SECONDS) for v in STARTS]
    return table


def set_value(path, key, value):
    """Replaces the value of the input-file line whose second word is `key`."""
    with open(path) as f:
        lines = f.readlines()
    pattern = re.compile(r"^(\s*)(\S+|\"[^\"]*\")(\s+" + re.escape(key) + r"(?=\s).*)$", re.S)
    for i, line in enumerate(lines):
        m = pattern.match(line)
        if m:
            lines[i] = m.group(1) + value + m.group(3)
            break
    else:
        raise RuntimeError(f"{path}: no line for {key}")
    with open(path, "w") as f:
        f.writelines(lines)


def add_servodyn_output(path, channel):
    """Adds a channel to the ServoDyn file's output list (before its END line)."""
    with open(path) as f:
        lines = f.readlines()
    at = max(i for i, line in enumerate(lines) if line.startswith("END"))
    lines.insert(at, f'"{channel}"\n')
    with open(path, "w") as f:
        f.writelines(lines)


def run(command, cwd, what):
    p = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    out = p.stdout.decode(errors="replace")
    if p.returncode != 0:
        raise RuntimeError(f"{what} exited {p.returncode}: {' '.join(out.split()[-40:])}")
    return out


def turbsim_wind(root, work, speed, seed, seconds=TURBULENT_SECONDS):
    """WORK/winds/SPEED_sSEED[_tSECONDS].bts, written by TurbSim if missing."""
    folder = os.path.join(work, "winds")
    os.makedirs(folder, exist_ok=True)
    name = f"{speed:g}_s{seed}" + ("" if seconds == TURBULENT_SECONDS else f"_t{seconds:g}")
    bts = os.path.join(folder, name + ".bts")
    if os.path.isfile(bts):
        return bts
    # TurbSim writes beside its input under the input's name: a name of this
    # process's own, renamed when whole, so an interrupted run or a second
    # harness on the same folder never leaves or reads a partial wind
    partial = f"{name}.partial-{os.getpid()}-{threading.get_ident()}"
    inp = os.path.join(folder, partial + ".inp")
    shutil.copyfile(os.path.join(root, "case", "TurbSim-example.inp"), inp)
    hub, diameter = 150.0, 2.0 * 120.97
    for key, value in (("RandSeed1", str(1000 * int(speed) + seed)), ("WrADFF", "True"), ("WrACT", "False"),
                       ("ScaleIEC", "1"), ("NumGrid_Z", "15"), ("NumGrid_Y", "15"), ("TimeStep", "0.05"),
                       ("AnalysisTime", repr(seconds)), ("UsableTime", '"ALL"'), ("HubHt", repr(hub)),
                       ("GridHeight", repr(2.0 * (hub - 1.0))), ("GridWidth", repr(1.1 * diameter)),
                       ("TurbModel", '"IECKAI"'), ("IECstandard", '"1-Ed3"'), ("IECturbc", '"B"'),
                       ("IEC_WindType", '"NTM"'), ("RefHt", repr(hub)), ("URef", repr(speed))):
        set_value(inp, key, value)
    try:
        run([os.path.join(root, "bin", "turbsim"), partial + ".inp"], folder, "turbsim")
        os.replace(os.path.join(folder, partial + ".bts"), bts)
        os.replace(inp, os.path.join(folder, name + ".inp"))
    finally:
        for leftover in glob.glob(os.path.join(folder, partial + ".*")):
            os.remove(leftover)
    return bts


def operating_point(speed):
    """(blade pitch deg, rotor speed rpm) of the peer's steady points, linear in wind between them."""
    wind, pitch, rpm = (numpy.array(c) for c in zip(*OPERATING_POINTS))
    return float(numpy.interp(speed, wind, pitch)), float(numpy.interp(speed, wind, rpm))


def prepare(root, scratch, controller, library, parameters, speed, bts, seconds, supervisor="on", start=None):
    """A copy of the case in SCRATCH with the controller beside ServoDyn's file,
    starting from START (blade pitch deg, rotor speed rpm), else from the case's own state."""
    if os.path.exists(scratch):
        shutil.rmtree(scratch)
    os.makedirs(scratch)
    for folder in ("IEA-15-240-RWT", CASE_NAME):
        shutil.copytree(os.path.join(root, "case", folder), os.path.join(scratch, folder))
    subprocess.run(["chmod", "-R", "u+w", scratch], check=True)
    case = os.path.join(scratch, CASE_NAME)
    if controller == "peer":
        shutil.copyfile(os.path.join(root, "peer", "libdiscon.so"), os.path.join(case, "controller.so"))
        shutil.copyfile(os.path.join(root, "peer", "DISCON.IN"), os.path.join(case, "controller.in"))
    else:
        shutil.copyfile(library, os.path.join(case, "controller.so"))
        shutil.copyfile(parameters, os.path.join(case, "parameters.toml"))
        with open(os.path.join(case, "controller.in"), "w") as f:
            f.write("! Ostrel DISCON adapter settings: the IEA-15's tuned set\n"
                    "1.0              GearboxRatio\n"
                    "host             StartMode\n"
                    '"parameters.toml"  ParameterSet\n'
                    f"{supervisor:16s} Supervisor\n")
    os.chmod(os.path.join(case, "controller.so"), 0o755)
    servo = os.path.join(case, CASE_NAME + "_ServoDyn.dat")
    add_servodyn_output(servo, "BlPitchC1")
    set_value(servo, "DLL_FileName", '"controller.so"')
    set_value(servo, "DLL_InFile", '"controller.in"')
    fst = os.path.join(case, FST)
    set_value(fst, "TMax", repr(seconds))
    set_value(fst, "OutFileFmt", "1")
    set_value(fst, "OutFmt", '"ES16.8E3"')
    inflow = os.path.join(case, CASE_NAME + "_InflowWind.dat")
    if bts is None:
        set_value(inflow, "WindType", "1")
        set_value(inflow, "HWindSpeed", repr(speed))
    else:
        shutil.copyfile(bts, os.path.join(case, "wind.bts"))
        set_value(inflow, "WindType", "3")
        set_value(inflow, "FileName_BTS", '"wind.bts"')
    if start is not None:
        pitch, rpm = start
        elasto = os.path.join(case, CASE_NAME + "_ElastoDyn.dat")
        for blade in (1, 2, 3):
            set_value(elasto, f"BlPitch({blade})", f"{pitch:.3f}")
        set_value(elasto, "RotSpeed", f"{rpm:.3f}")
    return case


def read_output(path):
    with open(path) as f:
        lines = f.readlines()
    for i, line in enumerate(lines):
        words = line.split()
        if words and words[0] == "Time":
            data = numpy.loadtxt(lines[i + 2:], ndmin=2)
            return {n: data[:, k] for k, n in enumerate(words)}
    raise RuntimeError(f"{path}: no channel header")


def supervisor_trip(openfast_output):
    """The adapter's trip message in OpenFAST's output, or None: a trip is a
    failed run, never a quiet shutdown."""
    text = " ".join(openfast_output.split())
    at = text.find("the supervisor tripped on")
    if at >= 0:
        return text[at:at + 200]
    packed = "".join(openfast_output.split())  # OpenFAST may wrap the message inside a word
    at = packed.find("thesupervisortrippedon")
    return None if at < 0 else packed[at:at + 160]


def del_of(signal, exponent, seconds):
    """Damage-equivalent load at 1 Hz equivalent cycles."""
    return damage_equivalent_load(damage(rainflow(list(signal)), exponent), exponent, seconds)


def figures(kind, speed, ch):
    """The figures a case is judged by."""
    t = ch["Time"]
    rpm, pitch, power = ch["RotSpeed"], ch["BldPitch1"], ch["GenPwr"]
    f = dict(kind=kind, speed=speed, min_rpm=float(rpm.min()), max_rpm=float(rpm.max()),
             min_power_kw=float(power.min()), end_time=float(t[-1]))
    if kind == "steady":
        last = t >= t[-1] - 30.0
        f.update(mean_rpm=float(rpm[last].mean()), mean_power_kw=float(power[last].mean()),
                 mean_pitch=float(pitch[last].mean()), mean_torque_knm=float(ch["GenTq"][last].mean()),
                 mean_thrust_kn=float(ch["RotThrust"][last].mean()))
    elif kind == "turbulent":
        w = t >= (TRANSIENT if t[-1] >= 2.0 * TRANSIENT else 0.0)  # a short check run: all of it
        seconds = float(t[w][-1] - t[w][0])
        f.update(mean_rpm=float(rpm[w].mean()), mean_power_kw=float(power[w].mean()),
                 min_rpm=float(rpm[w].min()), max_rpm=float(rpm[w].max()),
                 tower_del=del_of(ch["TwrBsMyt"][w], 4.0, seconds),
                 blade_del=del_of(ch["RootMyb1"][w], 10.0, seconds),
                 pitch_travel=float(numpy.abs(numpy.diff(pitch[w])).sum()),
                 std_rpm=float(rpm[w].std()), mean_wind=float(ch["Wind1VelX"][w].mean()))
    else:
        dt = float(t[1] - t[0])
        # the controller's demand (ServoDyn's BlPitchC1) from the case's initial pitch, 0 deg; the blade's
        # own pitch (BldPitch1) follows it through ServoDyn's actuator and may step more on the first steps
        steps = numpy.abs(numpy.diff(numpy.concatenate(([0.0], ch["BlPitchC1"]))))
        blade = numpy.abs(numpy.diff(numpy.concatenate(([0.0], pitch))))
        f.update(max_pitch_step=float(steps.max()), max_blade_pitch_step=float(blade.max()),
                 pitch_step_limit=PITCH_RATE_LIMIT * dt,
                 first_pitch=float(pitch[0]), first_torque_knm=float(ch["GenTq"][0]))
    return f


def run_case(root, work, results, controller, library, parameters, case, supervisor="on"):
    name, kind, speed, seed, seconds = case
    bts = turbsim_wind(root, work, speed, seed, seconds) if kind == "turbulent" else None
    scratch = os.path.join(work, "runs", controller, f"{name}-{os.getpid()}")  # one of its own per harness
    # a steady or turbulent case measures the operating point at its wind: it starts there, as a load
    # calculation does; a start case starts from the case's own state
    start = operating_point(speed) if kind in ("steady", "turbulent") else None
    folder = prepare(root, scratch, controller, library, parameters, speed, bts, seconds, supervisor, start)
    out = run([os.path.join(root, "bin", "openfast"), FST], folder, f"openfast {controller} {name}")
    if "OpenFAST terminated normally" not in out:
        raise RuntimeError(f"openfast {controller} {name} did not terminate normally")
    ch = read_output(os.path.join(folder, CASE_NAME + ".out"))
    f = figures(kind, speed, ch)
    if controller == "ostrel":
        f["supervisor"] = supervisor
        f["supervisor_trip"] = supervisor_trip(out)
    keep = numpy.arange(0, len(ch["Time"]), 10)
    numpy.savez_compressed(os.path.join(results, name + ".npz"),
                           **{k: ch[k][keep].astype(numpy.float32) for k in ("Time",) + CHANNELS})
    with open(os.path.join(results, name + ".json"), "w") as fh:
        json.dump(f, fh, indent=1, sort_keys=True)
    shutil.rmtree(scratch, ignore_errors=True)
    return name


def command_run(a):
    root = openfast_root()
    if a.controller == "ostrel" and not (a.library and a.parameters):
        sys.exit("prove_iea15: run ostrel needs --library and --parameters")
    results = os.path.join(a.results, a.controller)
    os.makedirs(results, exist_ok=True)
    todo = [c for c in cases() if (not a.only or re.search(a.only, c[0]))
            and (a.force or not os.path.isfile(os.path.join(results, c[0] + ".json")))]
    # winds first, one TurbSim per seed, so two runs never write the same file
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        list(pool.map(lambda c: turbsim_wind(root, a.work, c[2], c[3]), [c for c in todo if c[1] == "turbulent"]))
    library = os.path.abspath(a.library) if a.library else None
    parameters = os.path.abspath(a.parameters) if a.parameters else None
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        jobs = {pool.submit(run_case, root, a.work, results, a.controller, library, parameters, c, a.supervisor): c
                for c in todo}
        for job in concurrent.futures.as_completed(jobs):
            try:
                print("done", job.result(), flush=True)
            except Exception as e:  # a failed case is reported, the others go on
                failed += 1
                print("FAILED", jobs[job][0], e, flush=True)
    return 1 if failed else 0


def command_check(a):
    """One 60 s turbulent run at 12 m/s with the set: no supervisor trip,
    finite, no reverse rotation, the mean rotor speed of the last 30 s within 5 % of rated, at
    most 1.2 x rated. Exit 0 passed, 1 failed, 77 no OpenFAST."""
    root = os.environ.get("OSTREL_OPENFAST") or os.path.join(CHECKOUT, "..", "shared", "openfast")
    if not os.path.isfile(os.path.join(root, "bin", "openfast")):
        print(f"skipped: no OpenFAST at {root}")
        return 77
    root = os.path.abspath(root)
    results = os.path.join(a.work, "check")
    os.makedirs(results, exist_ok=True)
    case = ("check_turbulent_12", "turbulent", 12.0, 1, 60.0)
    try:
        run_case(root, a.work, results, "ostrel", os.path.abspath(a.library), os.path.abspath(a.parameters), case,
                 a.supervisor)
    except RuntimeError as e:
        print("FAILED:", e)
        return 1
    d = numpy.load(os.path.join(results, case[0] + ".npz"))
    t, rpm = d["Time"], d["RotSpeed"].astype(float)
    last = rpm[t >= t[-1] - 30.0]
    problems = []
    with open(os.path.join(results, case[0] + ".json")) as f:
        trip = json.load(f)["supervisor_trip"]
    if trip:
        problems.append(trip)
    if not all(numpy.all(numpy.isfinite(d[k])) for k in CHANNELS):
        problems.append("a channel is not finite")
    if rpm.min() <= 0.0:
        problems.append(f"the rotor stopped or turned backwards ({rpm.min():.3f} rpm)")
    if abs(last.mean() / RATED_RPM - 1.0) > 0.05:
        problems.append(f"mean rotor speed of the last 30 s {last.mean():.3f} rpm, not within 5 % of {RATED_RPM}")
    if rpm.max() > 1.2 * RATED_RPM:
        problems.append(f"rotor speed {rpm.max():.3f} rpm above 1.2 x rated")
    print(f"12 m/s turbulent, 60 s: {rpm.min():.3f} to {rpm.max():.3f} rpm, last 30 s mean {last.mean():.3f} rpm")
    for p in problems:
        print("FAILED:", p)
    return 1 if problems else 0


def command_model(a):
    """The tuning's rotor model at the peer's steady OpenFAST operating
    points: its rotor torque at the measured speed and pitch against the
    measured generator torque, and its steady pitch at the same wind."""
    sys.path.insert(0, os.path.join(CHECKOUT, "hosts", "tune"))
    from ostrel_tune.tuner import tune
    from ostrel_tune.turbine import read_turbine
    r = tune(read_turbine(a.turbine))
    model, points = r.model, {p.wind: p for p in r.schedule.points}
    peer = load(a.results, "peer")
    print("| wind (m/s) | OpenFAST rpm | OpenFAST pitch (deg) | OpenFAST torque (kN m) | model torque there (kN m) "
          "| difference | schedule pitch (deg) |")
    print("|---|---|---|---|---|---|---|")
    for v in STEADY:
        d = peer.get(f"steady_{v:g}")
        if d is None:
            continue
        w = d["mean_rpm"] * math.pi / 30.0
        q = model.aero_torque(w, v, d["mean_pitch"]) / 1e3
        print(f"| {v:g} | {d['mean_rpm']:.3f} | {d['mean_pitch']:.2f} | {d['mean_torque_knm']:.1f} | {q:.1f} | "
              f"{100.0 * (q / d['mean_torque_knm'] - 1.0):+.2f} % | {points[v].pitch:.2f} |")
    return 0


def load(results, controller):
    out = {}
    for name, *_ in cases():
        path = os.path.join(results, controller, name + ".json")
        if os.path.isfile(path):
            with open(path) as f:
                out[name] = json.load(f)
    return out


def command_compare(a):
    sys.path.insert(0, HERE)
    from compare import write_comparison
    return write_comparison(load(a.results, "peer"), load(a.results, "ostrel"), a.results, a.out)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = p.add_subparsers(dest="command", required=True)
    r = sub.add_parser("run", help="run the cases of one controller that have no result yet")
    r.add_argument("controller", choices=("peer", "ostrel"))
    r.add_argument("--library", help="libOstrel_discon.so")
    r.add_argument("--parameters", help="the tuned parameter set (parameters.toml)")
    r.add_argument("--jobs", type=int, default=6, help="OpenFAST/TurbSim processes at once (at most 12)")
    r.add_argument("--only", help="a regular expression on the case names")
    r.add_argument("--force", action="store_true", help="run cases that have a result too")
    r.add_argument("--supervisor", choices=("on", "off"), default="off",
                   help="the adapter's supervisor beside the law (default off: the proof shows the bare law, "
                        "whose starts at 0 deg in strong wind overspeed past the supervisor's trip, as the peer's do)")
    k = sub.add_parser("check", help="one short turbulent run of Ostrel with the set (for the OpenFAST test stage)")
    k.add_argument("--library", required=True, help="libOstrel_discon.so")
    k.add_argument("--parameters", required=True, help="the tuned parameter set")
    k.add_argument("--supervisor", choices=("on", "off"), default="on",
                   help="the adapter's supervisor beside the law (default on, the adapter's default)")
    m = sub.add_parser("model", help="the tuning's rotor model at the peer's steady OpenFAST points")
    m.add_argument("--turbine", default=os.path.join(CHECKOUT, "hosts", "tune", "turbines", "iea15.toml"))
    c = sub.add_parser("compare", help="the comparison table and plots from the results")
    c.add_argument("--out", default=os.path.join(CHECKOUT, "docs", "tune-proof"))
    for q in (r, k, m, c):
        q.add_argument("--results", default=os.path.join(HERE, "results"))
        q.add_argument("--work", default=os.path.join(CHECKOUT, "build", "prove-iea15"))
    a = p.parse_args()
    if a.command == "run":
        a.jobs = max(1, min(a.jobs, 12))
        return command_run(a)
    if a.command == "check":
        return command_check(a)
    if a.command == "model":
        return command_model(a)
    return command_compare(a)


if __name__ == "__main__":
    sys.exit(main())
