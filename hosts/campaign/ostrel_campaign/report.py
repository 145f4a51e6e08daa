"""The campaign's report in the output folder: results.csv (one row a case),
summary.csv (per load case, controller and wind bin), PNG plots (one colour
per controller) and report.md embedding them. Every file appears whole."""

import os

from . import aggregate
from .store import write_atomically

# Campaign channels: their names on axes and in tables, and their units.
NAMES = dict(wind="hub wind", rotor_speed="rotor speed", pitch="pitch", torque="torque",
             electrical_power="electrical power", torque_rate="torque rate",
             blade_root_flap="blade-root flapwise moment", tower_base_fore_aft="tower-base fore-aft moment")
UNITS = dict(wind="m/s", rotor_speed="rpm", pitch="deg", torque="kN m", electrical_power="kW",
             torque_rate="kN m/s", blade_root_flap="kN m", tower_base_fore_aft="kN m")
LOAD_CHANNELS = ("torque", "blade_root_flap", "tower_base_fore_aft")
PLOTS = ("power_curve.png", "rotor_speed_envelope.png", "load_envelope.png", "dels.png")
MARKERS = "os^dvP*XD<>h"
LINES = ("-", "--", ":", "-.")


def channel_units(campaign, records):
    """{channel: unit}: the host's own channels' units, the others' as the
    OpenFAST output names them."""
    units = {c: UNITS[c] for c in campaign["statistics"]["channels"] if c in UNITS}
    for r in records:
        for c, u in r.get("units", {}).items():
            units.setdefault(c, u)
    return units


def label(channel, units):
    unit = units.get(channel, "")
    return f"{NAMES.get(channel, channel)} ({unit})" if unit else NAMES.get(channel, channel)


def load_case_style(k):
    """A marker and line style of its own for each load case (48 before one repeats)."""
    return MARKERS[k % len(MARKERS)] + LINES[k // len(MARKERS) % len(LINES)]


def _pyplot():
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    return plt


def _save(fig, path):
    temporary = os.path.join(os.path.dirname(path), "." + os.path.basename(path) + ".tmp.png")
    fig.savefig(temporary, dpi=100, bbox_inches="tight")  # the legend beside the plots included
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
    fig.tight_layout()
    _legend_beside(fig, ax)
    _save(fig, path)
    plt.close(fig)


def _legend_beside(fig, ax):
    """The legend to the right of the plots, off the data."""
    handles, labels = ax.get_legend_handles_labels()
    if handles:
        fig.legend(handles, labels, loc="center left", bbox_to_anchor=(1.0, 0.5), fontsize=7, frameon=False)


def plot_envelopes(plt, campaign, summary, channels, path, title, units):
    fig, axes = plt.subplots(len(channels), 1, figsize=(7, 3.2 * len(channels)), squeeze=False)
    for ax, channel in zip(axes[:, 0], channels):
        for name, colour in _colours(campaign).items():
            for k, lc in enumerate(c["name"] for c in campaign["load_cases"]):
                rows = _rows_of(summary, lc, name)
                if not rows:
                    continue
                v = [r["speed"] for r in rows]
                style = load_case_style(k)
                ax.plot(v, [r[f"{channel}_max_of_max"] for r in rows], style, color=colour,
                        label=f"{name}, {lc}: max")
                ax.plot(v, [r[f"{channel}_min_of_min"] for r in rows], style, color=colour, alpha=0.4)
        ax.set(xlabel="hub wind speed (m/s)", ylabel=label(channel, units))
        ax.grid(True, alpha=0.3)
    axes[0, 0].set_title(title)
    fig.tight_layout()
    _legend_beside(fig, axes[0, 0])
    _save(fig, path)
    plt.close(fig)


def plot_dels(plt, campaign, summary, totals, path, units):
    fatigue = list(campaign["statistics"]["fatigue"])
    lc = aggregate.power_curve_case(campaign)
    fig, axes = plt.subplots(len(fatigue), 2, figsize=(10, 3.2 * len(fatigue)), squeeze=False,
                             gridspec_kw=dict(width_ratios=[3, 1]))
    names = [c["name"] for c in campaign["controllers"]]
    for row, channel in zip(axes, fatigue):
        m = campaign["statistics"]["fatigue"][channel]
        unit = units.get(channel, "")
        for i, (name, colour) in enumerate(_colours(campaign).items()):
            rows = _rows_of(summary, lc, name)
            row[0].plot([r["speed"] for r in rows], [r[f"{channel}_del"] for r in rows], "o-", color=colour,
                        label=name)
            life = totals[name]["lifetime_del"].get(channel)
            if life is not None:
                row[1].bar(i, life, color=colour)
        row[0].set(xlabel="hub wind speed (m/s)", ylabel=f"1 Hz DEL, m = {m:g} ({unit})",
                   title=f"{NAMES.get(channel, channel)}, {lc}, damage equivalent over the seeds")
        row[0].grid(True, alpha=0.3)
        row[1].set_xticks(range(len(names)), names)
        row[1].set(title="lifetime DEL", ylabel=f"DEL ({unit})")
    fig.tight_layout()
    _legend_beside(fig, axes[0, 0])
    _save(fig, path)
    plt.close(fig)


def load_channels(campaign):
    """The loads of the envelope plot: the known load channels and every
    OpenFAST output channel the campaign names."""
    return [c for c in campaign["statistics"]["channels"] if c in LOAD_CHANNELS or c not in UNITS]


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
        units = channel_units(campaign, records)
        plot_envelopes(plt, campaign, summary, ["rotor_speed"], os.path.join(out, "rotor_speed_envelope.png"),
                       "Rotor speed envelope (faint: minima)", units)
        loads = load_channels(campaign)
        if loads:
            plot_envelopes(plt, campaign, summary, loads, os.path.join(out, "load_envelope.png"),
                           "Load envelopes, maxima of the seeds' maxima (faint: minima)", units)
        plots = ["power_curve.png", "rotor_speed_envelope.png"] + (["load_envelope.png"] if loads else [])
        if campaign["statistics"]["fatigue"]:
            plot_dels(plt, campaign, summary, totals, os.path.join(out, "dels.png"), units)
            plots.append("dels.png")
    for name in PLOTS:  # a plot of an earlier campaign in this folder that this one has not
        if name not in plots and os.path.exists(os.path.join(out, name)):
            os.unlink(os.path.join(out, name))
    write_atomically(os.path.join(out, "report.md"), report_text(campaign, records, plan_size, failed, totals, plots,
                                                                 summary))


def report_text(campaign, records, plan_size, failed, totals, plots, summary=()):
    c = campaign["campaign"]
    t = campaign["turbine"]
    stats = campaign["statistics"]
    units = channel_units(campaign, records)
    ok = sum(1 for r in records if r["status"] == "ok")
    lines = [f"# Campaign {c['name']}", "",
             f"Host `{c['host']}`, class {t['wind_class']}{t['turbulence_category']} (V_ref {t['reference_speed']:g} m/s, "
             f"V_ave {t['annual_mean_speed']:g} m/s, I_ref {t['reference_intensity']:g}), hub height "
             f"{t['hub_height']:g} m, campaign seed {c['seed']}. {ok} of {plan_size} cases done"
             + (f", {len(failed)} failed." if failed else "."), "", "## Load cases", ""]
    lines.append(_table(["load case", "condition", "wind speeds (m/s)", "seeds", "duration (s)", "transient (s)",
                         "safety factor"],
                        [[lc["name"], lc["condition"], ", ".join(f"{v:g}" for v in lc["speeds"]), lc["seeds"],
                          f"{lc['duration']:g}", f"{lc['transient']:g}", f"{lc.get('safety_factor', 1.0):g}"]
                         for lc in campaign["load_cases"]]))
    lines += _controllers(campaign, records)
    fatigue = stats["fatigue"]
    lc = aggregate.power_curve_case(campaign)
    method = ("the IEC 61400-12 bin method between cut-in and cut-out" if stats.get("energy", "iec") == "iec"
              else "each bin's Rayleigh weight")
    gamma = stats.get("fatigue_safety_factor", 1.0)
    lines += ["", "## Energy yield and lifetime loads", "",
              f"From {lc}: annual energy for the Rayleigh distribution of V_ave {t['annual_mean_speed']:g} m/s by "
              f"{method}; lifetime DELs over {t['design_life']:g} years at "
              f"{stats['reference_cycles']:g} cycles"
              + (f", times the fatigue safety factor {gamma:g}" if gamma != 1.0 else "")
              + (", Goodman-corrected to a zero mean for " + ", ".join(stats["goodman"]) if stats.get("goodman")
                 else "") + ".", ""]
    header = ["controller", "energy (GWh/year)"] + [f"{ch} DEL, m = {m:g} ({units.get(ch, '')})"
                                                     for ch, m in fatigue.items()]
    rows = []
    for name, tot in totals.items():
        aep = "incomplete" if tot["aep_mwh"] is None else f"{tot['aep_mwh'] / 1000.0:.3f}"
        rows.append([name, aep] + [f"{gamma * tot['lifetime_del'][ch]:.5g}" if ch in tot["lifetime_del"]
                                   else "incomplete" for ch in fatigue])
    lines.append(_table(header, rows))
    lines += _design_extremes(campaign, summary, units)
    for p in plots:
        lines += ["", f"![{p[:-4].replace('_', ' ')}]({p})"]
    if failed:
        lines += ["", "## Failed cases", ""] + [f"- `{case['id']}`: {error.splitlines()[0] if error else ''}"
                                              for case, error in failed]
    lines += ["", "Tables: `results.csv` (one row a case), `summary.csv` (per load case, controller and wind bin); "
              "per-case results in `cases/`.", ""]
    return "\n".join(lines)


def _controllers(campaign, records):
    """Per controller: the parameter set it ran, the fingerprints its cases
    reported, the supervisor, and the cases in which the supervisor tripped."""
    rows = []
    for c in campaign["controllers"]:
        runs = [r["controller_run"] for r in records
                if r["status"] == "ok" and r["definition"]["controller"]["name"] == c["name"] and "controller_run" in r]
        fingerprints = sorted({run["fingerprint"] for run in runs if run["fingerprint"]})
        trips = {}
        for run in runs:
            if run["trip"]:
                trips[run["trip"]["name"]] = trips.get(run["trip"]["name"], 0) + 1
        supervisor = {True: "on", False: "off", None: "the controller's own"}[c.get("supervisor")]
        tripped = sum(trips.values())
        rows.append([c["name"], os.path.basename(c["parameters"]) if c.get("parameters") else "built-in",
                     ", ".join(fingerprints) or "not reported", supervisor,
                     f"{tripped} of {len(runs)}" + (": " + ", ".join(f"{n} {k}" for n, k in sorted(trips.items()))
                                                    if trips else "") if c.get("supervisor") else ""])
    return ["", "## Controllers", "",
            _table(["controller", "parameter set", "fingerprint", "supervisor", "cases tripped"], rows)]


def _design_extremes(campaign, summary, units):
    """Per load case and controller, the largest maximum of each load over
    its bins, characteristic and times the load case's safety factor."""
    loads = load_channels(campaign)
    if not summary or not loads:
        return []
    rows = []
    for lc in campaign["load_cases"]:
        seeds = lc["seeds"] >= 6
        for c in campaign["controllers"]:
            bins = _rows_of(summary, lc["name"], c["name"])
            if bins:
                rows.append([lc["name"], c["name"], "mean of" if seeds else "extreme of"] +
                            [_extreme(bins, ch, seeds) for ch in loads])
    return ["", "## Extreme loads", "",
            "The extreme over the load case's bins, of the larger magnitude of the maxima and the minima: of "
            "the mean of the seeds' maxima or minima (six seeds or more), else of their maximum or minimum; "
            "characteristic / design (times the load case's safety factor).", "",
            _table(["load case", "controller", "seeds' extremes"] + [label(ch, units) for ch in loads], rows)]


def _extreme(bins, channel, seeds):
    high, low = ("mean_of_max", "mean_of_min") if seeds else ("max_of_max", "min_of_min")
    top = max(bins, key=lambda r: r[f"{channel}_{high}"])
    bottom = min(bins, key=lambda r: r[f"{channel}_{low}"])
    if abs(bottom[f"{channel}_{low}"]) > abs(top[f"{channel}_{high}"]):
        return f"{bottom[f'{channel}_{low}']:.5g} / {bottom[f'{channel}_design_{low}']:.5g}"
    return f"{top[f'{channel}_{high}']:.5g} / {top[f'{channel}_design_{high}']:.5g}"
