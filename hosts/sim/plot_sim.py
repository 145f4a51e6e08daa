#!/usr/bin/env python3
"""Stacked time plots of an ostrel-sim run: wind, rotor speed with its
references, pitch, torque and power, with the operating regions shaded.

Usage: plot_sim.py DATA PNG [--title TEXT]   (DATA "-": standard input)
DATA holds one line per plotted series, "NAME,t,v,t,v,...", and one per
region, "regionN,start,end,start,end,...", as ostrel-sim reduces its run to
the picture's resolution (the lowest and highest value of each series in
each of a few columns per pixel).
Needs matplotlib (Debian: python3-matplotlib, for /usr/bin/python3).
"""
import argparse
import os
import sys

NO_MATPLOTLIB = 69  # EX_UNAVAILABLE: the exit status ostrel-sim takes as "try another Python"
try:
    import matplotlib

    matplotlib.use("Agg")
    from matplotlib.figure import Figure
    from matplotlib.patches import Rectangle
    import numpy as np
except ImportError as missing:
    print(f"plot_sim.py: {missing}", file=sys.stderr)
    sys.exit(NO_MATPLOTLIB)

REGION_COLOURS = {1: "#dbe9f6", 2: "#e3f2d9", 3: "#fbe5cf"}
SERIES = ["wind_mps", "rotor_speed_rpm", "torque_speed_setpoint_rpm", "pitch_speed_reference_rpm",
          "pitch_cmd_deg", "pitch_deg", "torque_cmd_Nm", "aero_power_W", "electrical_power_W"]


def read_series(text):
    """{name: array of the numbers after it} from the lines of DATA."""
    series = {}
    for number, line in enumerate(text.splitlines(), start=1):
        name, _, numbers = line.partition(",")
        try:
            series[name] = np.array(numbers.split(","), dtype=float) if numbers else np.empty(0)
        except ValueError:
            raise ValueError(f"line {number} ({name[:40]!r}): not a list of numbers")
    for name in SERIES:
        if name not in series or series[name].size < 2 or series[name].size % 2:
            raise ValueError(f"no series {name} in the data")
    return series


def line(series, name, scale=1.0):
    pairs = series[name].reshape(-1, 2)
    return pairs[:, 0], pairs[:, 1] / scale


def shade_regions(ax, series):
    # one collection of rectangles a region
    for number, colour in REGION_COLOURS.items():
        runs = series.get(f"region{number}", np.empty(0)).reshape(-1, 2)
        if len(runs):
            ax.broken_barh(list(zip(runs[:, 0], runs[:, 1] - runs[:, 0])), (0, 1), facecolors=colour,
                           transform=ax.get_xaxis_transform(), linewidth=0, zorder=0)


YLABELS = ["wind (m/s)", "rotor speed (rpm)", "pitch (deg)", "torque cmd (MN m)", "power (MW)"]


def new_figure(title):
    """The five panels with their labels, grid, region legend and title: what
    needs no data, made while the simulation still runs."""
    # the axes have no titles: a fixed title height spares matplotlib placing
    # them above every axis' tick labels at each draw
    matplotlib.rcParams["axes.titley"] = 1.0
    fig = Figure(figsize=(11, 11))
    # fixed margins: a layout engine would lay out every tick label twice
    fig.subplots_adjust(left=0.057, right=0.996, bottom=0.04, top=0.975 if title else 0.99, hspace=0.07)
    axes = fig.subplots(5, 1, sharex=True)
    for ax, label in zip(axes, YLABELS):
        ax.set_ylabel(label)
        ax.grid(True, lw=0.3)
    axes[-1].set_xlabel("time (s)")
    handles = [Rectangle((0, 0), 1, 1, color=c) for c in REGION_COLOURS.values()]
    axes[0].legend(handles, [f"region {n}" for n in REGION_COLOURS], loc="upper left", fontsize=8, ncol=3)
    if title:
        fig.suptitle(title, fontsize=10, y=0.995)
    return fig, axes


def plot(fig, axes, series, png):
    wind, speed, pitch, torque, power = axes
    wind.plot(*line(series, "wind_mps"), color="tab:blue", lw=0.8)

    speed.plot(*line(series, "rotor_speed_rpm"), color="black", lw=0.9, label="rotor speed")
    speed.plot(*line(series, "torque_speed_setpoint_rpm"), color="tab:green", lw=0.8, ls="--",
               label="torque loop set point (region)")
    speed.plot(*line(series, "pitch_speed_reference_rpm"), color="tab:red", lw=0.8, ls=":",
               label="pitch loop reference")
    speed.legend(loc="lower right", fontsize=8)

    pitch.plot(*line(series, "pitch_cmd_deg"), color="tab:orange", lw=0.8, label="command")
    pitch.plot(*line(series, "pitch_deg"), color="tab:brown", lw=0.8, ls="--", label="actual")
    pitch.legend(loc="upper left", fontsize=8)

    torque.plot(*line(series, "torque_cmd_Nm", 1e6), color="tab:purple", lw=0.8)

    power.plot(*line(series, "aero_power_W", 1e6), color="tab:gray", lw=0.8, label="aerodynamic")
    power.plot(*line(series, "electrical_power_W", 1e6), color="tab:blue", lw=0.8, label="electrical")
    power.legend(loc="upper left", fontsize=8)

    t = series["wind_mps"][0::2]
    for ax in axes:
        shade_regions(ax, series)
        ax.set_xlim(t[0], t[-1])

    # ostrel-sim gives a temporary path and renames it once the PNG is whole.
    fig.savefig(png, dpi=80, format="png", pil_kwargs={"compress_level": 1})


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("data")
    parser.add_argument("png")
    parser.add_argument("--title", default="")
    args = parser.parse_args()
    try:
        fig, axes = new_figure(args.title)
        if args.data == "-":
            text = sys.stdin.read()
        else:
            with open(args.data) as f:
                text = f.read()
        if not text:
            return 1  # the run stopped before it had anything to draw
        plot(fig, axes, read_series(text), args.png)
    except (OSError, ValueError, KeyError) as e:
        print(f"plot_sim.py: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    status = main()
    sys.stdout.flush()
    sys.stderr.flush()
    # The PNG is written and closed: end here, without the interpreter's
    # teardown of matplotlib's objects, which takes as long as the drawing.
    os._exit(status)
