"""Statistics of one case: per channel the mean, standard deviation, minimum
and maximum over the record after the transient, and for the fatigue
channels the damage sum and the damage-equivalent load of the rainflow
cycles (reference count: the window's length in seconds, a 1 Hz DEL).
Pitch travel (the summed absolute pitch change) is a scalar of the window.
With an ultimate load given for a fatigue channel, each cycle's range is
first corrected for its mean load by Goodman's line (to a zero mean).
"""

import math

import numpy

from . import rainflow


def window(time, transient):
    return time >= transient


def case_statistics(time, channels, settings, transient):
    """channels: {name: numpy array over time}; returns the result's dict."""
    keep = window(time, transient)
    seconds = float(time[keep][-1] - time[keep][0]) if keep.any() else 0.0
    result = {}
    for name in settings["channels"]:
        values = channels[name][keep]
        if values.size == 0:
            raise ValueError(f"channel {name}: no sample after the transient")
        stats = dict(mean=float(numpy.mean(values)), std=float(numpy.std(values)),
                     min=float(numpy.min(values)), max=float(numpy.max(values)))
        if name in settings["fatigue"]:
            m = settings["fatigue"][name]
            ultimate = settings.get("goodman", {}).get(name)
            if ultimate is None:
                cycles = rainflow.rainflow(values.tolist())
            else:
                cycles = rainflow.goodman(rainflow.rainflow_with_means(values.tolist()), ultimate)
            d = rainflow.damage(cycles, m)
            stats["damage"] = d
            stats["del"] = rainflow.damage_equivalent_load(d, m, max(seconds, 1.0))
        result[name] = stats
    pitch = channels["pitch"][keep]
    scalars = dict(pitch_travel=float(numpy.sum(numpy.abs(numpy.diff(pitch)))), window_seconds=seconds)
    for stats in result.values():
        for k, v in stats.items():
            if not math.isfinite(v):
                raise ValueError(f"a statistic is not finite: {k} = {v}")
    return dict(channels=result, scalars=scalars)


def rate(time, values):
    """d(values)/dt by forward differences, the last repeated."""
    d = numpy.diff(values) / numpy.diff(time)
    return numpy.append(d, d[-1] if d.size else 0.0)
