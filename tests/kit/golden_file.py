"""Golden trajectories (tests/data/golden_*.csv), read by the Python tests
and tools.

Each row is an action on a controller, `init` (initialize) or `step` (write
RotorSpeed and WindSpeed, then step), and the values after it; every value
is stored as a binary64 bit pattern in the column NAME_bits (the one that
counts) beside its decimal NAME. Lines starting with '#' are comments.

Import it with tests/kit on sys.path: `import golden_file`.
"""
import csv
import math
import os
import struct

VALUE_NAMES = (
    "RotorSpeed", "WindSpeed", "PitchCmd", "TorqueCmd", "WindFilter_state", "PitchErrorPrev", "TorqueOut",
    "TorqueCandidate", "TorquePI_state", "TorqueRate_state", "NotchA_states0", "NotchA_states1",
    "NotchB_states0", "NotchB_states1",
)

DATA_DIR = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "data")


def from_bits(text):
    """The binary64 of 16 hex digits."""
    return struct.unpack("<d", struct.pack("<Q", int(text, 16)))[0]


def bits_of(value):
    """The 16 hex digits of a binary64."""
    return "%016x" % struct.unpack("<Q", struct.pack("<d", value))[0]


def same_bits(a, b):
    """Exact equality of two binary64 values; any NaN equals any NaN, +0 differs from -0."""
    return bits_of(a) == bits_of(b) or (math.isnan(a) and math.isnan(b))


def golden_path(name, folder=None):
    """The file of the trajectory NAME, in FOLDER (default: the checkout's tests/data)."""
    return os.path.join(folder or DATA_DIR, "golden_%s.csv" % name)


def read_golden_file(path):
    """The rows of a golden file as (action, {value name: float})."""
    with open(path, newline="") as f:
        lines = [line for line in f if not line.startswith("#")]
    return [(row["action"], {value: from_bits(row[value + "_bits"]) for value in VALUE_NAMES})
            for row in csv.DictReader(lines)]
