"""Plots the start-up transients of compare_starts.py: pitch demand, rotor speed
and tower-base fore-aft moment over the first 30 s (matplotlib; Debian's
/usr/bin/python3).

  /usr/bin/python3 plot_starts.py PREFIX.csv OUT.png
"""

import csv
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def main(source, target):
    with open(source) as f:
        rows = list(csv.reader(f))
    header, data = rows[0], [[float(v) for v in r] for r in rows[1:]]
    time = [r[0] for r in data]
    controllers = list(dict.fromkeys(h.rsplit(" ", 1)[0] for h in header[1:]))
    quantities = [("pitch_deg", "Pitch demand (deg)"), ("rotor_rpm", "Rotor speed (rpm)"),
                  ("tower_MNm", "Tower-base fore-aft moment (MN m)")]
    figure, axes = plt.subplots(len(quantities), 1, sharex=True, figsize=(8, 8))
    for axis, (quantity, label) in zip(axes, quantities):
        for controller in controllers:
            i = header.index(f"{controller} {quantity}")
            axis.plot(time, [r[i] for r in data], label=controller, linewidth=1.2)
        axis.set_ylabel(label)
        axis.grid(True, alpha=0.3)
    axes[0].legend(loc="best", fontsize="small")
    axes[-1].set_xlabel("Time (s)")
    figure.suptitle("IEA-15 in OpenFAST, started at 18 m/s with 15 degrees and 7.55 rpm")
    figure.tight_layout()
    figure.savefig(target, dpi=110)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
