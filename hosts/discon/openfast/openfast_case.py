"""The IEA-15 OpenFAST case with a DISCON controller: prepared, edited, run, read.

Shared by the OpenFAST stage (openfast_stage.py) and the start comparison
(compare_starts.py). Plain Python: no packages beyond the standard library.
"""

import math
import os
import re
import shutil
import struct
import subprocess

ROOT = "IEA-15-240-RWT-Monopile"


class Case:
    """A writable copy of the case in `dest`, made by the shared prepare-case.sh."""

    def __init__(self, openfast_dir, dest, library, infile, tmax, wind):
        self.openfast_dir = openfast_dir
        out = subprocess.run(
            [os.path.join(openfast_dir, "prepare-case.sh"), dest, library, infile, str(tmax), str(wind)],
            check=True, capture_output=True, text=True)
        self.folder = out.stdout.strip().splitlines()[-1]

    def path(self, name):
        return os.path.join(self.folder, name)

    def edit(self, suffix, pattern, replacement):
        """Replaces the first line matching `pattern` (a regex) in ROOT + suffix."""
        name = self.path(ROOT + suffix)
        with open(name, encoding="latin-1") as f:
            text = f.read()
        new, count = re.subn(pattern, replacement, text, count=1, flags=re.MULTILINE)
        if count != 1:
            raise RuntimeError(f"{name}: no line matches {pattern!r}")
        with open(name, "w", encoding="latin-1") as f:
            f.write(new)

    def set_value(self, suffix, key, value):
        """Sets the value column of the line whose key column is `key`."""
        self.edit(suffix, r"^\s*\S+(\s+" + re.escape(key) + r"\s)", str(value) + r"\1")

    def exact_text_output(self):
        """Text output whose numbers read back to the values OpenFAST holds."""
        self.set_value(".fst", "OutFileFmt", 1)
        self.set_value(".fst", "OutFmt", '"ES24.16E3"')

    def add_servodyn_channel(self, channel):
        self.edit("_ServoDyn.dat", r'^"GenTq"$', f'"GenTq"\n"{channel}"')

    def start_at(self, pitch_deg, rotor_rpm):
        for blade in (1, 2, 3):
            self.set_value("_ElastoDyn.dat", f"BlPitch({blade})", pitch_deg)
        self.set_value("_ElastoDyn.dat", "RotSpeed", rotor_rpm)

    def run(self, openfast, *arguments):
        """Runs OpenFAST in the case folder; returns (exit status, everything it printed)."""
        args = [openfast, *arguments] if arguments else [openfast, ROOT + ".fst"]
        done = subprocess.run(args, cwd=self.folder, capture_output=True, text=True, errors="replace")
        return done.returncode, done.stdout + done.stderr


def copy_case(case, dest):
    """A copy of a case folder (for a restart next to the original run)."""
    shutil.copytree(os.path.dirname(case.folder), dest)
    other = object.__new__(Case)
    other.openfast_dir = case.openfast_dir
    other.folder = os.path.join(dest, os.path.basename(case.folder))
    return other


def read_out(path):
    """The text output: (channel names, rows of floats, rows of raw text fields).

    A restarted run's output has rows only, no header: its names are [].
    """
    with open(path) as f:
        lines = f.read().splitlines()
    header = next((i for i, line in enumerate(lines) if line.startswith("Time\t")), None)
    names = [n.strip() for n in lines[header].split("\t")] if header is not None else []
    first = header + 2 if header is not None else 0
    raw = [line.split("\t") for line in lines[first:] if line.strip()]
    rows = [[float(v) for v in fields] for fields in raw]
    return names, rows, raw


def read_debug(path):
    """The adapter's debug file: (column names, rows of floats), past its comment lines."""
    with open(path) as f:
        lines = [line for line in f.read().splitlines() if not line.startswith("#")]
    names = lines[0].split(",")
    return names, [[float(v) for v in line.split(",")] for line in lines[1:]]


def debug_fingerprint(path):
    """The fingerprint of the parameter set in the debug file's first line, or None."""
    with open(path) as f:
        first = f.readline().rstrip("\n")
    prefix = "# ostrel parameter set "
    return first[len(prefix):] if first.startswith(prefix) else None


def f32(x):
    """The float32 nearest to x, as Python float."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


RAD_TO_DEG = 180.0 / math.pi


def one_line(text):
    """A message as one line: OpenFAST wraps them at 98 columns."""
    return " ".join(text.split())


def without_spaces(text):
    """For finding a message in OpenFAST's output: it wraps at 98 columns, inside words too."""
    return "".join(text.split())
