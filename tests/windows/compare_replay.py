#!/usr/bin/env python3
"""Runs the Linux ostrel-replay and the Windows one (under Wine) on the same
measurements and requires byte-identical outputs: the decimal output written
to a file, and the output with --hex written to standard output.

  compare_replay.py --linux TOOL --linux-lib LIB --windows TOOL.exe
                    --windows-lib DLL --launcher WRAPPER --golden-dir DIR
                    --work-dir DIR

The measurements, one run each (a run initializes once and never again):
the steps of each golden trajectory, in the shortest text that reads back
exactly, and hard cases for reading and writing binary64 text (subnormals,
extremes, halfway cases, long digit strings, signed zeros, then infinities
and NaN, which the controller carries to the end of the run). Exits 1 naming
the first difference.
"""
import argparse
import glob
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "kit"))
import golden_file  # noqa: E402

# (RotorSpeed, WindSpeed) as text, read by both tools.
HARD_CASES = [
    ("-0", "0"), ("0.0", "-0.0"),
    ("5e-324", "4.9406564584124654e-324"), ("2.2250738585072011e-308", "2.2250738585072014e-308"),
    ("1.7976931348623157e308", "-1.7976931348623157e308"),
    ("9007199254740993", "9007199254740992.5"),  # halfway between two binary64: ties to even
    ("5.3824452711225700000000000000000000001", "11.400000000000000355271367880050092935562133789062"),
    ("1e23", "8.98846567431158e307"), ("4.35", "0.1"), ("1E+2", "+12.5"), (".5", "3."),
    ("1e-5", "1e5"), ("inf", "10"), ("7.5", "-inf"), ("nan", "10"), ("7.5", "nan"),
]


def golden_measurements(path):
    """(source, RotorSpeed, WindSpeed) of every step of a golden trajectory."""
    name = os.path.basename(path)
    return [(f"{name}:{number}", repr(values["RotorSpeed"]), repr(values["WindSpeed"]))
            for number, (action, values) in enumerate(golden_file.read_golden_file(path)) if action == "step"]


def measurement_sets(golden_dir):
    """{name: rows} of the runs to compare."""
    sets = {os.path.basename(path)[:-4]: golden_measurements(path)
            for path in sorted(glob.glob(os.path.join(golden_dir, "golden_*.csv")))}
    sets["hard_cases"] = [(f"hard case {k}", rotor, wind) for k, (rotor, wind) in enumerate(HARD_CASES)]
    return sets


def write_input(path, rows):
    with open(path, "w", newline="") as f:
        f.write("source,RotorSpeed,WindSpeed\n")
        for source, rotor, wind in rows:
            f.write(f"{source},{rotor},{wind}\n")


def run(command):
    result = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, timeout=600)
    if result.returncode != 0:
        sys.exit(f"{' '.join(command)} exited with {result.returncode}:\n{result.stderr.decode(errors='replace')}")
    return result.stdout


def first_difference(linux, windows):
    """Where two outputs part, line by line."""
    a, b = linux.split(b"\n"), windows.split(b"\n")
    for line, (x, y) in enumerate(zip(a, b), 1):
        if x != y:
            return f"line {line}:\n  Linux:   {x!r}\n  Windows: {y!r}"
    return f"Linux wrote {len(a)} lines, Windows {len(b)}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ("--linux", "--linux-lib", "--windows", "--windows-lib", "--launcher", "--golden-dir", "--work-dir"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()

    os.makedirs(args.work_dir, exist_ok=True)
    sets = measurement_sets(args.golden_dir)
    if len(sets) < 2:
        sys.exit(f"no golden trajectories in {args.golden_dir}")
    for name, rows in sets.items():
        measurements = os.path.join(args.work_dir, f"{name}.csv")
        write_input(measurements, rows)
        outputs = {}
        for system, command in (("Linux", [args.linux, measurements, "--lib", args.linux_lib]),
                                ("Windows", [args.launcher, args.windows, measurements, "--lib", args.windows_lib])):
            file = os.path.join(args.work_dir, f"{name}-commands-{system}.csv")
            run(command + ["-o", file])
            with open(file, "rb") as f:
                outputs[system, "file"] = f.read()
            outputs[system, "--hex to stdout"] = run(command + ["--hex"])
        for sink in ("file", "--hex to stdout"):
            if outputs["Linux", sink] != outputs["Windows", sink]:
                print(f"{name}, {sink}: the outputs differ at "
                      + first_difference(outputs["Linux", sink], outputs["Windows", sink]))
                return 1
        print(f"{name}: {len(rows)} rows, {len(outputs['Linux', 'file'])} + {len(outputs['Linux', '--hex to stdout'])}"
              " bytes, the same from Linux and Windows")
    return 0


if __name__ == "__main__":
    sys.exit(main())
