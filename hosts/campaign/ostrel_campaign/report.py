"""The campaign's report in the output folder: results.csv (one row a case),
summary.csv (per load case, controller and wind bin), PNG plots (one colour
per controller) and report.md embedding them. Every file appears whole."""

import os

from . import aggregate
from .store import write_atomically

LABELS = dict(wind="hub wind (m/s)", rotor_speed="rotor speed (rpm)", pitch="pitch (deg)", torque="torque (kN m)",
              electrical_power="electrical power (kW)", torque_rate="torque rate (kN m/s)",
              blade_root_flap="blade-root flapwise moment (kN m)",
              tower_base_fore_aft="tower-base fore-aft moment (kN m)")
LOAD_CHANNELS = ("torque", "blade_root_flap", "tower_base_fore_aft")
PLOTS = ("power_curve.png", "rotor_speed_envelope.png", "load_envelope.png", "dels.png")


def _pyplot():
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    return plt


def _save(fig, path):
    temporary = os.path.join(os.path.dirname(path), "." + os.path.basename(path) + ".tmp.png")
    fig.savefig(temporary, dpi=100)
    os.replace(temporary, path)


def _colours(campaign):
    names = [c["name"] for c in campaign["controllers"]]
    return {n: f"C{i}" for i, n in enumerate(names)}


def _rows_of(summary, load_case, controller):
    return sorted((r for r in summary if r["load_case"] == load_case and r["controller"] == controller),
                  key=lambda r: r["speed"])


def plot_power_curve(plt, campaign, summary, path):
    lc = aggregate.power_curve_case(campaign)
    fig, ax = plt.subplots(figsize=(7, 4.5))
    for name, colour in _colours(campaign).items():
        rows = _rows_of(summary, lc, name)
        if not rows:
            continue
        v = [r["speed"] for r in rows]
        p = [r["electrical_power_mean"] / 1000.0 for r in rows]
        lo = [r["electrical_power_mean_spread_min"] / 1000.0 for r in rows]
        hi = [r["electrical_power_mean_spread_max"] / 1000.0 for r in rows]
        ax.plot(v, p, "o-", color=colour, label=name)
        ax.fill_between(v, lo, hi, color=colour, alpha=0.25)
    ax.set(xlabel="hub wind speed (m/s)", ylabel="electrical power (MW)",
           title=f"Power curve, {lc} (band: spread of the seeds' means)")
    ax.grid(True, alpha=0.3)
    ax.legend()
    fig.tight_layout()
    _save(fig, path)
    plt.close(fig)


def plot_envelopes(plt, campaign, summary, channels, path, title):
    fig, axes = plt.subplots(len(channels), 1, figsize=(7, 3.2 * len(channels)), squeeze=False)
    styles = ["o-", "s--", "^:", "d-."]
    for ax, channel in zip(axes[:, 0], channels):
        for name, colour in _colours(campaign).items():
            for k, lc in enumerate(c["name"] for c in campaign["load_cases"]):
                rows = _rows_of(summary, lc, name)
                if not rows:
                    continue
                v = [r["speed"] for r in rows]
                ax.plot(v, [r[f"{channel}_max_of_max"] for r in rows], styles[k % 4], color=colour,
                        label=f"{name}, {lc}: max")
                ax.plot(v, [r[f"{channel}_min_of_min"] for r in rows], styles[k % 4], color=colour, alpha=0.4)
        ax.set(xlabel="hub wind speed (m/s)", ylabel=LABELS[channel])
        ax.grid(True, alpha=0.3)
    axes[0, 0].set_title(title)
    axes[0, 0].legend(fontsize=7)
    fig.tight_layout()
    _save(fig, path)
    plt.close(fig)


def plot_dels(plt, campaign, summary, totals, path):
    fatigue = list(campaign["statistics"]["fatigue"])
    lc = aggregate.power_curve_case(campaign)
    fig, axes = plt.subplots(len(fatigue), 2, figsize=(10, 3.2 * len(fatigue)), squeeze=False,
                             gridspec_kw=dict(width_ratios=[3, 1]))
    names = [c["name"] for c in campaign["controllers"]]
    for row, channel in zip(axes, fatigue):
        m = campaign["statistics"]["fatigue"][channel]
        for i, (name, colour) in enumerate(_colours(campaign).items()):
            rows = _rows_of(summary, lc, name)
            row[0].plot([r["speed"] for r in rows], [r[f"{channel}_del_mean"] for r in rows], "o-", color=colour,
                        label=name)
            life = totals[name]["lifetime_del"].get(channel)
            if life is not None:
                row[1].bar(i, life, color=colour)
        row[0].set(xlabel="hub wind speed (m/s)", ylabel=f"1 Hz DEL, m = {m:g}",
                   title=f"{LABELS[channel]}, {lc}, mean over seeds")
        row[0].grid(True, alpha=0.3)
        row[0].legend(fontsize=8)
        row[1].set_xticks(range(len(names)), names)
        row[1].set(title="lifetime DEL")
    fig.tight_layout()
    _save(fig, path)
    plt.close(fig)


def _table(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(str(x) for x in r) + " |" for r in rows]
    return "\n".join(lines)


def write_report(campaign, records, out, plan_size, failed):
    results = aggregate.result_rows(campaign, records)
    summary = aggregate.summary_rows(campaign, records)
    totals = aggregate.controller_totals(campaign, records)
    write_atomically(os.path.join(out, "results.csv"), aggregate.csv_text(results))
    write_atomically(os.path.join(out, "summary.csv"), aggregate.csv_text(summary))
    plots = []
    if summary:
        plt = _pyplot()
        plot_power_curve(plt, campaign, summary, os.path.join(out, "power_curve.png"))
        plot_envelopes(plt, campaign, summary, ["rotor_speed"], os.path.join(out, "rotor_speed_envelope.png"),
                       "Rotor speed envelope (faint: minima)")
        loads = [c for c in LOAD_CHANNELS if c in campaign["statistics"]["channels"]]
        if loads:
            plot_envelopes(plt, campaign, summary, loads, os.path.join(out, "load_envelope.png"),
                           "Load envelopes, maxima of the seeds' maxima (faint: minima)")
        plots = ["power_curve.png", "rotor_speed_envelope.png"] + (["load_envelope.png"] if loads else [])
        if campaign["statistics"]["fatigue"]:
            plot_dels(plt, campaign, summary, totals, os.path.join(out, "dels.png"))
            plots.append("dels.png")
    for name in PLOTS:  # a plot of an earlier campaign in this folder that this one has not
        if name not in plots and os.path.exists(os.path.join(out, name)):
            os.unlink(os.path.join(out, name))
    write_atomically(os.path.join(out, "report.md"), report_text(campaign, records, plan_size, failed, totals, plots))


def report_text(campaign, records, plan_size, failed, totals, plots):
    c = campaign["campaign"]
    t = campaign["turbine"]
    ok = sum(1 for r in records if r["status"] == "ok")
    lines = [f"# Campaign {c['name']}", "",
             f"Host `{c['host']}`, class {t['wind_class']}{t['turbulence_category']} (V_ref {t['reference_speed']:g} m/s, "
             f"V_ave {t['annual_mean_speed']:g} m/s, I_ref {t['reference_intensity']:g}), hub height "
             f"{t['hub_height']:g} m, campaign seed {c['seed']}. {ok} of {plan_size} cases done"
             + (f", {len(failed)} failed." if failed else "."), "", "## Load cases", ""]
    lines.append(_table(["load case", "condition", "wind speeds (m/s)", "seeds", "duration (s)", "transient (s)"],
                        [[lc["name"], lc["condition"], ", ".join(f"{v:g}" for v in lc["speeds"]), lc["seeds"],
                          f"{lc['duration']:g}", f"{lc['transient']:g}"] for lc in campaign["load_cases"]]))
    fatigue = campaign["statistics"]["fatigue"]
    lc = aggregate.power_curve_case(campaign)
    lines += ["", "## Energy yield and lifetime loads", "",
              f"From {lc}: annual energy for the Rayleigh distribution of V_ave {t['annual_mean_speed']:g} m/s over "
              f"its bins; lifetime DELs over {t['design_life']:g} years at "
              f"{campaign['statistics']['reference_cycles']:g} cycles (kN m).", ""]
    header = ["controller", "energy (GWh/year)"] + [f"{ch} DEL (m = {m:g})" for ch, m in fatigue.items()]
    rows = []
    for name, tot in totals.items():
        aep = "incomplete" if tot["aep_mwh"] is None else f"{tot['aep_mwh'] / 1000.0:.3f}"
        rows.append([name, aep] + [f"{tot['lifetime_del'][ch]:.5g}" if ch in tot["lifetime_del"] else "incomplete"
                                   for ch in fatigue])
    lines.append(_table(header, rows))
    for p in plots:
        lines += ["", f"![{p[:-4].replace('_', ' ')}]({p})"]
    if failed:
        lines += ["", "## Failed cases", ""] + [f"- `{case['id']}`: {error.splitlines()[0] if error else ''}"
                                              for case, error in failed]
    lines += ["", "Tables: `results.csv` (one row a case), `summary.csv` (per load case, controller and wind bin); "
              "per-case results in `cases/`.", ""]
    return "\n".join(lines)
