"""The written set keeps the rules of the file the law loads, read back
from the file itself; the set's own check refuses a set that breaks one."""

import copy
import math
import os
import shutil
import struct
import tempfile
import tomllib
import unittest

import numpy

from fixtures import iea15_case, IEA15_TURBINE, make_turbine
from ostrel_tune.cli import main
from ostrel_tune.parameter_set import format_problems
from ostrel_tune.turbine import read_turbine
from ostrel_tune.tuner import tune

KEYS = {
    "conditioning": {"Period", "NotchGain", "NotchMiddle", "SectionA1", "SectionA2", "SectionB1", "SectionB2",
                     "WindPole", "WindGain"},
    "pitch": {"PitchIntegralGain", "MaxPitchIncrement", "MinPitchIncrement", "MaxPitch", "SpeedRef_bp",
              "SpeedRef_table", "MinPitch_bp", "MinPitch_table", "PitchSchedule_bp",
              "PitchProportionalGain_table", "PitchIntegralGain_table"},
    "torque": {"StrongWindRule", "StrongWind", "TorqueMax", "TorqueMin", "TorqueProportional", "TorqueIntegral",
               "TorqueOutputWeight", "TorqueErrorWeight", "Region_bp", "Region_table", "SpeedSetpoint_table",
               "TorqueLow_bp", "TorqueLow_table", "TorqueHigh_bp", "TorqueHigh_table"},
    "rate_limiter": {"MaxTorqueRate", "MinTorqueRate"},
    "initial": {"InitialWindFilterState", "InitialTorque", "InitialTorquePIState", "InitialTorqueRate"},
}
LIMITS = {"MinPitch": 72, "SpeedRef": 149, "TorqueLow": 26, "TorqueHigh": 20}


def bits(x):
    return struct.pack("<d", x)


class WrittenSet(unittest.TestCase):
    def check_file(self, path):
        with open(path, "rb") as f:
            d = tomllib.load(f)
        self.assertEqual(d["format"], 1)
        self.assertIsInstance(d["description"], str)
        self.assertEqual(set(d) - {"format", "description"}, set(KEYS))
        for section, keys in KEYS.items():
            self.assertEqual(set(d[section]), keys, section)
            for key, value in d[section].items():
                if key == "StrongWindRule":
                    self.assertIsInstance(value, bool)
                    continue
                for x in value if isinstance(value, list) else [value]:
                    self.assertIsInstance(x, float, key)
                    self.assertTrue(math.isfinite(x), key)
        c, p, t = d["conditioning"], d["pitch"], d["torque"]
        self.assertEqual(bits(c["Period"]), bits(0.01))
        for name, most in LIMITS.items():
            section = p if name in ("MinPitch", "SpeedRef") else t
            bp, table = section[name + "_bp"], section[name + "_table"]
            self.assertEqual(len(bp), len(table), name)
            self.assertTrue(2 <= len(bp) <= most, name)
            self.assertTrue(all(a < b for a, b in zip(bp, bp[1:])), name)
        sched = p["PitchSchedule_bp"]
        self.assertTrue(2 <= len(sched) <= 64)
        self.assertTrue(all(a < b for a, b in zip(sched, sched[1:])))
        self.assertEqual(len(p["PitchProportionalGain_table"]), len(sched))
        self.assertEqual(len(p["PitchIntegralGain_table"]), len(sched))
        self.assertEqual(t["Region_table"], [1.0, 2.0, 3.0])
        self.assertEqual(len(t["Region_bp"]), 3)
        self.assertEqual(len(t["SpeedSetpoint_table"]), 3)
        self.assertTrue(all(a < b for a, b in zip(t["Region_bp"], t["Region_bp"][1:])))
        # the torque PI's state weights, as the law derives its state
        self.assertEqual(bits(t["TorqueOutputWeight"]), bits(1.0 / t["TorqueIntegral"]))
        self.assertEqual(bits(t["TorqueErrorWeight"]), bits(t["TorqueProportional"] / t["TorqueIntegral"]))
        # unit gain of both filters at zero frequency
        self.assertEqual(bits(c["WindGain"]), bits(1.0 - c["WindPole"]))
        dc = lambda a1, a2: c["NotchGain"] * (2.0 + c["NotchMiddle"]) / ((1.0 - a1) + a2)  # noqa: E731
        self.assertAlmostEqual(dc(c["SectionA1"], c["SectionA2"]) * dc(c["SectionB1"], c["SectionB2"]), 1.0, 12)
        self.assertEqual(bits(d["initial"]["InitialTorquePIState"]),
                         bits(t["TorqueOutputWeight"] * d["initial"]["InitialTorque"]))
        return d

    def tune_and_read(self, turbine, case=None):
        out = os.path.join(os.path.dirname(turbine), "out")
        shutil.rmtree(out, ignore_errors=True)
        self.assertEqual(main([turbine, "--out", out] + (["--case", case] if case else [])), 0)
        for name in ("parameters.toml", "report.md", "cp_surface.png", "schedule.png", "gain_schedule.png",
                     "poles.png"):
            self.assertTrue(os.path.isfile(os.path.join(out, name)), name)
        return os.path.join(out, "parameters.toml")

    def folder(self):
        folder = tempfile.mkdtemp(prefix="ostrel-tune-set-")
        self.addCleanup(shutil.rmtree, folder, True)
        return folder

    def test_test_rotor_set_keeps_the_rules_and_the_bits(self):
        turbine = make_turbine(self.folder())
        path = self.tune_and_read(turbine)
        d = self.check_file(path)
        sections = tune(read_turbine(turbine)).sections
        for section, values in sections.items():
            for key, value in values.items():
                got = d[section][key]
                want = value if isinstance(value, list) else [value]
                got = got if isinstance(got, list) else [got]
                self.assertEqual([bits(x) for x in got] if key != "StrongWindRule" else got,
                                 [bits(x) for x in want] if key != "StrongWindRule" else want, key)

    @unittest.skipUnless(iea15_case(), "no OpenFAST case at ../shared/openfast or $OSTREL_OPENFAST")
    def test_iea15_set_keeps_the_rules(self):
        turbine = os.path.join(self.folder(), "iea15.toml")
        shutil.copyfile(IEA15_TURBINE, turbine)
        self.check_file(self.tune_and_read(turbine, iea15_case()))


class OwnCheck(unittest.TestCase):
    """format_problems, the check run before anything is written."""

    @classmethod
    def setUpClass(cls):
        folder = tempfile.mkdtemp(prefix="ostrel-tune-set-")
        try:
            cls.sections = tune(read_turbine(make_turbine(folder))).sections
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    def test_the_tuned_set_passes(self):
        self.assertEqual(format_problems(self.sections), [])

    def test_each_broken_rule_is_named(self):
        def setter(section, key, value):
            return lambda s: s[section].__setitem__(key, value)
        cases = [
            ("period", setter("conditioning", "Period", 0.02), "Period must be 0.01"),
            ("missing", lambda s: s["torque"].pop("TorqueMax"), "[torque] TorqueMax is missing"),
            ("not finite", setter("torque", "TorqueMin", math.inf), "TorqueMin must hold finite numbers"),
            ("lengths", lambda s: s["pitch"]["MinPitch_table"].pop(), "MinPitch_table has"),
            ("order", lambda s: s["torque"]["TorqueLow_bp"].reverse(), "TorqueLow_bp must be strictly increasing"),
            ("too many", lambda s: (s["torque"].__setitem__("TorqueHigh_bp", [float(i) for i in range(21)]),
                                    s["torque"].__setitem__("TorqueHigh_table", [1.0] * 21)),
             "TorqueHigh_bp must hold 2 to 20 points"),
            ("regions", setter("torque", "Region_table", [1.0, 2.0, 4.0]), "Region_table must be [1.0, 2.0, 3.0]"),
            ("weights", setter("torque", "TorqueOutputWeight", 1.0), "TorqueOutputWeight must be 1 / TorqueIntegral"),
            ("schedule part", lambda s: s["pitch"].pop("PitchIntegralGain_table"), "the schedule needs all three"),
            ("switch", setter("torque", "StrongWindRule", 1.0), "StrongWindRule must be true or false"),
        ]
        for name, change, message in cases:
            with self.subTest(name):
                s = copy.deepcopy(self.sections)
                change(s)
                problems = format_problems(s)
                self.assertTrue(any(message in p for p in problems), problems)


if __name__ == "__main__":
    unittest.main()


class ConstantPower(unittest.TestCase):
    """Above rated the torque's upper limit in region 2 falls as P / (eta omega)."""

    def test_curves_and_regions(self):
        folder = tempfile.mkdtemp(prefix="ostrel-tune-power-")
        self.addCleanup(shutil.rmtree, folder, True)
        text = TURBINE_TEXT.replace('"constant-torque"', '"constant-power"')
        t = read_turbine(make_turbine(folder, turbine=text))
        r = tune(t)
        sec = r.sections
        self.assertEqual(format_problems(sec), [])
        tq = sec["torque"]
        rated_rpm, power = 12.1, 5.0e6 / 0.944
        for rpm in (12.5, 13.0, 13.5):
            want = power / (rpm * math.pi / 30.0)
            got = float(numpy.interp(rpm, tq["TorqueHigh_bp"], tq["TorqueHigh_table"]))
            self.assertLess(abs(got / want - 1.0), 1e-3, rpm)
        # region 2 (to the second breakpoint, above rated speed) keeps low <= high
        for rpm in numpy.linspace(tq["Region_bp"][1], tq["Region_bp"][2], 50):
            low = float(numpy.interp(rpm, tq["TorqueLow_bp"], tq["TorqueLow_table"]))
            high = float(numpy.interp(rpm, tq["TorqueHigh_bp"], tq["TorqueHigh_table"]))
            self.assertLessEqual(low, high * (1.0 + 1e-12), rpm)
        self.assertGreater(tq["Region_bp"][2], rated_rpm)
        self.assertEqual(tq["TorqueMax"], r.schedule.rated_torque)


TURBINE_TEXT = __import__("fixtures").TURBINE.format(rated_power=5.0e6, pitch_wn=0.6)
