"""Rayleigh bin weights, the seeds' aggregation, the energy yield and the
lifetime DEL on records whose figures are known by hand."""

import math
import unittest

from ostrel_campaign import aggregate, iec


class Rayleigh(unittest.TestCase):
    def test_probability_and_bins(self):
        self.assertAlmostEqual(iec.rayleigh_probability(10.0, 10.0), 1.0 - math.exp(-math.pi / 4.0), places=15)
        self.assertEqual(iec.bin_edges([4.0, 6.0, 10.0]), [3.0, 5.0, 8.0, 12.0])
        self.assertEqual(iec.bin_edges([1.0]), [0.0, 2.0])
        weights = iec.bin_weights([4.0, 6.0, 8.0], 10.0)
        self.assertAlmostEqual(math.fsum(weights.values()),
                               iec.rayleigh_probability(9.0, 10.0) - iec.rayleigh_probability(3.0, 10.0), places=15)


def record(load_case, controller, speed, seed_number, power, damage, maximum, seconds=100.0):
    stats = dict(mean=power, std=1.0, min=0.0, max=maximum, damage=damage, **{"del": 0.0})
    return dict(id=f"{load_case}-{controller}-{speed}-{seed_number}", status="ok",
                definition=dict(load_case=load_case, controller=dict(name=controller), speed=speed,
                                seed_number=seed_number, seed=1, wind=dict(condition="ntm")),
                channels=dict(electrical_power=stats, torque=stats), scalars=dict(pitch_travel=2.0,
                                                                                 window_seconds=seconds))


CAMPAIGN = dict(
    campaign=dict(name="t", host="sim", seed=1),
    turbine=dict(annual_mean_speed=10.0, design_life=20.0, cut_in=4.0, cut_out=24.0),
    controllers=[dict(name="a"), dict(name="b")],
    statistics=dict(channels=["electrical_power", "torque"], fatigue={"torque": 4.0}, reference_cycles=1e7),
    load_cases=[dict(name="gust", preset=None, condition="eog", speeds=[12.0], seeds=1, safety_factor=1.35),
                dict(name="ntm", preset=None, condition="ntm", speeds=[6.0, 10.0], seeds=2)],
)


class Aggregation(unittest.TestCase):
    def records(self):
        return [record("ntm", "a", 6.0, 1, 1000.0, 10.0, 5.0), record("ntm", "a", 6.0, 2, 3000.0, 30.0, 7.0),
                record("ntm", "a", 10.0, 1, 8000.0, 50.0, 9.0), record("ntm", "a", 10.0, 2, 8000.0, 70.0, 13.0),
                record("ntm", "b", 6.0, 1, 1000.0, 10.0, 5.0), record("gust", "a", 12.0, 1, 9000.0, 1.0, 20.0)]

    def test_summary_over_seeds(self):
        rows = {(r["load_case"], r["controller"], r["speed"]): r
                for r in aggregate.summary_rows(CAMPAIGN, self.records())}
        r = rows[("ntm", "a", 6.0)]
        self.assertEqual((r["seeds"], r["electrical_power_mean"], r["electrical_power_mean_spread_min"],
                          r["electrical_power_mean_spread_max"]), (2, 2000.0, 1000.0, 3000.0))
        self.assertEqual((r["torque_mean_of_max"], r["torque_max_of_max"]), (6.0, 7.0))
        # the bin's DEL is the damage equivalent of both seeds: (10 + 30) over 200 s, not the mean of two DELs
        self.assertEqual(r["torque_del"], (40.0 / 200.0) ** 0.25)
        self.assertNotEqual(r["torque_del"], ((10.0 / 100.0) ** 0.25 + (30.0 / 100.0) ** 0.25) / 2.0)
        gust = rows[("gust", "a", 12.0)]
        self.assertEqual((gust["torque_design_max_of_max"], gust["torque_design_mean_of_max"]),
                         (1.35 * 20.0, 1.35 * 20.0))
        self.assertEqual(r["torque_design_max_of_max"], 7.0)
        self.assertEqual((r["torque_mean_of_min"], r["torque_design_min_of_min"]), (0.0, 0.0))

    def test_the_extreme_of_a_load_whose_peak_is_negative_is_its_minimum(self):
        from ostrel_campaign import report
        rows = [dict(m_max_of_max=-5.0, m_min_of_min=-40.0, m_design_max_of_max=-6.0, m_design_min_of_min=-48.0),
                dict(m_max_of_max=10.0, m_min_of_min=-8.0, m_design_max_of_max=12.0, m_design_min_of_min=-9.6)]
        self.assertEqual(report._extreme(rows, "m", seeds=False), "-40 / -48")
        rows[0]["m_min_of_min"] = -9.0
        rows[0]["m_design_min_of_min"] = -10.8
        self.assertEqual(report._extreme(rows, "m", seeds=False), "10 / 12")

    def test_energy_and_lifetime_del_from_the_ntm_case(self):
        totals = aggregate.controller_totals(CAMPAIGN, self.records())
        w = iec.bin_weights([6.0, 10.0], 10.0)
        F = lambda v: 1.0 - math.exp(-math.pi / 4.0 * (v / 10.0) ** 2)
        # the bin method between the two bins: (F(10) - F(6)) (2000 + 8000) / 2 kW over 8766 h
        self.assertAlmostEqual(totals["a"]["aep_mwh"], (F(10.0) - F(6.0)) * 5000.0 * 8.766, places=9)
        bins = aggregate.controller_totals(dict(CAMPAIGN, statistics=dict(CAMPAIGN["statistics"], energy="bins")),
                                           self.records())
        self.assertAlmostEqual(bins["a"]["aep_mwh"], (w[6.0] * 2000.0 + w[10.0] * 8000.0) * 8766.0 / 1000.0,
                               places=6)
        life = 20.0 * 8766.0 * 3600.0
        damage = w[6.0] * life * 0.2 + w[10.0] * life * 0.6  # per second: (10 + 30) / 2 / 100, (50 + 70) / 2 / 100
        self.assertAlmostEqual(totals["a"]["lifetime_del"]["torque"] / (damage / 1e7) ** 0.25, 1.0, places=12)
        # b lacks a bin and a seed: no figure rather than a wrong one
        self.assertIsNone(totals["b"]["aep_mwh"])
        self.assertEqual(totals["b"]["lifetime_del"], {})

    def test_energy_leaves_out_bins_outside_cut_in_to_cut_out(self):
        turbine = dict(annual_mean_speed=8.5, cut_in=4.0, cut_out=20.0)
        power = {2.0: 500.0, 4.0: 1000.0, 12.0: 15000.0, 20.0: 15000.0, 22.0: 15000.0}
        F = lambda v: 1.0 - math.exp(-math.pi * (v / 17.0) ** 2)
        expected = ((F(12.0) - F(4.0)) * 8000.0 + (F(20.0) - F(12.0)) * 15000.0) * 8766.0 / 1000.0
        self.assertAlmostEqual(aggregate.annual_energy(power, turbine) / expected, 1.0, places=13)

    def test_csv_keeps_every_bit(self):
        text = aggregate.csv_text([dict(a=0.1 + 0.2, b=-0.0, c="x")])
        self.assertEqual(text, "a,b,c\n0.30000000000000004,-0.0,x\n")


if __name__ == "__main__":
    unittest.main()
