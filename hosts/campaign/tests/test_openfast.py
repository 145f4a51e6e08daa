"""A 6-case openfast campaign on the local cluster: two wind speeds (NTM
turbulence through a TurbSim field at 8 m/s, an extreme operating gust through
a uniform wind file at 14 m/s), Ostrel's DISCON adapter (on the built-in set's
file with the supervisor, and on the built-in set without it) and the peer
controller side by side, 20 s each, down to the report. Skipped where
no OpenFAST is found (helpers.find_openfast)."""

import csv
import os
import tempfile
import unittest

import numpy

from helpers import DISCON, HERE, Scratch, find_openfast, need_programs, run_campaign

FOUND = find_openfast()
BUILTIN_FILE = os.path.join(HERE, "..", "..", "..", "parameters", "ostrel-builtin.toml")
BUILTIN_FINGERPRINT = "a9c7d102d2be9dab"  # of the built-in set, as the adapter's debug file names it

FILE = """
[campaign]
name = "openfast"
host = "openfast"
seed = 8

[turbine]
wind_class = "I"
turbulence_category = "B"
hub_height = 150.0
rotor_diameter = 240.0
cut_in = 3.0
rated = 10.59
cut_out = 25.0

[controllers.ostrel]
library = "{discon}"
input = "ostrel.in"
parameters = "{builtin}"

[controllers.unsupervised]
library = "{discon}"
input = "ostrel.in"
supervisor = false

[controllers.peer]
library = "{of}/peer/libdiscon.so"
input = "{of}/peer/DISCON.IN"

[openfast]
case = "{of}/case/IEA-15-240-RWT-Monopile"
fst = "IEA-15-240-RWT-Monopile.fst"
support = ["{of}/case/IEA-15-240-RWT"]
program = "{program}"
turbsim = "{of}/bin/turbsim"
turbsim_input = "{of}/case/TurbSim-example.inp"

[statistics]
channels = ["wind", "rotor_speed", "pitch", "torque", "electrical_power", "torque_rate", "blade_root_flap",
            "tower_base_fore_aft", "RootMxb1", "TwrBsMxt", "YawBrFxp", "YawBrMzp", "OoPDefl1"]
fatigue = {{ blade_root_flap = 10.0, tower_base_fore_aft = {{ m = 4.0, ultimate = 2e6 }}, RootMxb1 = 10.0, TwrBsMxt = 4.0 }}

[[load_case]]
name = "NTM"
condition = "ntm"
speeds = [8.0]
duration = 20.0
transient = 5.0

[[load_case]]
name = "EOG"
condition = "eog"
speeds = [14.0]
duration = 20.0
transient = 2.0
event_start = 5.0
"""


@unittest.skipIf(FOUND is None, "no OpenFAST (set OSTREL_OPENFAST_DIR to the shared openfast folder, or "
                                 "OSTREL_OPENFAST to its bin/openfast): the openfast campaign is skipped")
class OpenFastCampaign(unittest.TestCase):
    def test_two_controllers_two_speeds_to_the_report(self):
        need_programs(self)
        if not os.path.isfile(DISCON):
            self.skipTest("OSTREL_DISCON_LIBRARY is not set (run through ctest)")
        scratch = Scratch("openfast")
        self.addCleanup(scratch.remove)
        scratch.write("ostrel.in", "1 GearboxRatio\nrotor RotorSpeedSource\n")
        file = scratch.write("campaign.toml", FILE.format(discon=DISCON, of=FOUND[0], program=FOUND[1],
                                                          builtin=BUILTIN_FILE))
        out = os.path.join(scratch.path, "out")
        run = run_campaign(["run", file, "--out", out, "--workers", "3"], timeout=200)
        self.assertEqual(run.returncode, 0, run.stdout)
        with open(os.path.join(out, "results.csv")) as f:
            rows = list(csv.DictReader(f))
        self.assertEqual(sorted((r["controller"], float(r["speed"])) for r in rows),
                         [("ostrel", 8.0), ("ostrel", 14.0), ("peer", 8.0), ("peer", 14.0), ("unsupervised", 8.0),
                          ("unsupervised", 14.0)])
        by = {(r["controller"], float(r["speed"])): r for r in rows}
        self.assertEqual([r["load_case"] for r in rows], ["NTM"] * 3 + ["EOG"] * 3)
        for speed in (8.0, 14.0):
            # the set file shipped to the adapter, its fingerprint from the adapter's debug file; the
            # supervisor on and off as the campaign says; the peer controller reports neither
            self.assertEqual([by[("ostrel", speed)][k] for k in ("parameters", "fingerprint", "supervisor", "trip")],
                             ["file", BUILTIN_FINGERPRINT, "on", ""])
            self.assertEqual([by[("unsupervised", speed)][k] for k in ("parameters", "fingerprint", "supervisor")],
                             ["built-in", BUILTIN_FINGERPRINT, "off"])
            self.assertEqual([by[("peer", speed)].get(k) for k in ("fingerprint", "supervisor")], ["", ""])
            # the built-in set from its file and the built-in set: the same demands until any trip
            self.assertEqual(by[("ostrel", speed)]["torque_max"], by[("unsupervised", speed)]["torque_max"])
        for speed in (8.0, 14.0):
            # the same wind for both controllers, a turbine that turns and makes power
            self.assertEqual(by[("ostrel", speed)]["wind_mean"], by[("peer", speed)]["wind_mean"])
            self.assertGreater(float(by[("ostrel", speed)]["wind_std"]), 0.3)
            for controller in ("ostrel", "peer"):
                r = by[(controller, speed)]
                self.assertGreater(float(r["rotor_speed_min"]), 2.0, r["case"])
                self.assertGreater(float(r["electrical_power_mean"]), 1000.0, r["case"])
                self.assertGreater(float(r["blade_root_flap_del"]), 0.0, r["case"])
                self.assertGreater(float(r["tower_base_fore_aft_del"]), 0.0, r["case"])
                # output channels by their OpenFAST names: edgewise, side-side, tower top, yaw bearing, tip
                for column in ("RootMxb1_max", "TwrBsMxt_del", "YawBrFxp_max", "YawBrMzp_std", "OoPDefl1_max"):
                    self.assertNotEqual(float(r[column]), 0.0, f"{r['case']} {column}")
        with open(os.path.join(out, "report.md")) as f:
            report = f.read()
        for name in ("power_curve.png", "rotor_speed_envelope.png", "load_envelope.png", "dels.png"):
            self.assertIn(f"]({name})", report)
            self.assertGreater(os.path.getsize(os.path.join(out, name)), 10000, name)
        self.assertIn("RootMxb1 DEL, m = 10 (kN m)", report)
        self.assertIn("OoPDefl1 (m)", report)
        self.assertIn("| ostrel |", report)
        self.assertIn("| peer |", report)



@unittest.skipIf(FOUND is None, "no OpenFAST folder with TurbSim: the TurbSim check is skipped")
class TurbSimScaling(unittest.TestCase):
    def test_the_hub_sigma_of_600_s_is_the_ntm_sigma(self):
        """The field the openfast host has TurbSim write, read back at the hub:
        its 600 s standard deviation within 2 % of I_ref (0.75 V + 5.6 m/s)."""
        from ostrel_campaign import hosts
        turbsim = os.path.join(FOUND[0], "bin", "turbsim")
        for speed, seed in ((8.0, 1234), (16.0, 77)):
            with self.subTest(speed=speed), tempfile.TemporaryDirectory(prefix="ostrel-turbsim-") as folder:
                base = os.path.join(folder, "base.inp")
                with open(os.path.join(FOUND[0], "case", "TurbSim-example.inp"), "rb") as f:
                    hosts._write(folder, "base.inp", f.read())
                hosts.set_value(base, "WrADHH", "True")  # the hub point as a text series, to read back
                definition = dict(seed=seed, speed=speed, wind=dict(condition="ntm", duration=600.0),
                                  turbine=dict(turbulence_category="B", wind_class="I", rotor_diameter=240.0,
                                               hub_height=150.0), openfast=dict(turbsim=dict(grid=5)))
                with open(base, "rb") as f:
                    hosts._turbsim_wind(definition, dict(turbsim=turbsim, timeout=300.0), folder, f.read())
                hub = numpy.loadtxt(os.path.join(folder, "wind.hh"), comments="!")
                self.assertGreaterEqual(hub[-1, 0] - hub[0, 0], 599.9)
                target = 0.14 * (0.75 * speed + 5.6)
                self.assertLess(abs(numpy.std(hub[:, 1]) / target - 1.0), 0.02)


class CoherentGustTurn(unittest.TestCase):
    def test_the_other_way_negates_the_direction_only(self):
        from ostrel_campaign import hosts
        with tempfile.TemporaryDirectory(prefix="ostrel-turn-") as folder:
            path = os.path.join(folder, "wind.hh")
            with open(path, "w") as f:
                f.write("! header\n0 10 0 0 0 0.2 0 0\n20.05 10.000925 0.0044412306602188423 0 0 0.2 0 0\n"
                        "40 25 -72 0 0 0.2 0 0\n")
            hosts.turn_the_other_way(path)
            with open(path) as f:
                lines = f.read().splitlines()
        self.assertEqual(lines[0], "! header")
        rows = [[float(x) for x in line.split()] for line in lines[1:]]
        self.assertEqual(rows, [[0, 10, 0, 0, 0, 0.2, 0, 0], [20.05, 10.000925, -0.0044412306602188423, 0, 0, 0.2, 0, 0],
                                [40, 25, 72, 0, 0, 0.2, 0, 0]])
        self.assertNotIn("-0.0", lines[1])


if __name__ == "__main__":
    unittest.main()
