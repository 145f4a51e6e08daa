#!/usr/bin/env python3
"""Stacked time plots of an ostrel-sim run: wind, rotor speed with its
references, pitch, torque and power, with the operating regions shaded.

Usage: plot_sim.py CSV PNG [--title TEXT]
Needs matplotlib (Debian: python3-matplotlib, for /usr/bin/python3).
"""
import argparse
import sys

NO_MATPLOTLIB = 69  # EX_UNAVAILABLE: the exit status ostrel-sim takes as "try another Python"
try:
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import numpy as np
except ImportError as missing:
    print(f"plot_sim.py: {missing}", file=sys.stderr)
    sys.exit(NO_MATPLOTLIB)

REGION_COLOURS = {1: "#dbe9f6", 2: "#e3f2d9", 3: "#fbe5cf"}


def read_columns(path):
    with open(path, newline="") as f:
        names = f.readline().strip().split(",")
    data = np.loadtxt(path, delimiter=",", skiprows=1, ndmin=2)
    if data.shape[0] == 0:
        raise ValueError(f"{path}: no rows")
    return {name: data[:, i] for i, name in enumerate(names)}


def region_runs(time, region):
    """(start, width) of every run of one region number, per region number: a
    run lasts until the sample where the number changes (the last one until
    the last sample)."""
    change = np.flatnonzero(region[1:] != region[:-1]) + 1
    starts = np.concatenate(([0], change))
    ends = np.concatenate((change, [len(time) - 1]))
    runs = {}
    for number in REGION_COLOURS:
        pick = region[starts] == number
        runs[number] = list(zip(time[starts[pick]], time[ends[pick]] - time[starts[pick]]))
    return runs


def shade_regions(ax, runs):
    # one collection of rectangles a region: quicker to draw than a fill over every sample
    for number, colour in REGION_COLOURS.items():
        if runs[number]:
            ax.broken_barh(runs[number], (0, 1), facecolors=colour, transform=ax.get_xaxis_transform(),
                           linewidth=0, zorder=0)


def plot(columns, png, title):
    t = columns["time_s"]
    region = columns["region"]
    fig, axes = plt.subplots(5, 1, sharex=True, figsize=(11, 11), constrained_layout=True)
    wind, speed, pitch, torque, power = axes

    wind.plot(t, columns["wind_mps"], color="tab:blue", lw=0.8)
    wind.set_ylabel("wind (m/s)")

    speed.plot(t, columns["rotor_speed_rpm"], color="black", lw=0.9, label="rotor speed")
    speed.plot(t, columns["torque_speed_setpoint_rpm"], color="tab:green", lw=0.8, ls="--",
               label="torque loop set point (region)")
    speed.plot(t, columns["pitch_speed_reference_rpm"], color="tab:red", lw=0.8, ls=":",
               label="pitch loop reference")
    speed.set_ylabel("rotor speed (rpm)")
    speed.legend(loc="lower right", fontsize=8)

    pitch.plot(t, columns["pitch_cmd_deg"], color="tab:orange", lw=0.8, label="command")
    pitch.plot(t, columns["pitch_deg"], color="tab:brown", lw=0.8, ls="--", label="actual")
    pitch.set_ylabel("pitch (deg)")
    pitch.legend(loc="upper left", fontsize=8)

    torque.plot(t, columns["torque_cmd_Nm"] / 1e6, color="tab:purple", lw=0.8)
    torque.set_ylabel("torque cmd (MN m)")

    power.plot(t, columns["aero_power_W"] / 1e6, color="tab:gray", lw=0.8, label="aerodynamic")
    power.plot(t, columns["electrical_power_W"] / 1e6, color="tab:blue", lw=0.8, label="electrical")
    power.set_ylabel("power (MW)")
    power.set_xlabel("time (s)")
    power.legend(loc="upper left", fontsize=8)

    runs = region_runs(t, region)
    for ax in axes:
        shade_regions(ax, runs)
        ax.grid(True, lw=0.3)
        ax.set_xlim(t[0], t[-1])
    handles = [plt.Rectangle((0, 0), 1, 1, color=c) for c in REGION_COLOURS.values()]
    wind.legend(handles, [f"region {n}" for n in REGION_COLOURS], loc="upper left", fontsize=8, ncol=3)
    if title:
        fig.suptitle(title, fontsize=10)

    # ostrel-sim gives a temporary path and renames it once the PNG is whole.
    fig.savefig(png, dpi=80, format="png")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("csv")
    parser.add_argument("png")
    parser.add_argument("--title", default="")
    args = parser.parse_args()
    try:
        plot(read_columns(args.csv), args.png, args.title)
    except (OSError, ValueError, KeyError) as e:
        print(f"plot_sim.py: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
