"""Rainflow counting against the ASTM E1049-85 worked example and against a
brute-force count on random signals; the DEL of known cycles."""

import math
import random
import unittest

from ostrel_campaign import rainflow


def histogram(cycles):
    counts = {}
    for rng, n in cycles:
        counts[rng] = counts.get(rng, 0.0) + n
    return dict(sorted(counts.items()))


def brute_force(signal):
    """The four-point rule applied anywhere, in any order: repeatedly remove an
    inner pair of turning points whose range lies within both neighbouring
    ranges (a full cycle), rescanning from the start after each removal; what
    is left counts as half cycles."""
    points = []
    for v in signal:  # turning points, plainly
        if points and v == points[-1]:
            continue
        if len(points) >= 2 and (points[-1] - points[-2]) * (v - points[-1]) > 0:
            points[-1] = v
        else:
            points.append(v)
    cycles = []
    removed = True
    while removed:
        removed = False
        for i in range(1, len(points) - 2):
            inner = abs(points[i + 1] - points[i])
            if inner <= abs(points[i] - points[i - 1]) and inner <= abs(points[i + 2] - points[i + 1]):
                cycles.append((inner, 1.0))
                del points[i:i + 2]
                removed = True
                break
    cycles += [(abs(b - a), 0.5) for a, b in zip(points, points[1:])]
    return cycles


class WorkedExample(unittest.TestCase):
    def test_astm_history(self):
        cycles = rainflow.rainflow([-2, 1, -3, 5, -1, 3, -4, 4, -2])
        self.assertEqual(histogram(cycles), {3: 0.5, 4: 1.5, 6: 0.5, 8: 1.0, 9: 0.5})

    def test_samples_between_turning_points_and_plateaus_change_nothing(self):
        dense = [-2, -1, 0, 1, 1, 1, -3, 0, 5, 5, -1, 3, 2, -4, 4, 0, -2]
        self.assertEqual(histogram(rainflow.rainflow(dense)), {3: 0.5, 4: 1.5, 6: 0.5, 8: 1.0, 9: 0.5})

    def test_short_and_flat_signals(self):
        for signal, expected in (([], {}), ([3.0], {}), ([2.0, 2.0, 2.0], {}), ([1.0, 4.0], {3.0: 0.5}),
                                 ([0.0, 2.0, 0.0], {2.0: 1.0})):
            with self.subTest(signal=signal):
                self.assertEqual(histogram(rainflow.rainflow(signal)), expected)


class AgainstBruteForce(unittest.TestCase):
    def check(self, make, count):
        rng = random.Random(20261222)
        for k in range(count):
            signal = make(rng)
            with self.subTest(case=k, signal=signal[:12]):
                self.assertEqual(histogram(rainflow.rainflow(signal)), histogram(brute_force(signal)))

    def test_random_real_signals(self):
        self.check(lambda r: [r.gauss(0.0, 1.0) for _ in range(r.randint(2, 300))], 300)

    def test_random_small_integers_with_ties(self):
        self.check(lambda r: [r.randint(-3, 3) for _ in range(r.randint(2, 60))], 2000)

    def test_counted_cycles_add_up_to_the_turning_points(self):
        rng = random.Random(7)
        signal = [rng.uniform(-1.0, 1.0) for _ in range(1000)]
        points = rainflow.turning_points(signal)
        # every full cycle takes two turning points, every half cycle one reversal
        total = sum(2.0 * n if n == 1.0 else 1.0 for _, n in rainflow.rainflow(signal))
        self.assertEqual(total, len(points) - 1)


class DamageEquivalentLoad(unittest.TestCase):
    def test_del_of_known_cycles(self):
        cycles = [(2.0, 1.0), (4.0, 0.5)]
        d = rainflow.damage(cycles, 3.0)
        self.assertEqual(d, 8.0 + 32.0)
        self.assertAlmostEqual(rainflow.damage_equivalent_load(d, 3.0, 5.0), 2.0, places=12)

    def test_one_cycle_repeated_n_times_is_its_own_del(self):
        signal = [0.0, 10.0] * 50 + [0.0]
        d = rainflow.damage(rainflow.rainflow(signal), 10.0)
        self.assertAlmostEqual(rainflow.damage_equivalent_load(d, 10.0, 50.0), 10.0, places=9)


class MeanLoadCorrection(unittest.TestCase):
    def test_cycle_means_of_the_astm_history(self):
        """The ASTM history's cycles with the means of their turning points,
        found by hand: the full cycle 4 (-1 to 3) has mean 1, the half cycle
        9 (5 to -4) mean 0.5."""
        cycles = rainflow.rainflow_with_means([-2, 1, -3, 5, -1, 3, -4, 4, -2])
        self.assertEqual(sorted(cycles), sorted([(3, -0.5, 0.5), (4, -1.0, 0.5), (8, 1.0, 0.5), (4, 1.0, 1.0),
                                                 (9, 0.5, 0.5), (8, 0.0, 0.5), (6, 1.0, 0.5)]))
        self.assertEqual(sorted(r for r, _, _ in cycles), sorted(r for r, _ in rainflow.rainflow(
            [-2, 1, -3, 5, -1, 3, -4, 4, -2])))

    def test_goodman_line(self):
        # S_0 = S / (1 - |mean| / S_u): range 10 at mean 50 of ultimate 200 -> 10 / 0.75
        self.assertEqual(rainflow.goodman([(10.0, 50.0, 1.0), (4.0, -100.0, 0.5), (2.0, 0.0, 1.0)], 200.0),
                         [(10.0 / 0.75, 1.0), (4.0 / 0.5, 0.5), (2.0, 1.0)])
        with self.assertRaises(ValueError):
            rainflow.goodman([(1.0, 200.0, 1.0)], 200.0)


if __name__ == "__main__":
    unittest.main()
