"""The signal list's generator: a faulty list is refused with the entry named,
and a signal added to the list reaches every copy, the records keeping the
doubles before the 32-bit fields."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate_signals as g  # noqa: E402

with open(os.path.join(g.ROOT, g.LIST), encoding="utf-8") as f:
    THE_LIST = f.read()

SIGNAL = """
[[signals]]
cpp = "{cpp}"
c = "{c}"
type = "{type}"
unit = ""
comment = "a signal"
"""


def load_text(text):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "list.toml")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return g.load(path)


def with_signal(cpp, c, type_):
    return THE_LIST + SIGNAL.format(cpp=cpp, c=c, type=type_)


class FaultyLists(unittest.TestCase):
    def test_refused_with_what_is_wrong(self):
        cases = {
            "unknown type": (with_signal("gustFactor", "gust_factor", "float"), "type 'float'"),
            "C name twice": (with_signal("windAgain", "filtered_wind_speed_mps", "double"), "filtered_wind_speed_mps"),
            "C++ name twice": (with_signal("strongWind", "strong_wind_again", "bool"), "strongWind"),
            "C++ name not camelCase": (with_signal("gust_factor", "gust_factor", "double"), "camelCase"),
            "C name not snake_case": (with_signal("gustFactor", "GustFactor", "double"), "snake_case"),
            "unknown key": (THE_LIST.replace('debug = "own"', 'debug = "own"\nscale = 2', 1), "scale"),
            "debug column of a command": (THE_LIST.replace('comment = "rotor torque command, N m"',
                                                           'comment = "rotor torque command, N m"\ndebug = "own"'),
                                          "only for a signal"),
            "missing comment": (with_signal("gustFactor", "gust_factor", "double").replace('comment = "a signal"\n', ""),
                                "comment"),
            "not TOML": ("[[signals]\n", "list.toml"),
        }
        for name, (text, fragment) in cases.items():
            with self.subTest(name):
                with self.assertRaises(g.ListError) as caught:
                    load_text(text)
                self.assertIn(fragment, str(caught.exception))

    def test_a_file_without_its_markers_is_refused(self):
        with self.assertRaises(g.ListError) as caught:
            g.spliced("docs/interfaces.md", "no markers here\n", ["| a |"])
        self.assertIn("docs/interfaces.md", str(caught.exception))


class AddedSignal(unittest.TestCase):
    def test_reaches_every_copy_after_the_doubles_of_the_record(self):
        outputs = load_text(with_signal("gustCount", "gust_count", "int32"))
        files = g.mirrors(outputs)
        for path in list(g.WHOLE) + list(g.SECTIONS):
            with self.subTest(path):
                self.assertIn("gust_count" if path != "include/ostrel/step_result.hpp" else "gustCount", files[path])
        header = files["include/ostrel/ostrel.h"]
        # the 32-bit field goes last in the C record, after every double
        self.assertLess(header.index("torque_setpoint_nm;"), header.index("setpoint_region;"))
        self.assertLess(header.index("setpoint_region;"), header.index("gust_count;"))
        fields = [name for name, _ in _python_output_fields(files["hosts/python/ostrel/_signals.py"])]
        self.assertEqual(fields[-1], "gust_count")
        self.assertEqual(fields[:-1], [o.c for o in g.record_order(g.load(os.path.join(g.ROOT, g.LIST)))])


def _python_output_fields(source):
    namespace = {}
    exec(compile(source, "_signals.py", "exec"), namespace)
    return namespace["OUTPUT_FIELDS"]


if __name__ == "__main__":
    unittest.main()
