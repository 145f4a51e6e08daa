"""The turbine file's design choices that shape the schedule and the set:
region 2's tip-speed ratio and fine pitch, a minimum pitch that gives up a
little C_p to stay flat, a pitch Kp floor that changes over wind, and the
strong-wind rule."""

import math
import os
import shutil
import tempfile
import unittest

import fixtures
from ostrel_tune.schedule import RPM
from ostrel_tune.turbine import read_turbine
from ostrel_tune.tuner import tune


def tuned(design_lines, frequency="pitch_natural_frequency = 0.6"):
    folder = tempfile.mkdtemp(prefix="ostrel-tune-schedule-")
    turbine = fixtures.TURBINE.format(rated_power=5.0e6, pitch_wn=0.6).replace(
        "pitch_natural_frequency = 0.6", frequency).replace("[design]", "[design]\n" + "\n".join(design_lines))
    path = fixtures.make_turbine(folder, turbine=turbine)
    try:
        return tune(read_turbine(path))
    finally:
        shutil.rmtree(folder, True)


class Region2Point(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # the test surface's best is tsr 8, pitch 0; its C_p falls as exp(-(pitch/12)^2) at every ratio
        cls.default = tuned([])
        cls.named = tuned(["tip_speed_ratio = 8.5", "fine_pitch = -2.0"])
        cls.flat = tuned(["tip_speed_ratio = 8.5", "fine_pitch = -2.0", "minimum_pitch_cp_loss = 0.01"])

    def test_region_2_tracks_the_named_ratio_at_the_fine_pitch(self):
        s = self.named.schedule
        want_cp = fixtures.cp_surface(8.5, -2.0)
        self.assertAlmostEqual(s.best_cp / want_cp, 1.0, places=3)
        R = self.named.model.R
        self.assertEqual(s.k, 0.5 * 1.225 * math.pi * R ** 5 * s.best_cp / 8.5 ** 3)
        region_2 = [p for p in s.points if p.region == "2"]
        self.assertGreater(len(region_2), 5)
        for p in region_2:
            with self.subTest(wind=p.wind):
                self.assertAlmostEqual(p.tsr, 8.5, places=9)
                self.assertEqual(p.pitch, -2.0)
                self.assertLess(abs(p.torque / (s.k * p.speed * p.speed) - 1.0), 1e-12)
        # the higher ratio turns the rotor faster at the same wind
        at = {p.wind: p for p in self.default.schedule.points}
        p = region_2[0]
        self.assertGreater(p.speed, at[p.wind].speed)

    def test_minimum_pitch_below_rated_gives_up_at_most_the_named_cp(self):
        best, flat = self.named, self.flat
        lowered = 0
        for p, q in zip(best.schedule.points, flat.schedule.points):
            if p.region != "1.5":
                continue
            with self.subTest(wind=p.wind):
                self.assertEqual(p.pitch, 0.0)  # the surface's best pitch at every ratio
                self.assertGreaterEqual(q.cp, 0.99 * p.cp)
                self.assertLess(q.cp, 0.9905 * p.cp)  # the least pitch that keeps it, on the 0.01 deg grid
                lowered += q.pitch < p.pitch
        self.assertGreater(lowered, 0)
        mp = flat.sections["pitch"]
        self.assertEqual(min(mp["MinPitch_table"]), -2.0)
        self.assertEqual(max(mp["MinPitch_table"]), -1.2)



class FloorOverWindAndStrongWind(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.r = tuned(["pitch_proportional_floor_over_wind = [[14.0, 0.2], [18.0, 0.2], [22.0, 0.8]]",
                       "strong_wind = 15.5"])

    def test_kp_keeps_the_share_of_its_wind(self):
        t = self.r.turbine
        share = {14.0: 0.2, 16.0: 0.2, 18.0: 0.2, 20.0: 0.5, 22.0: 0.8, 25.0: 0.8}
        seen = 0
        for p in self.r.pitch:
            with self.subTest(wind=p.wind):
                self.assertAlmostEqual(t.floor_share(p.wind), share.get(p.wind, t.floor_share(p.wind)), places=12)
                floor = -(((t.floor_share(p.wind) * 2.0) * t.pitch_damping) * t.pitch_frequency(p.wind)) / p.B
                placed = -((2.0 * t.pitch_damping) * t.pitch_frequency(p.wind) + p.A) / p.B
                self.assertEqual(p.kp, max(placed, floor, 0.0))
                seen += p.wind in share
        self.assertEqual(seen, len(share))
        self.assertEqual(t.floor_share(3.0), 0.2)  # held beyond the points

    def test_strong_wind_rule_on_at_the_named_wind(self):
        tq = self.r.sections["torque"]
        self.assertIs(tq["StrongWindRule"], True)
        self.assertEqual(tq["StrongWind"], 15.5)
        self.assertIs(tuned([]).sections["torque"]["StrongWindRule"], False)


class NaturalFrequencyOverWind(unittest.TestCase):
    def test_each_scheduled_wind_is_placed_at_its_frequency(self):
        one = tuned([])
        table = tuned([], "pitch_natural_frequency_over_wind = [[16.0, 0.6], [20.0, 0.4]]")
        wn = {14.0: 0.6, 16.0: 0.6, 18.0: 0.5, 20.0: 0.4, 25.0: 0.4}
        seen = 0
        for a, p in zip(one.pitch, table.pitch):
            with self.subTest(wind=p.wind):
                self.assertEqual(p.wind, a.wind)
                omega_n = table.turbine.pitch_frequency(p.wind)
                self.assertAlmostEqual(omega_n, wn.get(p.wind, omega_n), places=12)
                self.assertEqual(p.ki, -(omega_n * omega_n) / p.B)
                self.assertEqual(p.kp, max(-((2.0 * 0.7) * omega_n + p.A) / p.B, 0.0))
                if p.wind <= 16.0:  # the one value's gains where the table holds it
                    self.assertEqual((p.kp, p.ki), (a.kp, a.ki))
                seen += p.wind in wn
        self.assertEqual(seen, len(wn))


if __name__ == "__main__":
    unittest.main()
