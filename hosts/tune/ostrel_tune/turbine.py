"""The turbine file: where the OpenFAST case is, what its files do not hold,
and the design choices. Units: W, rpm, deg, deg/s, N m/s, Hz, rad/s, s."""

import math
import os
import tomllib
from dataclasses import dataclass

from . import TuneError

def _points_over_wind(x, value_ok):
    """[[wind, value], ...]: at least one point, winds increasing, each value value_ok."""
    try:
        winds = [float(w) for w, _ in x]
        values = [float(f) for _, f in x]
    except (TypeError, ValueError):
        return False
    return (len(x) >= 1 and all(math.isfinite(w) for w in winds) and all(value_ok(f) for f in values)
            and all(b > a for a, b in zip(winds, winds[1:])))


def _over_wind(points, wind):
    """The table's value at a wind: linear between its points, held beyond them."""
    winds, values = zip(*points)
    if wind <= winds[0]:
        return float(values[0])
    for (w0, f0), (w1, f1) in zip(points, points[1:]):
        if wind <= w1:
            return float(f0) + (float(f1) - float(f0)) * ((wind - w0) / (w1 - w0))
    return float(values[-1])


# key: (type, required, check, text of the check)
_POSITIVE = (lambda x: x > 0.0, "above 0")
_FRACTION = (lambda x: 0.0 < x < 1.0, "between 0 and 1")
_DAMPING = (lambda x: 0.0 < x <= 2.0, "above 0 and at most 2")
KEYS = {
    "case": {
        "folder": (str, True, None),
        "elastodyn": (str, True, None),
        "performance": (str, True, None),
    },
    "turbine": {
        "name": (str, True, None),
        "rated_power": (float, True, _POSITIVE),
        "rated_rotor_speed": (float, True, _POSITIVE),
        "minimum_rotor_speed": (float, True, _POSITIVE),
        "generator_efficiency": (float, True, (lambda x: 0.0 < x <= 1.0, "above 0 and at most 1")),
        "max_pitch_rate": (float, True, _POSITIVE),
        "max_torque_rate": (float, True, _POSITIVE),
        "max_pitch": (float, True, (lambda x: 0.0 < x <= 90.0, "above 0 and at most 90")),
        "cut_in": (float, True, _POSITIVE),
        "cut_out": (float, True, _POSITIVE),
        "air_density": (float, False, _POSITIVE),
        "notch_frequency": (float, False, _POSITIVE),
    },
    "design": {
        "pitch_natural_frequency": (float, False, _POSITIVE),
        "pitch_natural_frequency_over_wind": (list, False, (
            lambda x: _points_over_wind(x, lambda f: 0.0 < f < math.inf),
            "[[wind, rad/s], ...]: winds increasing, each above 0")),
        "pitch_damping": (float, True, _DAMPING),
        "torque_natural_frequency": (float, True, _POSITIVE),
        "torque_damping": (float, True, _DAMPING),
        "above_rated": (str, True, (lambda x: x in ("constant-torque", "constant-power"),
                                     '"constant-torque" or "constant-power"')),
        "peak_shaving": (bool, True, None),
        "thrust_limit": (float, False, _FRACTION),
        "region_2_5_margin": (float, False, (lambda x: 0.0 < x < 0.2, "between 0 and 0.2")),
        "wind_filter_time_constant": (float, False, _POSITIVE),
        "notch_damping": (float, False, _FRACTION),
        "notch_spread": (float, False, (lambda x: 0.0 <= x < 0.5, "at least 0 and below 0.5")),
        "notch_pole_frequency": (float, False, _POSITIVE),
        "pitch_schedule_step": (float, False, _POSITIVE),
        "pitch_schedule_offset": (float, False, (lambda x: x >= 0.0, "at least 0")),
        "pitch_proportional_floor": (float, False, (lambda x: 0.0 <= x <= 1.0, "from 0 to 1")),
        "pitch_proportional_floor_over_wind": (list, False, (lambda x: _points_over_wind(x, lambda f: 0.0 <= f <= 1.0),
                                                             "[[wind, share], ...]: winds increasing, shares 0 to 1")),
        "strong_wind": (float, False, _POSITIVE),
        "tip_speed_ratio": (float, False, _POSITIVE),
        "fine_pitch": (float, False, (math.isfinite, "finite")),
        "minimum_pitch_cp_loss": (float, False, (lambda x: 0.0 <= x < 0.1, "at least 0 and below 0.1")),
    },
}
DEFAULTS = dict(air_density=1.225, notch_frequency=None, thrust_limit=None, region_2_5_margin=0.01,
                wind_filter_time_constant=5.0, notch_damping=0.25, notch_spread=0.1, notch_pole_frequency=None,
                pitch_schedule_step=1.0, pitch_schedule_offset=1.0, pitch_proportional_floor=0.0,
                tip_speed_ratio=None, fine_pitch=None, minimum_pitch_cp_loss=0.0,
                pitch_proportional_floor_over_wind=None, strong_wind=None, pitch_natural_frequency=None,
                pitch_natural_frequency_over_wind=None)


@dataclass
class Turbine:
    path: str
    folder: str
    elastodyn: str
    performance: str
    name: str
    rated_power: float
    rated_rotor_speed: float
    minimum_rotor_speed: float
    generator_efficiency: float
    max_pitch_rate: float
    max_torque_rate: float
    max_pitch: float
    cut_in: float
    cut_out: float
    air_density: float
    notch_frequency: float
    pitch_natural_frequency: float
    pitch_natural_frequency_over_wind: list
    pitch_damping: float
    torque_natural_frequency: float
    torque_damping: float
    above_rated: str
    peak_shaving: bool
    thrust_limit: float
    region_2_5_margin: float
    wind_filter_time_constant: float
    notch_damping: float
    notch_spread: float
    notch_pole_frequency: float
    pitch_schedule_step: float
    pitch_schedule_offset: float
    pitch_proportional_floor: float
    pitch_proportional_floor_over_wind: list
    strong_wind: float
    tip_speed_ratio: float
    fine_pitch: float
    minimum_pitch_cp_loss: float


    def floor_share(self, wind):
        """The Kp floor's share of the asked damping at a wind: the table's,
        linear between its points and held beyond them, else the one value."""
        points = self.pitch_proportional_floor_over_wind
        return self.pitch_proportional_floor if points is None else _over_wind(points, wind)

    def pitch_frequency(self, wind):
        """The pitch loop's asked natural frequency at a wind: the table's,
        linear between its points and held beyond them, else the one value."""
        points = self.pitch_natural_frequency_over_wind
        return self.pitch_natural_frequency if points is None else _over_wind(points, wind)


def read_turbine(path, case_folder=None):
    """The turbine file's values; case_folder (--case) replaces [case] folder.
    A relative folder is relative to the turbine file's own folder."""
    try:
        with open(path, "rb") as f:
            data = tomllib.load(f)
    except OSError as e:
        raise TuneError(f"{path}: cannot read: {e.strerror}") from None
    except tomllib.TOMLDecodeError as e:
        raise TuneError(f"{path}: not TOML: {e}") from None
    values = dict(DEFAULTS)
    for table, keys in KEYS.items():
        section = data.get(table)
        if not isinstance(section, dict):
            raise TuneError(f"{path}: no [{table}] table")
        for key in section:
            if key not in keys:
                raise TuneError(f"{path}: [{table}] {key}: not a key of the turbine file "
                                f"(keys: {', '.join(keys)})")
        for key, (kind, required, check) in keys.items():
            if key not in section:
                if required:
                    raise TuneError(f"{path}: [{table}] {key} is missing")
                continue
            x = section[key]
            if kind is float and isinstance(x, int) and not isinstance(x, bool):
                x = float(x)
            if not isinstance(x, kind) or (kind is float and not math.isfinite(x)):
                raise TuneError(f"{path}: [{table}] {key} must be a finite {kind.__name__}, not {x!r}")
            if check and not check[0](x):
                raise TuneError(f"{path}: [{table}] {key} = {x!r} must be {check[1]}")
            values[key] = x
    for table in data:
        if table not in KEYS:
            raise TuneError(f"{path}: [{table}] is not a table of the turbine file")
    here = os.path.dirname(os.path.abspath(path))
    folder = case_folder if case_folder is not None else os.path.join(here, values["folder"])
    values["folder"] = os.path.normpath(folder)
    if (values["pitch_natural_frequency"] is None) == (values["pitch_natural_frequency_over_wind"] is None):
        raise TuneError(f"{path}: [design] needs pitch_natural_frequency or pitch_natural_frequency_over_wind "
                        f"(one of the two)")
    t = Turbine(path=path, **values)
    if not t.minimum_rotor_speed < t.rated_rotor_speed:
        raise TuneError(f"{path}: [turbine] minimum_rotor_speed {t.minimum_rotor_speed:g} rpm must be below "
                        f"rated_rotor_speed {t.rated_rotor_speed:g} rpm")
    if not t.cut_in < t.cut_out:
        raise TuneError(f"{path}: [turbine] cut_in must be below cut_out")
    if t.notch_frequency is not None and not t.notch_frequency * (1.0 + t.notch_spread) < 40.0:
        raise TuneError(f"{path}: [turbine] notch_frequency {t.notch_frequency:g} Hz: the notch's poles must stay "
                        f"well below the 50 Hz of half the control rate (at most {40.0 / (1.0 + t.notch_spread):.4g} Hz)")
    if t.notch_pole_frequency is not None:
        if t.notch_frequency is None:
            raise TuneError(f"{path}: [design] notch_pole_frequency needs [turbine] notch_frequency")
        if not t.notch_pole_frequency <= t.notch_frequency:
            raise TuneError(f"{path}: [design] notch_pole_frequency {t.notch_pole_frequency:g} Hz must be at most "
                            f"the notch_frequency {t.notch_frequency:g} Hz")
    if t.strong_wind is not None and t.above_rated != "constant-torque":
        raise TuneError(f"{path}: [design] strong_wind holds the torque at the ceiling: it needs "
                        f'above_rated = "constant-torque"')
    if t.peak_shaving and t.thrust_limit is None:
        raise TuneError(f"{path}: [design] peak_shaving needs thrust_limit (a fraction of the peak thrust)")
    if not os.path.isdir(t.folder):
        raise TuneError(f"{path}: the case folder {t.folder} does not exist (set [case] folder or --case)")
    return t
