"""The tuning report: report.md and its plots."""

import cmath
import math
import os

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy  # noqa: E402

from .loops import linearize, pitch_loop_matrix, torque_loop_matrix  # noqa: E402
from .schedule import RPM  # noqa: E402

PERIOD = 0.01


def loop_pair(z, design):
    """The two closed-loop poles (s = ln z / T) nearest the designed pair."""
    s = [cmath.log(x) / PERIOD for x in z if abs(x) > 1e-12]
    return sorted(s, key=lambda p: min(abs(p - d) for d in design))[:2]


def frequency_damping(pair):
    p = max(pair, key=lambda x: x.imag)
    wn = abs(p)
    return wn, (-p.real / wn if wn > 0.0 else 1.0)


def _pitch_poles(r):
    bp = [p.wind for p in r.pitch]
    zeta = r.turbine.pitch_damping
    rows = []
    for p in r.schedule.points:
        if p.region != "3":
            continue
        wn = r.turbine.pitch_frequency(p.wind)
        design = [complex(-zeta * wn, wn * math.sqrt(max(0.0, 1.0 - zeta * zeta))),
                  complex(-zeta * wn, -wn * math.sqrt(max(0.0, 1.0 - zeta * zeta)))]
        lin = linearize(r.model, p)
        kp = float(numpy.interp(p.wind, bp, [q.kp_law for q in r.pitch]))
        ki = float(numpy.interp(p.wind, bp, [q.ki_law for q in r.pitch]))
        z = numpy.linalg.eigvals(pitch_loop_matrix(lin, kp, ki, r.notch.coefficients(), PERIOD))
        rows.append((p.wind, *frequency_damping(loop_pair(z, design)), float(numpy.max(numpy.abs(z)))))
    return rows


def _torque_poles(r):
    wn, zeta = r.turbine.torque_natural_frequency, r.turbine.torque_damping
    design = [complex(-zeta * wn, wn * math.sqrt(max(0.0, 1.0 - zeta * zeta)))]
    design.append(design[0].conjugate())
    rows = []
    for p in r.schedule.points:
        if p.region not in ("1.5", "2.5") or not p.torque < r.schedule.rated_torque:
            continue
        lin = linearize(r.model, p)
        z = numpy.linalg.eigvals(torque_loop_matrix(lin, r.torque_law[0], r.torque_law[1], PERIOD))
        rows.append((p.wind, *frequency_damping(loop_pair(z, design)), float(numpy.max(numpy.abs(z)))))
    return rows


def _cp_plot(r, path):
    m = r.model
    tsr = numpy.linspace(m.tsr_range[0], m.tsr_range[1], 120)
    pitch = numpy.linspace(m.pitch_range[0], min(m.pitch_range[1], 30.0), 120)
    cp = numpy.array([[max(m.cp(a, b), -0.1) for a in tsr] for b in pitch])
    fig, ax = plt.subplots(figsize=(7, 5))
    cs = ax.contourf(tsr, pitch, cp, levels=numpy.linspace(0.0, max(0.5, r.schedule.best_cp), 26), cmap="viridis",
                     extend="both")
    fig.colorbar(cs, label="C_p")
    s = r.schedule
    ax.plot(s.column("tsr"), s.column("pitch"), "w.-", ms=3, label="operating schedule")
    top = s.surface_best
    ax.plot([top[0]], [top[1]], "r*", ms=12, label=f"best C_p {top[2]:.4f}")
    if (s.best_tsr, s.best_pitch) != (top[0], top[1]):
        ax.plot([s.best_tsr], [s.best_pitch], "wo", ms=7, mfc="none", label=f"region 2, C_p {s.best_cp:.4f}")
    ax.set_xlabel("tip-speed ratio")
    ax.set_ylabel("pitch (deg)")
    ax.set_title(f"{r.turbine.name}: C_p surface and the steady schedule")
    ax.legend(loc="upper right")
    fig.tight_layout()
    fig.savefig(path, dpi=110)
    plt.close(fig)


def _schedule_plot(r, path):
    s = r.schedule
    v = s.column("wind")
    panels = [("rotor speed (rpm)", s.column("speed") / RPM), ("pitch (deg)", s.column("pitch")),
              ("rotor torque (MN m)", s.column("torque") / 1e6), ("electrical power (MW)", s.column("power") / 1e6),
              ("rotor thrust (kN)", s.column("thrust") / 1e3)]
    fig, axes = plt.subplots(len(panels), 1, figsize=(7, 10), sharex=True)
    for ax, (label, y) in zip(axes, panels):
        ax.plot(v, y, "-")
        ax.axvline(s.rated_wind, color="0.6", lw=0.8, ls="--")
        ax.set_ylabel(label)
        ax.grid(alpha=0.3)
    mp = r.sections["pitch"]
    axes[1].plot(mp["MinPitch_bp"], mp["MinPitch_table"], "k:", label="minimum pitch")
    axes[1].legend()
    axes[-1].set_xlabel("wind speed (m/s)")
    fig.suptitle(f"{r.turbine.name}: steady schedule (rated wind {s.rated_wind:.2f} m/s dashed)")
    fig.tight_layout()
    fig.savefig(path, dpi=110)
    plt.close(fig)


def _gain_plot(r, path):
    v = [p.wind for p in r.pitch]
    fig, (a, b) = plt.subplots(2, 1, figsize=(7, 6), sharex=True)
    a.plot(v, [p.kp_law for p in r.pitch], "o-")
    a.set_ylabel("Kp (deg/rpm)")
    b.plot(v, [p.ki_law for p in r.pitch], "o-")
    b.set_ylabel("Ki (per s)")
    b.set_xlabel("filtered wind speed (m/s)")
    for ax in (a, b):
        ax.grid(alpha=0.3)
    fig.suptitle("pitch-gain schedule (held at its ends)")
    fig.tight_layout()
    fig.savefig(path, dpi=110)
    plt.close(fig)


def _pole_plot(r, pitch_rows, torque_rows, path):
    fig, axes = plt.subplots(2, 2, figsize=(9, 6), sharex="col")
    for col, (rows, name, wn, zeta) in enumerate(((pitch_rows, "pitch loop", r.turbine.pitch_frequency,
                                                    r.turbine.pitch_damping),
                                                   (torque_rows, "torque loop",
                                                    lambda v: r.turbine.torque_natural_frequency,
                                                    r.turbine.torque_damping))):
        if not rows:
            continue
        v = [x[0] for x in rows]
        axes[0][col].plot(v, [x[1] for x in rows], ".-")
        axes[0][col].plot(v, [wn(x) for x in v], color="0.5", ls="--", lw=0.8)
        axes[0][col].set_ylabel("natural frequency (rad/s)")
        axes[0][col].set_title(name)
        axes[1][col].plot(v, [x[2] for x in rows], ".-")
        axes[1][col].axhline(zeta, color="0.5", ls="--", lw=0.8)
        axes[1][col].set_ylabel("damping ratio")
        axes[1][col].set_xlabel("wind speed (m/s)")
        for ax in (axes[0][col], axes[1][col]):
            ax.grid(alpha=0.3)
    fig.suptitle("closed-loop poles at the 0.01 s period (design dashed)")
    fig.tight_layout()
    fig.savefig(path, dpi=110)
    plt.close(fig)


def case_folder(t):
    return os.path.relpath(t.folder, os.path.dirname(os.path.abspath(t.path)))


def _frequency_text(t):
    if t.pitch_natural_frequency_over_wind is None:
        return f"{t.pitch_natural_frequency:g} rad/s"
    points = ", ".join(f"{f:g} at {w:g} m/s" for w, f in t.pitch_natural_frequency_over_wind)
    return f"over wind (rad/s: {points}, linear between, held beyond)"


def _floor_text(t):
    if t.pitch_proportional_floor_over_wind is not None:
        points = ", ".join(f"{f:g} at {w:g} m/s" for w, f in t.pitch_proportional_floor_over_wind)
        return (f", Kp no less than the gain that alone gives a share of the asked damping (the rotor's own not "
                f"counted), over wind: {points}, linear between")
    if t.pitch_proportional_floor > 0.0:
        return (f", Kp no less than the gain that alone gives {t.pitch_proportional_floor:g} of the asked damping "
                "(the rotor's own not counted)")
    return ""


def write_report(r, folder):
    pitch_rows, torque_rows = _pitch_poles(r), _torque_poles(r)
    _cp_plot(r, os.path.join(folder, "cp_surface.png"))
    _schedule_plot(r, os.path.join(folder, "schedule.png"))
    _gain_plot(r, os.path.join(folder, "gain_schedule.png"))
    _pole_plot(r, pitch_rows, torque_rows, os.path.join(folder, "poles.png"))
    t, s, rotor = r.turbine, r.schedule, r.rotor
    sec = r.sections
    sp = sec["torque"]["SpeedSetpoint_table"]
    notch = ("none (each section the three-tap average 1/4, 1/2, 1/4)" if t.notch_frequency is None else
             f"{t.notch_frequency:g} Hz ({2 * math.pi * t.notch_frequency:.4f} rad/s), pole damping "
             f"{t.notch_damping:g}, poles spread by {t.notch_spread:g}"
             + ("" if t.notch_pole_frequency is None else f" about {t.notch_pole_frequency:g} Hz (a low-pass there)"))
    L = [f"# Tuning report: {t.name}", "",
         f"Turbine file `{os.path.basename(t.path)}`, case folder `{case_folder(t)}` (from the turbine "
         f"file's folder).", "",
         "## The rotor", "",
         "| Quantity | Value |", "|---|---|",
         f"| rotor radius (TipRad), hub radius | {rotor.tip_radius:g} m, {rotor.hub_radius:g} m |",
         f"| precone, shaft tilt | {rotor.precone:g} deg, {rotor.shaft_tilt:g} deg |",
         f"| gearbox ratio | {rotor.gearbox_ratio:g} |",
         f"| one blade's inertia about the shaft | {rotor.blade_inertia:.6g} kg m^2 |",
         f"| hub, generator inertia | {rotor.hub_inertia:.6g}, {rotor.generator_inertia:.6g} kg m^2 |",
         f"| total on the low-speed shaft J | {rotor.inertia:.6g} kg m^2 |",
         f"| region 2's C_p, at tip-speed ratio and pitch | {s.best_cp:.4f} at {s.best_tsr:g}, {s.best_pitch:g} deg |",
         f"| the C_p surface's maximum | {s.surface_best[2]:.4f} at {s.surface_best[0]:g}, {s.surface_best[1]:g} deg |",
         f"| torque curve k (rotor torque / rotor speed^2) | {s.k:.6g} N m/(rad/s)^2 |",
         f"| rated torque (ceiling, rotor shaft) | {s.rated_torque:.6g} N m |",
         f"| rated wind (pitch starts to act) | {s.rated_wind:.3f} m/s |", "",
         "## The steady schedule", "", "![C_p surface](cp_surface.png)", "", "![schedule](schedule.png)", "",
         "| wind (m/s) | region | rotor speed (rpm) | pitch (deg) | torque (MN m) | power (MW) | thrust (kN) |",
         "|---|---|---|---|---|---|---|"]
    for p in s.points:
        if p.wind == round(p.wind) or p.wind == s.rated_wind:
            L.append(f"| {p.wind:.2f} | {p.region} | {p.speed / RPM:.3f} | {p.pitch:.2f} | {p.torque / 1e6:.3f} | "
                     f"{p.power / 1e6:.3f} | {p.thrust / 1e3:.0f} |")
    L += ["", "## The loops", "",
          f"Torque loop ({t.above_rated} above rated): set points {sp[0]:.4f}, {sp[1]:.4f} and {sp[2]:.4f} rpm in "
          f"regions 1, 2 and 3 (breakpoints {sec['torque']['Region_bp'][1]:.4f} and "
          f"{sec['torque']['Region_bp'][2]:.4f} rpm), the ceiling {s.rated_torque:.6g} N m. PI placed at omega_n {t.torque_natural_frequency:g} rad/s, zeta "
          f"{t.torque_damping:g} on A = {r.torque_design.A:.5f} 1/s (the mean over its operating points): "
          f"Kp {r.torque_gains[0]:.6g} N m/(rad/s), Ki {r.torque_gains[1]:.6g} N m/rad; in the law's units "
          f"TorqueProportional {sec['torque']['TorqueProportional']:.6g} N m/rpm, TorqueIntegral "
          f"{sec['torque']['TorqueIntegral']:.6g} N m/rpm per step.", "",
          f"Pitch loop: reference {t.rated_rotor_speed:g} rpm, placed at omega_n {_frequency_text(t)}, "
          f"zeta {t.pitch_damping:g} at each scheduled wind"
          + _floor_text(t) +
          f"; pitch rate limit {t.max_pitch_rate:g} deg/s "
          f"({sec['pitch']['MaxPitchIncrement']:g} deg per step). Notch: {notch}. Wind low-pass time constant "
          f"{t.wind_filter_time_constant:g} s.", "", "![gain schedule](gain_schedule.png)", "",
          "| wind (m/s) | A (1/s) | B_beta (1/s^2 per rad) | Kp (s) | Ki (1/s) | Kp (deg/rpm) | Ki (per s) |",
          "|---|---|---|---|---|---|---|"]
    for p in r.pitch:
        L.append(f"| {p.wind:g} | {p.A:.4f} | {p.B:.4f} | {p.kp:.4f} | {p.ki:.4f} | {p.kp_law:.4f} | {p.ki_law:.4f} |")
    L += ["", "Closed-loop poles at the 0.01 s period (rotor discretized with a zero-order hold, the law's "
          "increments, the notch in the pitch loop), with the gains the law interpolates at each wind:", "",
          "![poles](poles.png)", "",
          "| loop | wind (m/s) | natural frequency (rad/s) | damping | largest abs(z) |", "|---|---|---|---|---|"]
    for name, rows in (("pitch", pitch_rows), ("torque", torque_rows)):
        for row in rows[::4]:
            L.append(f"| {name} | {row[0]:.2f} | {row[1]:.4f} | {row[2]:.3f} | {row[3]:.6f} |")
    strong = ("off" if t.strong_wind is None else
              f"on: a filtered wind above {t.strong_wind:g} m/s holds the torque at the ceiling")
    L += ["", "## The parameter set", "", f"`parameters.toml` beside this report; the strong-wind rule is {strong}.", ""]
    with open(os.path.join(folder, "report.md"), "w") as f:
        f.write("\n".join(L))
