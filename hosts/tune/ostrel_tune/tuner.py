"""The whole tuning: the turbine's data in, the law's parameter set and what
the report shows out. Nothing is written here."""

import math
import os
from dataclasses import dataclass

import numpy

from . import TuneError
from .case_files import read_performance, read_rotor
from .filters import notch, wind_lowpass
from .loops import (Linear, check_stable, continuous_poles, linearize, pitch_gains_law, pitch_loop_matrix, place,
                    proportional_floor, torque_gains_law, torque_loop_matrix)
from .parameter_set import format_problems
from .schedule import RPM, RotorModel, _above_rated, steady_schedule

PERIOD = 0.01


@dataclass
class PitchPoint:
    wind: float
    A: float
    B: float
    kp: float       # s
    ki: float       # 1/s
    kp_law: float   # deg/rpm
    ki_law: float   # per s
    poles: numpy.ndarray   # continuous design poles
    z: numpy.ndarray       # discrete closed-loop eigenvalues with the law's gains and notch


@dataclass
class Tuning:
    turbine: object
    rotor: object
    model: object
    schedule: object
    notch: object
    wind_filter: tuple
    pitch: list           # PitchPoint at the schedule's breakpoints
    pitch_checks: list    # (wind, largest |z|) on the fine grid, gains interpolated as the law does
    torque_design: object  # Linear at the design point
    torque_gains: tuple   # (Kp N m/(rad/s), Ki N m/rad) and the law's
    torque_law: tuple
    torque_checks: list   # (wind, region, A, largest |z|, poles)
    sections: dict


def tune(t):
    rotor = read_rotor(os.path.join(t.folder, t.elastodyn))
    perf = read_performance(os.path.join(t.folder, t.performance))
    model = RotorModel(rotor, perf, t.air_density)
    s = steady_schedule(model, t)
    n = notch(t.notch_frequency, t.notch_damping, t.notch_spread, PERIOD, t.notch_pole_frequency)
    wind_pole, wind_gain = wind_lowpass(t.wind_filter_time_constant, PERIOD)

    pitch = _pitch_schedule(model, s, t, n)
    pitch_checks = _pitch_checks(model, s, t, n, pitch)
    torque_design, gains, law, torque_checks = _torque_loop(model, s, t)
    sections = _sections(t, rotor, s, n, (wind_pole, wind_gain), pitch, law)
    problems = format_problems(sections)
    if problems:
        raise TuneError("the set breaks the file's rules: " + "; ".join(problems))
    return Tuning(t, rotor, model, s, n, (wind_pole, wind_gain), pitch, pitch_checks, torque_design, gains, law,
                  torque_checks, sections)


def _schedule_winds(s, t):
    """From the first whole step at least pitch_schedule_offset above rated
    wind (at the rated point itself the pitch is at best C_p, where the
    rotor's torque does not change with pitch and the placed gains would
    have no bound) to cut-out; the law holds the first point's gains below."""
    v = math.ceil((s.rated_wind + t.pitch_schedule_offset) / t.pitch_schedule_step) * t.pitch_schedule_step
    winds = []
    while v < t.cut_out - 1e-9:
        winds.append(round(v, 6))
        v += t.pitch_schedule_step
    winds.append(t.cut_out)
    if len(winds) > 64:
        raise TuneError(f"the pitch schedule would need {len(winds)} points (at most 64): raise pitch_schedule_step")
    return winds


def _pitch_point(model, s, t, n, v):
    p = _above_rated(model, v, t.rated_rotor_speed * RPM, s.rated_torque, s.best_pitch, t)
    lin = linearize(model, p)
    if t.above_rated == "constant-power":
        # the generator's torque P / (efficiency omega) falls as the speed rises
        lin.A = lin.A + (t.rated_power / t.generator_efficiency) / (p.speed * p.speed) / model.J
    if not lin.B_pitch < 0.0:
        raise TuneError(f"the pitch loop at {v:g} m/s: more pitch does not lower the rotor's torque "
                        f"(dQ/dbeta = {lin.B_pitch * model.J:.4g} N m/rad)")
    omega_n = t.pitch_frequency(v)
    kp, ki = place(lin.A, lin.B_pitch, omega_n, t.pitch_damping)
    # Where the rotor damps itself the placed Kp falls, to 0 or below near
    # cut-out. That damping is the linearization's, at the operating point:
    # a rotor well below its schedule's pitch (a start, a gust) accelerates
    # with little of it, and an integral-only loop then pitches too late.
    # The floor keeps a share of the asked damping in the loop's own hands.
    kp = max(kp, proportional_floor(lin.B_pitch, omega_n, t.pitch_damping, t.floor_share(v)), 0.0)
    kp_law, ki_law = pitch_gains_law(kp, ki)
    z = numpy.linalg.eigvals(pitch_loop_matrix(lin, kp_law, ki_law, n.coefficients(), PERIOD))
    check_stable(z, f"the pitch loop at {v:g} m/s")
    return PitchPoint(v, lin.A, lin.B_pitch, kp, ki, kp_law, ki_law,
                      continuous_poles(lin.A, lin.B_pitch, kp, ki), z)


def _pitch_schedule(model, s, t, n):
    return [_pitch_point(model, s, t, n, v) for v in _schedule_winds(s, t)]


def _pitch_checks(model, s, t, n, pitch):
    """The closed pitch loop at every schedule wind above rated with the gains
    the law interpolates there."""
    bp = [p.wind for p in pitch]
    out = []
    for p in s.points:
        if p.region != "3":
            continue
        lin = linearize(model, p)
        kp = float(numpy.interp(p.wind, bp, [q.kp_law for q in pitch]))
        ki = float(numpy.interp(p.wind, bp, [q.ki_law for q in pitch]))
        z = numpy.linalg.eigvals(pitch_loop_matrix(lin, kp, ki, n.coefficients(), PERIOD))
        out.append((p.wind, check_stable(z, f"the pitch loop at {p.wind:g} m/s (scheduled gains)")))
    return out


def _torque_loop(model, s, t):
    """One PI for regions 1.5 and 2.5, placed on the mean linearization of
    the points where it regulates, checked at each of them."""
    active = [p for p in s.points if p.region in ("1.5", "2.5") and p.torque < s.rated_torque]
    if not active:
        active = [min(s.points, key=lambda p: p.wind)]
    lins = [linearize(model, p) for p in active]
    A = float(numpy.mean([x.A for x in lins]))
    design = Linear(float(numpy.mean([p.wind for p in active])), A, 0.0, lins[0].B_torque)
    kp, ki = place(A, design.B_torque, t.torque_natural_frequency, t.torque_damping)
    law = torque_gains_law(kp, ki, PERIOD)
    checks = []
    for p, lin in zip(active, lins):
        z = numpy.linalg.eigvals(torque_loop_matrix(lin, law[0], law[1], PERIOD))
        r = check_stable(z, f"the torque loop at {p.wind:g} m/s (region {p.region})")
        checks.append((p.wind, p.region, lin.A, r, continuous_poles(lin.A, lin.B_torque, kp, ki)))
    return design, (kp, ki), law, checks


def _curve(s, lo, hi, points):
    w = numpy.linspace(lo, hi, points)
    return [float(x / RPM) for x in w], [float(s.k * x * x) for x in w]


# Constant power: region 2 reaches up to OVERSPEED_REGION x rated speed, its
# upper limit the curve P / (efficiency max(omega, rated)); region 3 above it
# brakes at the ceiling once the speed passes OVERSPEED_SETPOINT x rated.
OVERSPEED_REGION = 1.15
OVERSPEED_SETPOINT = 1.2


def _torque_tables(t, s):
    """(set points rpm, region breakpoints rpm, TorqueLow bp and table,
    TorqueHigh bp and table)."""
    w_min, w_join, w_25 = s.setpoints
    if t.above_rated == "constant-torque":
        # regions 1 and 2 on k omega^2 (the low curve to the join, the high
        # one from there to the region 2.5 set point), region 3 from k omega^2
        # up to the ceiling at the region 2.5 set point
        sp = [w_min / RPM, w_join / RPM, w_25 / RPM]
        region_bp = [0.0, 0.5 * (sp[0] + sp[1]), 0.5 * (sp[1] + sp[2])]
        return (sp, region_bp) + _curve(s, w_min, w_join, 26) + _curve(s, w_join, w_25, 20)
    w_rated = t.rated_rotor_speed * RPM
    power = t.rated_power / t.generator_efficiency
    top = OVERSPEED_REGION * w_rated
    sp = [w_min / RPM, w_25 / RPM, OVERSPEED_SETPOINT * w_rated / RPM]
    region_bp = [0.0, 0.5 * (sp[0] + sp[1]), top / RPM]
    high_speeds = numpy.concatenate((numpy.linspace(w_25, w_rated, 6), numpy.linspace(w_rated, 1.05 * OVERSPEED_SETPOINT
                                                                                         * w_rated, 15)[1:]))
    high = [power / max(w, w_rated) for w in high_speeds]
    # the low curve stays under the high one wherever region 2 reaches
    low_speeds = numpy.linspace(w_min, top, 26)
    low = [min(s.k * w * w, power / max(w, w_rated)) for w in low_speeds]
    return (sp, region_bp, [float(w / RPM) for w in low_speeds], [float(x) for x in low],
            [float(w / RPM) for w in high_speeds], [float(x) for x in high])


def _sections(t, rotor, s, n, wind, pitch, law):
    w_min = s.setpoints[0]
    sp, region_bp, low_bp, low, high_bp, high = _torque_tables(t, s)
    min_pitch_winds = numpy.arange(math.ceil(2.0 * s.points[0].wind) / 2.0, t.cut_out + 1e-9, 0.5)
    if len(min_pitch_winds) > 72:
        min_pitch_winds = numpy.linspace(s.points[0].wind, t.cut_out, 72)
    winds, pitches = s.column("wind"), _minimum_pitch(s)
    min_pitch = [float(numpy.interp(v, winds, pitches)) for v in min_pitch_winds]
    kp_t, ki_t = law
    max_step = (t.max_torque_rate * rotor.gearbox_ratio) * PERIOD
    initial_torque = s.k * w_min * w_min
    wind_pole, wind_gain = wind
    return {
        "conditioning": dict(Period=PERIOD, NotchGain=n.gain, NotchMiddle=n.middle, SectionA1=n.a1,
                             SectionA2=n.a2, SectionB1=n.b1, SectionB2=n.b2, WindPole=wind_pole, WindGain=wind_gain),
        "pitch": dict(PitchIntegralGain=pitch[0].ki_law, MaxPitchIncrement=t.max_pitch_rate * PERIOD,
                      MinPitchIncrement=-(t.max_pitch_rate * PERIOD), MaxPitch=t.max_pitch,
                      SpeedRef_bp=[t.cut_in, t.cut_out], SpeedRef_table=[t.rated_rotor_speed] * 2,
                      MinPitch_bp=[float(v) for v in min_pitch_winds], MinPitch_table=min_pitch,
                      PitchSchedule_bp=[p.wind for p in pitch],
                      PitchProportionalGain_table=[p.kp_law for p in pitch],
                      PitchIntegralGain_table=[p.ki_law for p in pitch]),
        "torque": dict(StrongWindRule=t.strong_wind is not None,
                       StrongWind=t.cut_out if t.strong_wind is None else t.strong_wind, TorqueMax=s.rated_torque, TorqueMin=0.0,
                       TorqueProportional=kp_t, TorqueIntegral=ki_t, TorqueOutputWeight=1.0 / ki_t,
                       TorqueErrorWeight=kp_t / ki_t, Region_bp=region_bp, Region_table=[1.0, 2.0, 3.0],
                       SpeedSetpoint_table=sp, TorqueLow_bp=low_bp, TorqueLow_table=low, TorqueHigh_bp=high_bp,
                       TorqueHigh_table=high),
        "rate_limiter": dict(MaxTorqueRate=max_step, MinTorqueRate=-max_step),
        "initial": dict(InitialWindFilterState=t.cut_in / (1.0 - wind_pole), InitialTorque=initial_torque,
                        InitialTorquePIState=(1.0 / ki_t) * initial_torque, InitialTorqueRate=initial_torque),
    }


def _minimum_pitch(s):
    """The pitch of best C_p at the schedule's tip-speed ratio in region 1.5,
    that of the best tip-speed ratio from region 2 on (so the pitch loop is
    never held up above rated); the shaved pitch where peak shaving raises it."""
    out = []
    for p in s.points:
        floor = max(p.pitch, s.best_pitch) if p.region == "1.5" else s.best_pitch
        out.append(floor if p.min_pitch is None else max(floor, p.min_pitch))
    return numpy.array(out)
