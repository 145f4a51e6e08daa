"""Rainflow counting (ASTM E1049-85, the three-point method) and the
damage-equivalent load.

The signal is reduced to its turning points; ranges involving the first
point of the history count as half cycles, and the ranges left at the end
count as half cycles too. A cycle's range is the exact difference of two
samples of the signal.
"""

import math


def turning_points(signal):
    """Peaks and valleys of the signal, its ends included; plateaus count once."""
    points = []
    for value in signal:
        if points and value == points[-1]:
            continue
        if len(points) >= 2 and (points[-1] - points[-2]) * (value - points[-1]) > 0:
            points[-1] = value  # still rising or still falling
        else:
            points.append(value)
    return points


def rainflow(signal):
    """[(range, count)] with count 1.0 or 0.5, in the order counted."""
    return [(rng, count) for rng, _, count in rainflow_with_means(signal)]


def rainflow_with_means(signal):
    """[(range, mean, count)]: the cycles of rainflow() with the mean of each
    cycle's two turning points."""
    cycles = []
    stack = []
    for point in turning_points(signal):
        stack.append(point)
        while len(stack) >= 3:
            x = abs(stack[-1] - stack[-2])
            y = abs(stack[-2] - stack[-3])
            if x < y:
                break
            middle = 0.5 * (stack[-2] + stack[-3])
            if len(stack) == 3:  # Y holds the starting point
                cycles.append((y, middle, 0.5))
                del stack[0]
            else:
                cycles.append((y, middle, 1.0))
                del stack[-3:-1]
    for a, b in zip(stack, stack[1:]):
        cycles.append((abs(b - a), 0.5 * (a + b), 0.5))
    return cycles


def goodman(cycles, ultimate):
    """[(range, count)]: each range corrected to a zero mean by Goodman's
    line, S_0 = S / (1 - |mean| / ultimate); a mean at or past the ultimate
    load is refused."""
    corrected = []
    for rng, middle, count in cycles:
        margin = 1.0 - abs(middle) / ultimate
        if not margin > 0.0:
            raise ValueError(f"a cycle's mean load {middle:g} reaches the ultimate load {ultimate:g}")
        corrected.append((rng / margin, count))
    return corrected


def damage(cycles, exponent):
    """The damage sum, sum of n_i S_i^m."""
    return math.fsum(count * rng ** exponent for rng, count in cycles)


def damage_equivalent_load(damage_sum, exponent, reference_cycles):
    """DEL = (damage sum / N_eq)^(1/m)."""
    return (damage_sum / reference_cycles) ** (1.0 / exponent)
