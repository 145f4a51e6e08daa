"""The comparison of Ostrel's tuned set with the peer in the same winds:
DIR/comparison.md (the table, each figure against its target) and plots.
Cases a controller has no result for show as "not run"."""

import os

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy  # noqa: E402

RATED_RPM, RATED_KW = 7.55, 15000.0


def _fmt(x, digits=3):
    return "not run" if x is None else f"{x:.{digits}f}"


def _range(d):
    return "not run" if not d else f"{d['min_rpm']:.2f}-{d['max_rpm']:.2f}"


def _get(results, name, key):
    return results.get(name, {}).get(key)


def _ratio(a, b):
    return None if a is None or b is None or b == 0.0 else a / b


def _verdict(ok):
    return "" if ok is None else ("yes" if ok else "**no**")


def steady_rows(peer, ostrel):
    rows = []
    for v in (6, 8, 10, 12, 14, 18, 24):
        n = f"steady_{v}"
        pr, pp = _get(peer, n, "mean_rpm"), _get(peer, n, "mean_power_kw")
        orpm, op = _get(ostrel, n, "mean_rpm"), _get(ostrel, n, "mean_power_kw")
        if v >= 12:
            target = "speed within 1 % of 7.55 rpm, power within 2 % of 15 MW"
            ok = None if orpm is None else abs(orpm / RATED_RPM - 1.0) <= 0.01 and abs(op / RATED_KW - 1.0) <= 0.02
        else:
            target = "power within 2 % of the peer's"
            ok = None if op is None else abs(op / pp - 1.0) <= 0.02
        rows.append(f"| {v} | {_fmt(pr)} | {_fmt(orpm)} | {_fmt(pp, 0)} | {_fmt(op, 0)} | "
                    f"{_fmt(_get(peer, n, 'mean_pitch'), 2)} | {_fmt(_get(ostrel, n, 'mean_pitch'), 2)} | {target} | "
                    f"{_verdict(ok)} |")
    return rows


def turbulent_rows(peer, ostrel):
    rows = []
    for v in (8, 12, 16, 20):
        for s in (1, 2, 3):
            n = f"turbulent_{v}_s{s}"
            p, o = peer.get(n, {}), ostrel.get(n)
            ok = None
            if o is not None:
                ok = (not o.get("supervisor_trip") and o["min_rpm"] > 0.0 and o["max_rpm"] <= 1.2 * RATED_RPM
                      and abs(o["mean_power_kw"] / p["mean_power_kw"] - 1.0) <= 0.02
                      and o["tower_del"] <= 1.05 * p["tower_del"] and o["blade_del"] <= 1.05 * p["blade_del"]
                      and o["pitch_travel"] <= p["pitch_travel"])
            o = o or {}
            rows.append(
                f"| {v} | {s} | {_fmt(p.get('mean_wind'), 2)} | {_range(p)} | {_range(o)} | {_fmt(p.get('mean_power_kw'), 0)} | "
                f"{_fmt(o.get('mean_power_kw'), 0)} | {_fmt(p.get('tower_del', 0) / 1e3, 1)} | "
                f"{_fmt(_ratio(o.get('tower_del'), p.get('tower_del')), 3)} | {_fmt(p.get('blade_del', 0) / 1e3, 1)} | "
                f"{_fmt(_ratio(o.get('blade_del'), p.get('blade_del')), 3)} | {_fmt(p.get('pitch_travel'), 0)} | "
                f"{_fmt(o.get('pitch_travel'), 0)} | {_verdict(ok)} |")
    return rows


def start_rows(peer, ostrel):
    rows = []
    for v in (8, 12):
        n = f"start_{v}"
        p, o = peer.get(n, {}), ostrel.get(n)
        ok = None if o is None else o["max_pitch_step"] <= o["pitch_step_limit"] + 1e-9
        o = o or {}
        rows.append(f"| {v} | {_fmt(p.get('max_pitch_step'), 4)} | {_fmt(o.get('max_pitch_step'), 4)} | "
                    f"{_fmt(p.get('pitch_step_limit'), 4)} | {_fmt(p.get('first_torque_knm'), 0)} | "
                    f"{_fmt(o.get('first_torque_knm'), 0)} | {_verdict(ok)} |")
    return rows


def supervisor_note(ostrel):
    modes = sorted({d.get("supervisor", "not recorded") for d in ostrel.values()})
    if modes == ["off"]:
        return "Ostrel runs through the DISCON adapter with `Supervisor off`: the bare tuned law."
    if modes == ["on"]:
        return ("Ostrel runs through the DISCON adapter with its supervisor on (the adapter's default); a trip is "
                "a failed case and is listed below.")
    return f"Ostrel's runs were made with the supervisor {', '.join(modes)}."


def trip_rows(ostrel):
    """Every Ostrel run whose supervisor tripped: a failed run, whatever its figures."""
    rows = [f"- {name}: {d['supervisor_trip']}" for name, d in sorted(ostrel.items()) if d.get("supervisor_trip")]
    if not rows:
        rows = ["None of the Ostrel runs tripped the supervisor."
                if all("supervisor_trip" in d for d in ostrel.values()) else
                "Not recorded for every run (results written before the harness looked for trips)."]
    return rows


def _series(results_dir, controller, name):
    path = os.path.join(results_dir, controller, name + ".npz")
    return numpy.load(path) if os.path.isfile(path) else None


def plot_case(results_dir, name, out, title):
    fig, axes = plt.subplots(4, 1, figsize=(9, 9), sharex=True)
    for controller, style in (("peer", "C1-"), ("ostrel", "C0-")):
        d = _series(results_dir, controller, name)
        if d is None:
            continue
        t = d["Time"]
        for ax, key, scale, label in ((axes[0], "RotSpeed", 1.0, "rotor speed (rpm)"),
                                      (axes[1], "BldPitch1", 1.0, "pitch (deg)"),
                                      (axes[2], "GenPwr", 1e-3, "power (MW)"),
                                      (axes[3], "TwrBsMyt", 1e-3, "tower-base fore-aft (MN m)")):
            ax.plot(t, d[key] * scale, style, lw=0.7, label=controller)
            ax.set_ylabel(label)
            ax.grid(alpha=0.3)
    axes[0].legend(loc="upper right")
    axes[-1].set_xlabel("time (s)")
    fig.suptitle(title)
    fig.tight_layout()
    fig.savefig(out, dpi=100)
    plt.close(fig)


def write_comparison(peer, ostrel, results_dir, out):
    os.makedirs(out, exist_ok=True)
    L = ["# The IEA-15 in OpenFAST: Ostrel's tuned set beside the peer controller", "",
         "Measured by `hosts/tune/bench/prove_iea15.py` (OpenFAST v4.1.2, the IEA-15-240-RWT on its fixed-bottom "
         "tower, DT 0.01 s); both controllers in the same winds. Turbulence: TurbSim, IEC Kaimal, class B NTM, "
         "scaled to the IEC sigma at the hub, 15 x 15 points, 660 s, statistics over the last 600 s; DELs at 1 Hz "
         "equivalent cycles (tower-base fore-aft moment m = 4, blade-root flapwise moment m = 10). Each steady "
         "and turbulent case starts, as a load calculation does, from the operating point at its wind: the blade "
         "pitch and rotor speed the peer reaches in 120 s of steady wind from the case's own state (6 to 24 m/s), "
         "linear in wind between them (1.555 deg at 5.018 rpm at 6 m/s, 0.00 deg at 5.686 rpm at 8, 6.34 deg at "
         "7.562 rpm at 12, 12.75 deg at 7.560 rpm at 16, 17.49 deg at 7.560 rpm at 20). "
         + supervisor_note(ostrel), "",
         "## Steady wind, 120 s (means over the last 30 s)", "",
         "| wind (m/s) | peer rpm | Ostrel rpm | peer kW | Ostrel kW | peer pitch | Ostrel pitch | target | met |",
         "|---|---|---|---|---|---|---|---|---|"] + steady_rows(peer, ostrel) + [
         "", "## Turbulent wind", "",
         "Targets: no reverse rotation, rotor speed at most 1.2 x rated (9.06 rpm), mean power within 2 % of the "
         "peer's, each DEL at most 1.05 x the peer's, pitch travel no more than the peer's.", "",
         "| mean wind (m/s) | seed | hub mean (m/s) | peer rpm | Ostrel rpm | peer kW | Ostrel kW | peer tower DEL (MN m) "
         "| Ostrel / peer | peer blade DEL (MN m) | Ostrel / peer | peer pitch travel (deg) | Ostrel travel | met |",
         "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"] + turbulent_rows(peer, ostrel) + [
         "", "## Starts from the case's initial state (0 deg pitch, 7.55 rpm), 30 s", "",
         "The pitch step is the demand's (ServoDyn's `BlPitchC1`) from one 0.01 s step to the next, the first "
         "from the case's 0 deg.", "",
         "| wind (m/s) | peer largest pitch-demand step (deg) | Ostrel | the rate limit's step | peer first torque (kN m) "
         "| Ostrel | met |", "|---|---|---|---|---|---|---|"] + start_rows(peer, ostrel) + [
         "", "## Supervisor trips", ""] + trip_rows(ostrel) + [
         "", "![12 m/s, seed 1](turbulent_12_s1.png)", "", "![20 m/s, seed 1](turbulent_20_s1.png)", "",
         "![start at 12 m/s](start_12.png)", ""]
    for name, title in (("turbulent_12_s1", "12 m/s turbulent, seed 1"), ("turbulent_20_s1", "20 m/s turbulent, seed 1"),
                        ("start_12", "start at 12 m/s")):
        plot_case(results_dir, name, os.path.join(out, name + ".png"), title)
    with open(os.path.join(out, "comparison.md"), "w") as f:
        f.write("\n".join(L))
    print(f"wrote {os.path.join(out, 'comparison.md')}")
    return 0
