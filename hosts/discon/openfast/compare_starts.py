"""The start-up transient in OpenFAST: the adapter's two starts beside the peer controller.

  python3 compare_starts.py --openfast BIN --openfast-dir DIR --library LIB --work DIR --out PREFIX

Each controller starts the IEA-15 case at 18 m/s steady wind with 15 degrees of
blade pitch and 7.55 rpm (ElastoDyn's BlPitch and RotSpeed) and runs 30 s.
Writes PREFIX.md (the table: first pitch demand, fastest pitch demand rate,
peak rotor speed, peak tower-base fore-aft and blade-root moments) and
PREFIX.csv (time, pitch, rotor speed and tower-base moment of every run, for
plot_starts.py). The peer controller is run as a black box with its own
parameter file; it also runs a restart from a 10 s checkpoint, compared with
its uninterrupted run.
"""

import argparse
import concurrent.futures
import os
import sys

from openfast_case import RAD_TO_DEG, ROOT, Case, copy_case, read_out

SECONDS = 30
WIND = 18
PITCH_DEG = 15.0
ROTOR_RPM = 7.55


def run_case(args, name, library, infile, checkpoint=False):
    case = Case(args.openfast_dir, os.path.join(args.work, name), library, infile, SECONDS, WIND)
    case.exact_text_output()
    case.add_servodyn_channel("BlPitchC1")
    case.start_at(PITCH_DEG, ROTOR_RPM)
    if checkpoint:
        case.set_value(".fst", "ChkptTime", 10)
    status, output = case.run(args.openfast)
    if status != 0:
        raise RuntimeError(f"{name}: OpenFAST exited {status}:\n{output[-2000:]}")
    return case


def restart_difference(args, case):
    """Rows of the restarted run that differ from the uninterrupted one, and the largest relative difference."""
    again = copy_case(case, os.path.join(args.work, "peer_restart"))
    os.remove(again.path(ROOT + ".out"))
    status, output = again.run(args.openfast, "-restart", ROOT + ".1000")
    if status != 0:
        raise RuntimeError(f"peer restart: OpenFAST exited {status}:\n{output[-2000:]}")
    names, _, whole = read_out(case.path(ROOT + ".out"))
    _, _, resumed = read_out(again.path(ROOT + ".out"))
    by_time = {f[0]: f for f in whole}
    rotor, torque = names.index("RotSpeed"), names.index("GenTq")
    differing, rotor_difference, torque_difference = 0, 0.0, 0.0
    for fields in resumed:
        reference = by_time[fields[0]]
        differing += reference != fields
        rotor_difference = max(rotor_difference, abs(float(fields[rotor]) - float(reference[rotor])))
        torque_difference = max(torque_difference, abs(float(fields[torque]) - float(reference[torque])))
    return len(resumed), differing, rotor_difference, torque_difference


def summary(case):
    names, rows, _ = read_out(case.path(ROOT + ".out"))
    col = {n: i for i, n in enumerate(names)}
    pitch = [r[col["BlPitchC1"]] for r in rows]
    return {
        "time": [r[0] for r in rows],
        "pitch": pitch,
        "rotor": [r[col["RotSpeed"]] for r in rows],
        "tower": [r[col["TwrBsMyt"]] / 1000.0 for r in rows],  # MN m
        "blade": [r[col["RootMyb1"]] / 1000.0 for r in rows],
        "first_pitch": pitch[0],
        "fastest_rate": max(abs(b - a) for a, b in zip(pitch, pitch[1:])) / 0.01,
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--openfast", required=True)
    parser.add_argument("--openfast-dir", required=True)
    parser.add_argument("--library", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--out", required=True, help="prefix of the .md and .csv written")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    starts = {"host": "host  StartMode\n", "rest": "rest  StartMode\n"}
    peer_library = os.path.join(args.openfast_dir, "peer", "libdiscon.so")
    peer_infile = os.path.join(args.openfast_dir, "peer", "DISCON.IN")
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        jobs = {}
        for name, text in starts.items():
            infile = os.path.join(args.work, name + ".in")
            with open(infile, "w") as f:
                f.write(text)
            jobs["Ostrel (StartMode " + name + ")"] = pool.submit(run_case, args, name, args.library, infile)
        jobs["peer controller"] = pool.submit(run_case, args, "peer", peer_library, peer_infile, True)
        cases = {name: job.result() for name, job in jobs.items()}
    results = {name: summary(case) for name, case in cases.items()}
    restart = restart_difference(args, cases["peer controller"])

    lines = [f"Started at {WIND} m/s with {PITCH_DEG:g} degrees and {ROTOR_RPM} rpm, first {SECONDS} s:", "",
             "| Controller | First pitch demand (deg) | Fastest pitch demand rate (deg/s) | Peak rotor speed (rpm) | "
             "Peak tower-base fore-aft moment (MN m) | Peak blade-root flapwise moment (MN m) |",
             "|---|---|---|---|---|---|"]
    for name, r in results.items():
        lines.append(f"| {name} | {r['first_pitch']:.3f} | {r['fastest_rate']:.2f} | {max(r['rotor']):.2f} | "
                     f"{max(abs(v) for v in r['tower']):.0f} | {max(abs(v) for v in r['blade']):.1f} |")
    rows, differing, rotor, torque = restart
    lines += ["", f"Peer controller restarted from its 10 s checkpoint: {differing} of {rows} output rows differ "
                  f"from its uninterrupted run (rotor speed by up to {rotor:.2g} rpm, generator torque by up to "
                  f"{torque:.2g} kN m)."]
    with open(args.out + ".md", "w") as f:
        f.write("\n".join(lines) + "\n")
    with open(args.out + ".csv", "w") as f:
        names = list(results)
        f.write("time_s," + ",".join(f"{n} {q}" for n in names for q in ("pitch_deg", "rotor_rpm", "tower_MNm")) + "\n")
        base = results[names[0]]
        for k, t in enumerate(base["time"]):
            values = [f"{results[n][q][k]!r}" for n in names for q in ("pitch", "rotor", "tower")]
            f.write(f"{t!r}," + ",".join(values) + "\n")
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
