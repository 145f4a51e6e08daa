"""The shipped IEA-15 turbine file: its set against the tuning's own rotor
model at the steady operating points, and what a start in the case asks of
it; the installed-style launcher runs it."""

import os
import shutil
import subprocess
import tempfile
import unittest

import numpy

from fixtures import IEA15_TURBINE, iea15_case
from ostrel_tune.schedule import RPM
from ostrel_tune.turbine import read_turbine
from ostrel_tune.tuner import tune

CASE = iea15_case()


@unittest.skipUnless(CASE, "no OpenFAST case at ../shared/openfast or $OSTREL_OPENFAST")
class Iea15(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.t = read_turbine(IEA15_TURBINE, CASE)
        cls.r = tune(cls.t)

    def test_rated_torque_gives_rated_power(self):
        s = self.r.schedule
        power = s.rated_torque * (7.55 * RPM) * 0.95756
        self.assertAlmostEqual(power / 15.0e6, 1.0, places=12)
        self.assertEqual(self.r.sections["torque"]["TorqueMax"], s.rated_torque)

    def test_steady_points_balance_the_rotor_model(self):
        m, s = self.r.model, self.r.schedule
        for p in s.points:
            with self.subTest(wind=p.wind):
                q = m.aero_torque(p.speed, p.wind, p.pitch)
                self.assertLess(abs(q - p.torque) / p.torque, 1e-6)
                if p.region == "3":
                    self.assertAlmostEqual(p.speed / RPM, 7.55, places=12)
                    self.assertLess(abs(p.power - 15.0e6), 1.0)

    def test_torque_tables_follow_the_schedule_below_rated(self):
        tq = self.r.sections["torque"]
        bp = tq["TorqueLow_bp"] + tq["TorqueHigh_bp"][1:]
        table = tq["TorqueLow_table"] + tq["TorqueHigh_table"][1:]
        for p in self.r.schedule.points:
            if p.region == "2":
                want = min(float(numpy.interp(p.speed / RPM, bp, table)), tq["TorqueMax"])
                self.assertLess(abs(want - p.torque) / p.torque, 2e-3, p.wind)

    def test_a_start_at_the_case_pitch_needs_no_pitch_step(self):
        # the case starts at 0 deg; with the filtered wind at the measured one
        # the minimum pitch must not lift the command at once
        mp = self.r.sections["pitch"]
        for wind in (8.0, 12.0):
            self.assertLessEqual(float(numpy.interp(wind, mp["MinPitch_bp"], mp["MinPitch_table"])), 0.0, wind)

    def test_gain_schedule_falls_with_wind(self):
        # the rotor's sensitivity to pitch grows with wind: Ki over the asked omega_n^2
        # everywhere; Kp wherever neither the floor's share nor omega_n rises with wind
        t, p = self.t, self.r.sections["pitch"]
        kp, ki = p["PitchProportionalGain_table"], p["PitchIntegralGain_table"]
        winds = p["PitchSchedule_bp"]
        for i in range(len(winds) - 1):
            a, b = winds[i], winds[i + 1]
            if t.floor_share(b) <= t.floor_share(a) and t.pitch_frequency(b) <= t.pitch_frequency(a):
                self.assertGreaterEqual(kp[i], kp[i + 1], a)
            self.assertGreater(abs(ki[i]) / t.pitch_frequency(a) ** 2, abs(ki[i + 1]) / t.pitch_frequency(b) ** 2, a)
        self.assertTrue(all(x < 0.0 for x in ki))

    def test_proportional_gain_kept_where_the_rotor_damps_itself(self):
        # placement alone gives Kp 0 near cut-out; the turbine file's floor
        # keeps its share of the asked damping there, and placement wins where it asks more
        t = self.t
        self.assertGreater(t.floor_share(t.cut_out), 0.0)
        for p in self.r.pitch:
            with self.subTest(wind=p.wind):
                floor = -(((t.floor_share(p.wind) * 2.0) * t.pitch_damping) * t.pitch_frequency(p.wind)) / p.B
                placed = -((2.0 * t.pitch_damping) * t.pitch_frequency(p.wind) + p.A) / p.B
                self.assertEqual(p.kp, max(placed, floor))
        self.assertGreater(self.r.pitch[-1].kp_law, 1.0)

    def test_loops_are_stable_everywhere(self):
        self.assertTrue(all(r < 1.0 for _, r in self.r.pitch_checks))
        self.assertTrue(all(c[3] < 1.0 for c in self.r.torque_checks))
        self.assertGreater(len(self.r.pitch_checks), 40)


@unittest.skipUnless(CASE and os.environ.get("OSTREL_TUNE"), "needs the IEA-15 case and $OSTREL_TUNE (the launcher)")
class Launcher(unittest.TestCase):
    def test_launcher_writes_set_and_report(self):
        out = tempfile.mkdtemp(prefix="ostrel-tune-launcher-")
        self.addCleanup(shutil.rmtree, out, True)
        env = dict(os.environ, PYTHONPATH="/nonexistent")
        p = subprocess.run([os.environ["OSTREL_TUNE"], IEA15_TURBINE, "--case", CASE, "--out", out + "/set"],
                           capture_output=True, text=True, env=env)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertTrue(os.path.isfile(os.path.join(out, "set", "parameters.toml")))
        self.assertTrue(os.path.isfile(os.path.join(out, "set", "report.md")))


if __name__ == "__main__":
    unittest.main()
