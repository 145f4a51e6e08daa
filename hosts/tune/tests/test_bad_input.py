"""Bad input: a clear message naming the file, key or wind speed, exit 1,
and nothing written (no output folder, no scratch folder left beside it)."""

import contextlib
import io
import os
import shutil
import tempfile
import unittest

import fixtures
from ostrel_tune.cli import main


def replace(old, new):
    return lambda text: text.replace(old, new)


def drop_rows(lines):
    """The C_p matrix one row short."""
    i = lines.index("# Power coefficient") + 2
    return lines[:i] + lines[i + 1:]


def bad_value(lines):
    i = lines.index("# Thrust coefficient") + 2
    lines[i] = lines[i].replace("0.", "x.", 1)
    return lines


TURBINE = fixtures.TURBINE.format(rated_power=5.0e6, pitch_wn=0.6)

# (name, make_turbine arguments, a piece of the message)
CASES = [
    ("performance file missing", dict(turbine=TURBINE.replace('"perf.txt"', '"none.txt"')),
     "none.txt: cannot read"),
    ("C_p matrix a row short", dict(performance=fixtures.performance_text(rows=drop_rows)),
     "expected 75 (C_p, C_t and C_q, 25 rows each)"),
    ("a matrix value not a number", dict(performance=fixtures.performance_text(rows=bad_value)),
     "not a row of numbers"),
    ("ElastoDyn value not a number", dict(elastodyn=fixtures.ELASTODYN.replace("63.0  ", "6x.0  ")),
     "TipRad is not a number"),
    ("ElastoDyn key missing", dict(elastodyn=fixtures.ELASTODYN.replace("GBRatio", "Ratio")),
     "no line for GBRatio"),
    ("rated point out of reach", dict(rated_power=50.0e6), "the rated point cannot be reached: at 12.1 rpm and up to 25 m/s"),
    ("unstable pitch loop", dict(pitch_wn=5.0), "the pitch loop at 13 m/s: the closed loop is unstable"),
    ("turbine key missing", dict(turbine=TURBINE.replace("rated_power", "# rated_power")),
     "[turbine] rated_power is missing"),
    ("turbine key unknown", dict(turbine=TURBINE.replace("cut_in", "cutin")),
     "[turbine] cutin: not a key of the turbine file"),
    ("value out of range", dict(turbine=TURBINE.replace("generator_efficiency = 0.944", "generator_efficiency = 1.5")),
     "generator_efficiency = 1.5 must be above 0 and at most 1"),
    ("speeds in the wrong order", dict(turbine=TURBINE.replace("minimum_rotor_speed = 6.9", "minimum_rotor_speed = 13.0")),
     "minimum_rotor_speed 13 rpm must be below rated_rotor_speed 12.1 rpm"),
    ("not TOML", dict(turbine=TURBINE.replace("[design]", "[design")), "not TOML"),
    ("case folder missing", dict(turbine=TURBINE.replace('folder = "case"', 'folder = "elsewhere"')),
     "elsewhere does not exist"),
    ("notch above the control rate", dict(turbine=TURBINE.replace("notch_frequency = 0.32", "notch_frequency = 45.0")),
     "notch_frequency 45 Hz: the notch's poles must stay well below"),
    ("notch poles above the notch", dict(turbine=TURBINE.replace("[design]", "[design]\nnotch_pole_frequency = 0.5")),
     "notch_pole_frequency 0.5 Hz must be at most the notch_frequency 0.32 Hz"),
    ("notch poles without a notch", dict(turbine=TURBINE.replace("notch_frequency = 0.32", "").replace(
        "[design]", "[design]\nnotch_pole_frequency = 0.2")), "notch_pole_frequency needs [turbine] notch_frequency"),
    ("proportional floor out of range", dict(turbine=TURBINE.replace("[design]", "[design]\npitch_proportional_floor = 1.5")),
     "pitch_proportional_floor = 1.5 must be from 0 to 1"),
    ("tip-speed ratio outside the table", dict(turbine=TURBINE.replace("[design]", "[design]\ntip_speed_ratio = 15.0")),
     "[design] tip_speed_ratio 15 is outside the performance table (2 to 14)"),
    ("floor table winds not increasing", dict(turbine=TURBINE.replace(
        "[design]", "[design]\npitch_proportional_floor_over_wind = [[20.0, 0.5], [15.0, 0.7]]")),
     "pitch_proportional_floor_over_wind = [[20.0, 0.5], [15.0, 0.7]] must be [[wind, share], ...]"),
    ("natural frequency twice", dict(turbine=TURBINE.replace(
        "[design]", "[design]\npitch_natural_frequency_over_wind = [[15.0, 0.5], [20.0, 0.4]]")),
     "needs pitch_natural_frequency or pitch_natural_frequency_over_wind (one of the two)"),
    ("natural frequency missing", dict(turbine=TURBINE.replace("pitch_natural_frequency = 0.6", "")),
     "needs pitch_natural_frequency or pitch_natural_frequency_over_wind (one of the two)"),
    ("natural frequency table with a zero", dict(turbine=TURBINE.replace(
        "pitch_natural_frequency = 0.6", "pitch_natural_frequency_over_wind = [[15.0, 0.5], [20.0, 0.0]]")),
     "pitch_natural_frequency_over_wind = [[15.0, 0.5], [20.0, 0.0]] must be [[wind, rad/s], ...]"),
    ("natural frequency table with an infinity", dict(turbine=TURBINE.replace(
        "pitch_natural_frequency = 0.6", "pitch_natural_frequency_over_wind = [[15.0, inf]]")),
     "pitch_natural_frequency_over_wind = [[15.0, inf]] must be [[wind, rad/s], ...]"),
    ("strong-wind rule with constant power", dict(turbine=TURBINE.replace(
        'above_rated = "constant-torque"', 'above_rated = "constant-power"\nstrong_wind = 14.0')),
     'strong_wind holds the torque at the ceiling: it needs above_rated = "constant-torque"'),
    ("peak shaving without a limit", dict(turbine=TURBINE.replace("peak_shaving = false", "peak_shaving = true")),
     "peak_shaving needs thrust_limit"),
]
CASES = [c for c in CASES if c]


class BadInput(unittest.TestCase):
    def test_each_gets_its_message_and_nothing_is_written(self):
        for name, arguments, message in CASES:
            with self.subTest(name):
                folder = tempfile.mkdtemp(prefix="ostrel-tune-bad-")
                self.addCleanup(shutil.rmtree, folder, True)
                turbine = fixtures.make_turbine(folder, **arguments)
                parent = os.path.join(folder, "results")
                os.makedirs(parent)
                out = os.path.join(parent, "out")
                err = io.StringIO()
                with contextlib.redirect_stderr(err):
                    code = main([turbine, "--out", out])
                self.assertEqual(code, 1)
                self.assertIn(message, err.getvalue())
                self.assertTrue(err.getvalue().startswith("ostrel-tune: "))
                self.assertEqual(os.listdir(parent), [])

    def test_an_existing_folder_keeps_its_files(self):
        folder = tempfile.mkdtemp(prefix="ostrel-tune-bad-")
        self.addCleanup(shutil.rmtree, folder, True)
        turbine = fixtures.make_turbine(folder, rated_power=50.0e6)
        out = os.path.join(folder, "out")
        os.makedirs(out)
        with open(os.path.join(out, "parameters.toml"), "w") as f:
            f.write("kept\n")
        with contextlib.redirect_stderr(io.StringIO()):
            self.assertEqual(main([turbine, "--out", out]), 1)
        with open(os.path.join(out, "parameters.toml")) as f:
            self.assertEqual(f.read(), "kept\n")


if __name__ == "__main__":
    unittest.main()
