"""What the tuning reads from an OpenFAST case: the rotor's geometry and
inertia from ElastoDyn and its blade file, and the rotor performance table
(C_p, C_t, C_q over pitch and tip-speed ratio)."""

import math
import os
from dataclasses import dataclass

import numpy

from . import TuneError


@dataclass
class Rotor:
    tip_radius: float       # m
    hub_radius: float       # m
    precone: float          # deg
    shaft_tilt: float       # deg
    gearbox_ratio: float    # generator speed / rotor speed
    hub_inertia: float      # kg m^2 about the shaft
    generator_inertia: float  # kg m^2 on the generator side
    blade_inertia: float    # kg m^2, one blade about the shaft
    blades: int

    @property
    def inertia(self):
        """Rotor plus generator on the low-speed shaft, kg m^2."""
        return (self.blades * self.blade_inertia + self.hub_inertia) + (
            self.gearbox_ratio * self.gearbox_ratio) * self.generator_inertia


def _values(path):
    """{key: (value text, line number)} of an OpenFAST input file: lines of
    the form VALUE KEY [- comment]."""
    out = {}
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.readlines()
    except OSError as e:
        raise TuneError(f"{path}: cannot read: {e.strerror}") from None
    for n, line in enumerate(lines, 1):
        words = line.split()
        if len(words) >= 2 and words[1] not in out:
            out[words[1]] = (words[0], n)
    return out, lines


def _number(path, values, key):
    if key not in values:
        raise TuneError(f"{path}: no line for {key}")
    text, line = values[key]
    try:
        x = float(text)
    except ValueError:
        raise TuneError(f"{path}:{line}: {key} is not a number: {text!r}") from None
    if not math.isfinite(x):
        raise TuneError(f"{path}:{line}: {key} is not finite")
    return x


def read_rotor(elastodyn_path):
    values, _ = _values(elastodyn_path)
    num = lambda key: _number(elastodyn_path, values, key)  # noqa: E731
    blades = int(num("NumBl"))
    precone = num("PreCone(1)")
    tip, hub = num("TipRad"), num("HubRad")
    if not tip > hub > 0.0:
        raise TuneError(f"{elastodyn_path}: TipRad {tip:g} must exceed HubRad {hub:g} > 0")
    gearbox = num("GBRatio")
    if not gearbox > 0.0:
        raise TuneError(f"{elastodyn_path}: GBRatio {gearbox:g} must be above 0")
    if "BldFile1" not in values:
        raise TuneError(f"{elastodyn_path}: no line for BldFile1")
    blade_file = os.path.join(os.path.dirname(elastodyn_path), values["BldFile1"][0].strip('"'))
    blade = blade_inertia(blade_file, hub, tip, precone)
    return Rotor(tip, hub, precone, num("ShftTilt"), gearbox, num("HubIner"), num("GenIner"), blade, blades)


def blade_inertia(path, hub_radius, tip_radius, precone_deg):
    """One blade's inertia about the shaft, kg m^2: the integral of the mass
    per length times the squared distance from the shaft, (r cos(precone))^2,
    r from the rotor apex, by the trapezoidal rule over the blade's stations."""
    values, lines = _values(path)
    stations = int(_number(path, values, "NBlInpSt"))
    scale = _number(path, values, "AdjBlMs")
    header = next((n for n, line in enumerate(lines) if line.split()[:1] == ["BlFract"]), None)
    if header is None:
        raise TuneError(f"{path}: no table of distributed blade properties (a BlFract header)")
    rows = []
    for n in range(header + 2, header + 2 + stations):
        try:
            words = lines[n].split()
            rows.append((float(words[0]), float(words[3])))
        except (IndexError, ValueError):
            raise TuneError(f"{path}:{n + 1}: blade station {len(rows) + 1} of {stations} "
                            f"needs BlFract and BMassDen") from None
    table = numpy.array(rows)
    fraction, mass = table[:, 0], table[:, 1] * scale
    if not (numpy.all(numpy.diff(fraction) > 0.0) and numpy.all(mass >= 0.0)):
        raise TuneError(f"{path}: BlFract must increase and BMassDen must not be negative")
    r = hub_radius + fraction * (tip_radius - hub_radius)
    arm = r * math.cos(math.radians(precone_deg))
    return float(numpy.trapz(mass * arm * arm, r))


@dataclass
class Performance:
    pitch: numpy.ndarray   # deg, the columns
    tsr: numpy.ndarray     # the rows
    cp: numpy.ndarray      # [tsr, pitch]
    ct: numpy.ndarray
    cq: numpy.ndarray


def read_performance(path):
    """The table file: comment lines (#), the pitch axis, the tip-speed-ratio
    axis, the wind speed line, then the C_p, C_t and C_q matrices, one row
    per tip-speed ratio."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.readlines()
    except OSError as e:
        raise TuneError(f"{path}: cannot read: {e.strerror}") from None
    rows = []
    for n, line in enumerate(lines, 1):
        if line.strip() and not line.lstrip().startswith("#"):
            try:
                rows.append((n, [float(w) for w in line.split()]))
            except ValueError:
                raise TuneError(f"{path}:{n}: not a row of numbers") from None
    if len(rows) < 3:
        raise TuneError(f"{path}: needs the pitch axis, the tip-speed-ratio axis and the wind speed line")
    pitch, tsr = numpy.array(rows[0][1]), numpy.array(rows[1][1])
    for name, axis, (n, _) in (("pitch", pitch, rows[0]), ("tip-speed-ratio", tsr, rows[1])):
        if len(axis) < 4 or not numpy.all(numpy.diff(axis) > 0.0):
            raise TuneError(f"{path}:{n}: the {name} axis needs at least 4 increasing values")
    body = rows[3:]
    need = 3 * len(tsr)
    if len(body) != need:
        raise TuneError(f"{path}: {len(body)} matrix rows after the axes, expected {need} "
                        f"(C_p, C_t and C_q, {len(tsr)} rows each)")
    for n, row in body:
        if len(row) != len(pitch):
            raise TuneError(f"{path}:{n}: {len(row)} values, expected {len(pitch)} (one per pitch angle)")
    m = numpy.array([row for _, row in body])
    if not numpy.all(numpy.isfinite(m)):
        raise TuneError(f"{path}: the matrices hold a value that is not finite")
    k = len(tsr)
    return Performance(pitch, tsr, m[:k], m[k:2 * k], m[2 * k:])
