"""The control law rewritten in numpy, vectorized across controllers: what a
user would write to step a fleet without the library, and the anchor the
array calls of the binding are measured against. The scalars come from a
parameter-set file, the tables from the library's record (the built-in law:
its strong-wind rule, no pitch-gain schedule); it gives the library's bits for every value that is not a NaN (every operation
is one IEEE binary64 operation in the law's order, and numpy fuses none).
"""
import tomllib
import types

import numpy as np

ONE_SIXTH = 0.16666666666666666


def second_derivatives(x, y):
    """The natural spline's second derivatives, operation for operation as the law's preparation."""
    n = len(x)
    y2 = [0.0] * n
    u = [0.0] * (n - 1)
    for i in range(1, n - 1):
        h_prev = x[i] - x[i - 1]
        h_next = x[i + 1] - x[i]
        h_sum = h_next + h_prev
        sig = h_prev / h_sum
        p = (y2[i - 1] * sig) + 2.0
        y2[i] = (sig - 1.0) / p
        u[i] = ((y[i + 1] - y[i]) / h_next) - ((y[i] - y[i - 1]) / h_prev)
        u[i] = (((6.0 * u[i]) / h_sum) - (u[i - 1] * sig)) / p
    y2[n - 1] = (0.0 - (u[n - 2] * 0.0)) / ((y2[n - 2] * 0.0) + 1.0)
    for k in range(n - 1, 0, -1):
        y2[k - 1] = (y2[k] * y2[k - 1]) + u[k - 1]
    return np.array(y2)


def locate(x, bp):
    """Interval and fraction, clipped: the first interval at 0.0 at or below
    bp[0], the last at 1.0 at or above bp[-1] and for NaN."""
    last = len(bp) - 1
    inside = (x > bp[0]) & (x < bp[last])
    below = bp[0] >= x
    index = np.where(inside, np.searchsorted(bp, x, side="right") - 1, np.where(below, 0, last - 1))
    index = np.clip(index, 0, last - 1)
    lower = bp[index]
    width = bp[index + 1] - lower
    with np.errstate(invalid="ignore"):
        fraction = np.where(inside, (x - lower) / width, np.where(below, 0.0, 1.0))
    return index, fraction, width


class Spline:
    def __init__(self, bp, values):
        self.bp = np.array(bp)
        self.values = np.array(values)
        self.y2 = second_derivatives(list(bp), list(values))

    def __call__(self, x):
        il, p, h = locate(x, self.bp)
        iu = il + 1
        q = 1.0 - p
        a = ((p * p) - 1.0) * p
        b = ((q * q) - 1.0) * q
        v, y2 = self.values, self.y2
        curvature = ((((y2[iu] * a) + (y2[il] * b)) * h) * h) * ONE_SIXTH
        return curvature + (v[il] + ((v[iu] - v[il]) * p))


def linear(x, bp, table):
    i, fraction, _ = locate(x, bp)
    return ((table[i + 1] - table[i]) * fraction) + table[i]


def read_scalars(path):
    """The scalars of a parameter-set file, by their keys, whatever their section."""
    with open(path, "rb") as set_file:
        document = tomllib.load(set_file)
    if "PitchSchedule_bp" in document.get("pitch", {}):
        raise ValueError("%s: this rewrite holds no pitch-gain schedule" % path)
    scalars = {}
    for value in document.values():
        if isinstance(value, dict):
            scalars.update((key, entry) for key, entry in value.items() if not isinstance(entry, list))
    if scalars.get("StrongWindRule") is not True:
        raise ValueError("%s: this rewrite holds only the strong-wind rule of the built-in law" % path)
    return {key: float(entry) for key, entry in scalars.items() if not isinstance(entry, bool)}


def clamp_limit(limit, s):
    with np.errstate(invalid="ignore"):
        return np.where(limit > s.TorqueMax, s.TorqueMax, np.where(s.TorqueMin > limit, s.TorqueMin, limit))


class NumpyLaw:
    """count controllers of the law on one set, each initialized, stepped together."""

    def __init__(self, count, parameters, scalars):
        """parameters: the tables (an Ostrel_Parameters record, e.g. a SharedController's `parameters`);
        scalars: the set's scalars by their keys (read_scalars)."""
        self.scalars = types.SimpleNamespace(**scalars)
        def table(name, count_=None):
            values = list(getattr(parameters, name))
            return np.array(values if count_ is None else values[:count_])
        self.speed_ref_bp, self.speed_ref = table("SpeedRef_bp"), table("SpeedRef_table")
        self.min_pitch = Spline(table("MinPitch_bp"), table("MinPitch_table"))
        self.torque_low = Spline(table("TorqueLow_bp"), table("TorqueLow_table"))
        self.torque_high = Spline(table("TorqueHigh_bp"), table("TorqueHigh_table"))
        self.region_bp, self.region = table("Region_bp"), table("Region_table").astype(np.int32)
        self.setpoint = table("SpeedSetpoint_table")
        z = np.zeros(count)
        self.a1, self.a2, self.b1, self.b2 = z.copy(), z.copy(), z.copy(), z.copy()
        self.wind_state = np.full(count, scalars["InitialWindFilterState"])
        self.pitch = z.copy()
        self.error_prev = z.copy()
        self.torque_out = np.full(count, scalars["InitialTorque"])
        self.candidate = self.torque_out.copy()
        self.pi_state = np.full(count, scalars["InitialTorquePIState"])
        self.rate_state = np.full(count, scalars["InitialTorqueRate"])

    def region_index(self, rotor):
        bp = self.region_bp
        inside = (rotor > bp[0]) & (rotor < bp[2])
        return np.where(inside, np.searchsorted(bp, rotor, side="right") - 1, np.where(bp[0] >= rotor, 0, 2))

    def step(self, rotor, wind):
        """One period for every controller: rotor speeds (rpm) and winds (m/s) in, (pitch, torque) arrays out."""
        s = self.scalars
        with np.errstate(invalid="ignore", over="ignore"):
            a = ((s.SectionA1 * self.a1) + (s.NotchGain * rotor)) - (s.SectionA2 * self.a2)
            section_a = ((s.NotchMiddle * self.a1) + a) + self.a2
            b = ((s.SectionB1 * self.b1) + (s.NotchGain * section_a)) - (s.SectionB2 * self.b2)
            self.wind_state = (s.WindPole * self.wind_state) + wind
            fw = s.WindGain * self.wind_state
            filtered_rotor = ((s.NotchMiddle * self.b1) + b) + self.b2

            e = linear(fw, self.speed_ref_bp, self.speed_ref) - filtered_rotor
            d = ((s.Period * e) * s.PitchIntegralGain) - (e - self.error_prev)
            d = np.where(d > s.MaxPitchIncrement, s.MaxPitchIncrement, np.where(s.MinPitchIncrement > d,
                                                                                s.MinPitchIncrement, d))
            command = self.pitch + d
            minimum = self.min_pitch(fw)
            self.pitch = np.where(command > s.MaxPitch, s.MaxPitch, np.where(minimum > command, minimum, command))

            r = self.region_index(rotor)
            low, high = self.torque_low(rotor), self.torque_high(rotor)
            k = self.region[r]
            strong = fw > s.StrongWind
            upper = np.where(strong, s.TorqueMax, clamp_limit(np.where(k == 1, low, np.where(k == 2, high, s.TorqueMax)), s))
            lower = np.where(strong, s.TorqueMax, clamp_limit(np.where(k == 1, 0.0, np.where(k == 2, low, high)), s))
            x = self.setpoint[r] - rotor
            p = s.TorqueProportional * x
            held = self.candidate
            self.candidate = ((self.pi_state + x) * s.TorqueIntegral) + p
            hold = ((self.torque_out == upper) & (p >= 0.0)) | ((self.torque_out == lower) & (0.0 >= p))
            v = np.where(hold, held, self.candidate)
            self.torque_out = np.where(v > upper, upper, np.where(lower > v, lower, v))
            self.pi_state = (s.TorqueOutputWeight * self.torque_out) - (s.TorqueErrorWeight * x)
            change = self.torque_out - self.rate_state
            self.rate_state = np.where(change > s.MaxTorqueRate, s.MaxTorqueRate + self.rate_state,
                                       np.where(s.MinTorqueRate > change, self.rate_state + s.MinTorqueRate,
                                                self.torque_out))

            self.a2, self.a1 = self.a1, a
            self.b2, self.b1 = self.b1, b
            self.error_prev = e
        return self.pitch, self.rate_state
