"""The steady operating schedule over wind speed, from the rotor model of
the performance table:

    Q_a = 1/2 rho pi R^2 v^3 C_p(lambda, beta) / omega,  lambda = omega R / v

Below rated the rotor tracks the best tip-speed ratio lambda* on the torque
curve k omega^2 (k = 1/2 rho pi R^5 C_p* / lambda*^3; rotor torque over rotor
speed, as the law commands it: the generator's torque is that over the
gearbox ratio),
held by the torque loop at the minimum speed below it (region 1.5) and at
its set point under the rated speed above it (region 2.5); the torque
ceiling (rated torque) ends that. Above rated the speed is the rated speed
and the pitch gives the rated torque. The minimum pitch is the pitch of best
C_p at each wind's tip-speed ratio below rated and that of the rated point
above; with peak shaving it is raised where the thrust would exceed the
limit."""

import math
from dataclasses import dataclass, field

import numpy

from . import TuneError
from .surface import Surface

RPM = math.pi / 30.0  # rad/s per rpm


@dataclass
class Point:
    wind: float
    region: str        # "1.5", "2", "2.5", "3"
    speed: float       # rad/s
    pitch: float       # deg
    torque: float      # N m, on the rotor shaft (the law's torque)
    power: float       # W, electrical
    thrust: float      # N
    tsr: float
    cp: float
    shaved: bool = False
    min_pitch: float = None  # the thrust limit's, with peak shaving


@dataclass
class Schedule:
    points: list
    best_tsr: float
    best_pitch: float
    best_cp: float
    k: float               # N m / (rad/s)^2: rotor torque k omega^2 over rotor speed
    rated_torque: float    # N m on the rotor shaft: the torque ceiling
    rated_wind: float      # m/s, where the pitch starts to act
    setpoints: tuple       # rad/s: region 1.5, the join of the curves, region 2.5
    thrust_limit: float = None
    surface_best: tuple = None  # (lambda, beta, C_p) of the surface's maximum
    notes: list = field(default_factory=list)

    def column(self, name):
        return numpy.array([getattr(p, name) for p in self.points])


class RotorModel:
    def __init__(self, rotor, performance, rho):
        self.R, self.N, self.J, self.rho = rotor.tip_radius, rotor.gearbox_ratio, rotor.inertia, rho
        self.cp = Surface(performance.tsr, performance.pitch, performance.cp)
        self.ct = Surface(performance.tsr, performance.pitch, performance.ct)
        self.tsr_range = (performance.tsr[0], performance.tsr[-1])
        self.pitch_range = (performance.pitch[0], performance.pitch[-1])

    def tsr(self, omega, v):
        return omega * self.R / v

    def aero_torque(self, omega, v, beta):
        """Rotor torque, N m (low-speed shaft)."""
        return 0.5 * self.rho * math.pi * self.R ** 2 * v ** 3 * self.cp(self.tsr(omega, v), beta) / omega

    def thrust(self, omega, v, beta):
        return 0.5 * self.rho * math.pi * self.R ** 2 * v ** 2 * self.ct(self.tsr(omega, v), beta)

    def best_pitch(self, tsr):
        """The pitch of best C_p at a tip-speed ratio, on a 0.01 deg grid."""
        grid = numpy.arange(self.pitch_range[0], self.pitch_range[1] + 1e-9, 0.01)
        values = [self.cp(tsr, b) for b in grid]
        return round(float(grid[int(numpy.argmax(values))]), 2) + 0.0  # no -0.0

    def low_pitch(self, tsr, fine, loss):
        """The least pitch from `fine` up to the best at a tip-speed ratio
        whose C_p is within the fraction `loss` of the best there (0.01 deg
        grid): the best pitch itself for loss 0."""
        best = self.best_pitch(tsr)
        if not loss > 0.0 or best <= fine:
            return best
        want = (1.0 - loss) * self.cp(tsr, best)
        for b in numpy.arange(fine, best, 0.01):
            if self.cp(tsr, b) >= want:
                return round(float(b), 2) + 0.0
        return best


def _bisect(f, lo, hi, what, tol=1e-10):
    flo, fhi = f(lo), f(hi)
    if flo * fhi > 0.0:
        raise TuneError(what)
    for _ in range(200):
        mid = 0.5 * (lo + hi)
        fm = f(mid)
        if (fm > 0.0) == (flo > 0.0):
            lo, flo = mid, fm
        else:
            hi = mid
        if hi - lo < tol:
            break
    return 0.5 * (lo + hi)


def best_point(model):
    """(lambda*, beta*, C_p*): the surface's maximum, on a 0.01 grid."""
    tsr_grid = numpy.arange(model.tsr_range[0], model.tsr_range[1] + 1e-9, 0.05)
    pitch_grid = numpy.arange(model.pitch_range[0], model.pitch_range[1] + 1e-9, 0.1)
    best = max((model.cp(t, b), t, b) for t in tsr_grid for b in pitch_grid)
    _, t0, b0 = best
    fine = max((model.cp(t, b), t, b) for t in numpy.arange(t0 - 0.05, t0 + 0.0501, 0.01)
               for b in numpy.arange(b0 - 0.1, b0 + 0.1001, 0.01))
    return round(float(fine[1]), 2) + 0.0, round(float(fine[2]), 2) + 0.0, float(fine[0])


def region_2_point(model, t, surface_best):
    """(lambda, beta, C_p) that region 2 tracks: the surface's maximum unless
    the turbine file names the tip-speed ratio (its best pitch then) or the
    fine pitch. Near the maximum the surface is flat: a higher ratio turns
    the rotor faster for nearly the same C_p."""
    tsr = surface_best[0] if t.tip_speed_ratio is None else t.tip_speed_ratio
    if not model.tsr_range[0] <= tsr <= model.tsr_range[1]:
        raise TuneError(f"[design] tip_speed_ratio {tsr:g} is outside the performance table "
                        f"({model.tsr_range[0]:g} to {model.tsr_range[1]:g})")
    if t.tip_speed_ratio is None and t.fine_pitch is None:
        return surface_best
    beta = model.best_pitch(tsr) if t.fine_pitch is None else t.fine_pitch
    return tsr, beta, float(model.cp(tsr, beta))


def steady_schedule(model, t):
    """The schedule for the turbine file's data t (a Turbine)."""
    model.eff = t.generator_efficiency
    surface_best = best_point(model)
    tsr_star, beta_star, cp_star = region_2_point(model, t, surface_best)
    if not cp_star > 0.0:
        raise TuneError("the C_p table has no positive value at region 2's point: no operating point")
    model.cp_loss, model.fine_pitch = t.minimum_pitch_cp_loss, beta_star
    # region 2 at the named point's pitch; else each wind's best, the maximum's
    model.region_2_pitch = None if surface_best == (tsr_star, beta_star, cp_star) else beta_star
    R = model.R
    w_min, w_rated = t.minimum_rotor_speed * RPM, t.rated_rotor_speed * RPM
    w_25 = (1.0 - t.region_2_5_margin) * w_rated
    w_join = 0.5 * (w_min + w_25)
    rated_torque = t.rated_power / (t.generator_efficiency * w_rated)
    k = 0.5 * model.rho * math.pi * R ** 5 * cp_star / tsr_star ** 3

    # The rated point: rated power at rated speed within the table's reach.
    def surplus(v):
        lam = model.tsr(w_rated, v)
        return model.aero_torque(w_rated, v, model.best_pitch(lam)) - rated_torque
    v_hi = min(w_rated * R / model.tsr_range[0], t.cut_out)
    v_lo = w_rated * R / model.tsr_range[1]
    if surplus(v_hi) < 0.0:
        raise TuneError(f"the rated point cannot be reached: at {t.rated_rotor_speed:g} rpm and up to {v_hi:.4g} m/s "
                        f"(cut-out, or the table's least tip-speed ratio) the C_p surface gives at most "
                        f"{max(0.0, surplus(v_hi) + rated_torque) * w_rated / 1e6:.3f} MW of rotor power "
                        f"(needs {t.rated_power / t.generator_efficiency / 1e6:.3f} MW)")
    rated_wind = _bisect(surplus, v_lo, v_hi, "the rated point cannot be reached within the C_p table")
    beta_rated = model.best_pitch(model.tsr(w_rated, rated_wind))

    v_first = max(t.cut_in, w_min * R / model.tsr_range[1])
    winds = numpy.arange(math.ceil(4.0 * v_first) / 4.0, t.cut_out + 1e-9, 0.25)
    winds = sorted(set(float(v) for v in winds) | {v_first, rated_wind})
    points = []
    for v in winds:
        if v < rated_wind:
            points.append(_below_rated(model, v, w_min, w_25, rated_torque, k, tsr_star, w_rated))
        else:
            points.append(_above_rated(model, v, w_rated, rated_torque, beta_rated, t))
    s = Schedule(points, tsr_star, beta_star, cp_star, k, rated_torque, rated_wind, (w_min, w_join, w_25),
                 surface_best=surface_best)
    if t.peak_shaving:
        _shave(model, s, t)
    return s


def _point(model, v, region, w, beta, torque, eff):
    lam = model.tsr(w, v)
    return Point(v, region, w, beta, torque, eff * torque * w, model.thrust(w, v, beta), lam,
                 model.cp(lam, beta))


def _below_rated(model, v, w_min, w_25, rated_torque, k, tsr_star, w_rated):
    """Torque on k omega^2 between the speed limits, capped by the ceiling."""
    eff = model.eff
    w_track = tsr_star * v / model.R
    if w_track <= w_min:
        w, region = w_min, "1.5"
    elif w_track >= w_25:
        w, region = w_25, "2.5"
    else:
        w, region = w_track, "2"
    if region == "1.5":
        # the minimum pitch: from the fine pitch, as little above it as the C_p loss allows
        beta = model.low_pitch(model.tsr(w, v), model.fine_pitch, model.cp_loss)
    elif region == "2" and model.region_2_pitch is not None:
        beta = model.region_2_pitch
    else:
        beta = model.best_pitch(model.tsr(w, v))
    q = model.aero_torque(w, v, beta)
    if region == "2" and k * w * w > rated_torque or q > rated_torque:
        # on the ceiling: the speed floats up to where the rotor's torque meets it
        beta = model.best_pitch(model.tsr(w_rated, v))
        f = lambda x: model.aero_torque(x, v, beta) - rated_torque  # noqa: E731
        lo = w_rated
        while f(lo) < 0.0 and lo > 0.3 * w_rated:
            lo *= 0.98
        w = _bisect(f, lo, w_rated, f"no steady speed at {v:g} m/s on the torque ceiling")
        return _point(model, v, "2.5", w, beta, rated_torque, eff)
    if region == "2":
        q = k * w * w
    return _point(model, v, region, w, beta, q, eff)


def _above_rated(model, v, w_rated, rated_torque, beta_rated, t):
    f = lambda b: model.aero_torque(w_rated, v, b) - rated_torque  # noqa: E731
    hi = model.pitch_range[1]
    if f(hi) > 0.0:
        raise TuneError(f"at {v:g} m/s even {hi:g} deg of pitch leaves more than the rated torque: "
                        f"the C_p table ends too early")
    # at the rated wind itself the rated point's pitch gives the rated torque
    beta = beta_rated if f(beta_rated) <= 0.0 else _bisect(f, beta_rated, hi, f"no pitch gives the rated torque at {v:g} m/s")
    return _point(model, v, "3", w_rated, beta, rated_torque, model.eff)


def _shave(model, s, t):
    """The thrust limit, a fraction of the schedule's peak thrust: at each
    wind the least pitch (from best C_p up) that keeps the thrust at the
    schedule's speed within it becomes the minimum pitch there, and where
    that is above the schedule's pitch the point is shaved (less torque)."""
    peak = max(p.thrust for p in s.points)
    s.thrust_limit = t.thrust_limit * peak
    for i, p in enumerate(s.points):
        f = lambda b: model.thrust(p.speed, p.wind, b) - s.thrust_limit  # noqa: E731
        if f(s.best_pitch) <= 0.0:
            continue
        beta = _bisect(f, s.best_pitch, model.pitch_range[1], f"no pitch keeps the thrust limit at {p.wind:g} m/s")
        p.min_pitch = beta
        if beta > p.pitch:
            q = min(model.aero_torque(p.speed, p.wind, beta), s.rated_torque)
            s.points[i] = _point(model, p.wind, p.region, p.speed, beta, q, model.eff)
            s.points[i].shaved = True
            s.points[i].min_pitch = beta
