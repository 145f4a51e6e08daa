"""Tests of ostrel-replay, run by CTest (hosts/replay/tests/CMakeLists.txt).

The environment names what is tested: OSTREL_REPLAY (the tool),
OSTREL_REPLAY_LAUNCHER (an emulator to run it with, may be empty),
OSTREL_LIBRARY (the controller library), OSTREL_PARTIAL_LIBRARY (a library
lacking some of the controller's symbols) and OSTREL_GOLDEN_DIR (the golden
trajectories).
"""
import csv
import errno
import hashlib
import io
import itertools
import math
import os
import queue
import re
import resource
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "kit"))
import golden_file  # noqa: E402
from stop_while_writing import stop_while_writing  # noqa: E402

TOOL = os.environ.get("OSTREL_REPLAY", "")
LAUNCHER = shlex.split(os.environ.get("OSTREL_REPLAY_LAUNCHER", ""))
LIBRARY = os.environ.get("OSTREL_LIBRARY", "")
PARTIAL_LIBRARY = os.environ.get("OSTREL_PARTIAL_LIBRARY", "")
GOLDEN_DIR = os.environ.get("OSTREL_GOLDEN_DIR", "")
SOURCE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")


def golden_fingerprint():
    """The built-in set's fingerprint as the golden trajectories name it:
    generate_golden computes it from the set, not from a library's marker."""
    folder = GOLDEN_DIR or os.path.join(SOURCE_DIR, "tests", "data")
    with open(os.path.join(folder, "golden_operating_sweep.csv"), encoding="utf-8") as golden:
        found = re.search(r"^# parameter set fingerprint: ([0-9a-f]{16})$", golden.read(), re.MULTILINE)
    assert found, "no fingerprint in the golden trajectory"
    return found.group(1)


BUILTIN_FINGERPRINT = golden_fingerprint()


def other_set_text():
    """The built-in set's file with one changed number: the torque rate limit, 1 N m per step faster."""
    with open(os.path.join(SOURCE_DIR, "parameters", "ostrel-builtin.toml"), encoding="utf-8") as built_in:
        text = built_in.read()
    found = list(re.finditer(r"^MaxTorqueRate = (\S+)", text, re.MULTILINE))
    assert len(found) == 1, "one MaxTorqueRate line in the built-in set's file"
    faster = repr(float(found[0].group(1)) + 1.0)
    return text[:found[0].start(1)] + faster + text[found[0].end(1):]


VALUES = ("RotorSpeed", "WindSpeed", "PitchCmd", "TorqueCmd")
BITS = tuple(name + "_bits" for name in VALUES)


bits_of = golden_file.bits_of
from_bits = golden_file.from_bits


def same_bits(a, b):
    """Exact equality of two bit patterns in hex; any NaN equals any NaN."""
    return golden_file.same_bits(from_bits(a), from_bits(b))


def run_replay(args, stdin=b""):
    command = LAUNCHER + [TOOL] + list(args)
    return subprocess.run(command, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)


def output_rows(stdout):
    """The output CSV as a header and a list of rows; it must end its lines in LF only."""
    text = stdout.decode("utf-8")
    assert "\r" not in text, "output lines must end in LF only"
    rows = list(csv.reader(io.StringIO(text)))
    return (rows[0], rows[1:]) if rows else ([], [])


def as_dicts(stdout):
    header, rows = output_rows(stdout)
    return [dict(zip(header, row)) for row in rows]


def golden_steps_before_reinitialization(name):
    """The values of the step rows of a golden trajectory up to its second `init` row."""
    steps = []
    inits = 0
    for action, values in golden_file.read_golden_file(golden_file.golden_path(name, GOLDEN_DIR)):
        if action == "init":
            inits += 1
            if inits > 1:
                break
        else:
            steps.append(values)
    return steps


class ReplayCase(unittest.TestCase):
    """Gives each test a temporary folder for its files."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="ostrel-replay-test-")
        self.addCleanup(self.folder.cleanup)

    def write(self, name, text):
        path = os.path.join(self.folder.name, name)
        with open(path, "wb") as f:
            f.write(text.encode("utf-8") if isinstance(text, str) else text)
        return path

    def replay_file(self, text, *options):
        return run_replay([self.write("input.csv", text), "--lib", LIBRARY] + list(options))

    def assertSucceeded(self, result):
        self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8", "replace"))
        self.assertEqual(result.stderr, b"")

    def assertFailed(self, result, message):
        """A non-zero exit status and exactly this one message."""
        self.assertNotEqual(result.returncode, 0)
        self.assertEqual(result.stderr.decode("utf-8"), "ostrel-replay: %s\n" % message)


class GoldenTrajectories(ReplayCase):
    """The golden trajectories' inputs replayed give their commands bit for bit
    (each up to its first re-initialization: the tool initializes once)."""

    def test_commands_match_the_golden_trajectories(self):
        for name in ("operating_sweep", "overspeed", "faults"):
            with self.subTest(trajectory=name):
                steps = golden_steps_before_reinitialization(name)
                lines = ["time,RotorSpeed,WindSpeed"]
                for k, step in enumerate(steps):
                    lines.append("%.2f,%r,%r" % ((k + 1) * 0.01, step["RotorSpeed"], step["WindSpeed"]))
                result = self.replay_file("\n".join(lines) + "\n", "--hex")
                self.assertSucceeded(result)
                header, rows = output_rows(result.stdout)
                self.assertEqual(header, ["time"] + list(VALUES) + list(BITS))
                self.assertEqual(len(rows), len(steps))
                for k, (cells, step) in enumerate(zip(rows, steps)):
                    row = dict(zip(header, cells))
                    self.assertEqual(row["time"], "%.2f" % ((k + 1) * 0.01))
                    for value in VALUES:
                        expected = bits_of(step[value])
                        if not same_bits(row[value + "_bits"], expected):
                            self.fail("data row %d: %s bits %s, golden %s" % (k + 1, value, row[value + "_bits"], expected))
                        if not same_bits(bits_of(float(row[value])), expected):
                            self.fail("data row %d: %s text %s does not read back to %s" % (k + 1, value, row[value], expected))


class NumberSpellings(ReplayCase):
    """Every spelling of a number reads as the binary64 it denotes, in both
    measurement columns; NaN and the infinities print as nan, inf, -inf."""

    SPELLINGS = [
        ("1000", 1000.0), ("1e3", 1000.0), ("1E-3", 0.001), ("+2.5", 2.5), ("-0", -0.0), ("0", 0.0),
        (".5", 0.5), ("5.", 5.0), ("0.1", 0.1), ("-7.25e+01", -72.5),
        ("4.9406564584124654e-324", 5e-324), ("2.2250738585072009e-308", 2.2250738585072009e-308),
        ("1.7976931348623157e308", 1.7976931348623157e308),
        ("5.3824452711225700000000000001", 5.38244527112257),
        ("nan", math.nan), ("NaN", math.nan), ("NAN", math.nan), ("-nan", math.nan),
        ("inf", math.inf), ("INF", math.inf), ("+inf", math.inf), ("Infinity", math.inf),
        ("-inf", -math.inf), ("-Infinity", -math.inf),
    ]

    def test_spellings_read_exactly(self):
        rows = ["RotorSpeed,WindSpeed"] + ["%s,%s" % (text, text) for text, _ in self.SPELLINGS]
        result = self.replay_file("\n".join(rows) + "\n", "--hex")
        self.assertSucceeded(result)
        out = as_dicts(result.stdout)
        self.assertEqual(len(out), len(self.SPELLINGS))
        for row, (text, value) in zip(out, self.SPELLINGS):
            with self.subTest(spelling=text):
                for column in ("RotorSpeed", "WindSpeed"):
                    self.assertTrue(same_bits(row[column + "_bits"], bits_of(value)), row[column + "_bits"])
                    expected_text = "nan" if math.isnan(value) else {math.inf: "inf", -math.inf: "-inf"}.get(value)
                    if expected_text is not None:
                        self.assertEqual(row[column], expected_text)
                    else:
                        self.assertEqual(bits_of(float(row[column])), bits_of(value))

    def test_nan_rotor_speed_reaches_the_controller(self):
        # A NaN rotor speed makes both commands NaN (the notch and torque loop take it in).
        result = self.replay_file("RotorSpeed,WindSpeed\n4.5,9\nnan,9\n")
        self.assertSucceeded(result)
        first, second = as_dicts(result.stdout)
        self.assertNotEqual(first["PitchCmd"], "nan")
        self.assertEqual((second["PitchCmd"], second["TorqueCmd"]), ("nan", "nan"))


class BadInput(ReplayCase):
    """Each fault stops the run with one message naming file, line and column;
    every row before the faulty one is written, none after it."""

    HEADER = "time,RotorSpeed,WindSpeed"
    GOOD = ["0.01,4.5,9", "0.02,4.6,9.5"]
    AFTER = "0.04,4.7,10"

    # (what, faulty data line, message after "FILE:4: ")
    ROW_FAULTS = [
        ("text", "0.03,abc,10", 'column 2 (RotorSpeed): "abc" is not a number'),
        ("trailing text", "0.03,4.5,1.5x", 'column 3 (WindSpeed): "1.5x" is not a number'),
        ("hex", "0.03,0x10,10", 'column 2 (RotorSpeed): "0x10" is not a number'),
        ("two signs", "0.03,+-1,10", 'column 2 (RotorSpeed): "+-1" is not a number'),
        ("double minus", "0.03,--1,10", 'column 2 (RotorSpeed): "--1" is not a number'),
        ("two numbers", "0.03,4.5,9 9", 'column 3 (WindSpeed): "9 9" is not a number'),
        ("overflow", "0.03,1e999,10", 'column 2 (RotorSpeed): "1e999" is out of the range of binary64'),
        ("underflow", "0.03,4.5,1e-400", 'column 3 (WindSpeed): "1e-400" is out of the range of binary64'),
        ("empty measurement", "0.03,,10", "column 2 (RotorSpeed): empty cell"),
        ("blank measurement", "0.03,4.5,   ", "column 3 (WindSpeed): empty cell"),
        ("empty quoted cell", '0.03,"",10', "column 2 (RotorSpeed): empty cell"),
        ("empty passed-through cell", ",4.5,10", "column 1 (time): empty cell"),
        ("too many cells", "0.03,4.5,10,7", '4 cells in "0.03,4.5,10,7", the header has 3 cells'),
        ("too few cells", "0.03,4.5", '2 cells in "0.03,4.5", the header has 3 cells'),
        ("empty line", "", '1 cell in "", the header has 3 cells'),
        ("blank line", " \t ", '1 cell in " <TAB> ", the header has 3 cells'),
        ("decimal comma", "0.03,4,5,10", '4 cells in "0.03,4,5,10", the header has 3 cells'),
        ("semicolons", "0.03;4.5;10", '1 cell in "0.03;4.5;10", the header has 3 cells'),
        ("tabs in a comma-separated file", "0.03\t4.5\t10", '1 cell in "0.03<TAB>4.5<TAB>10", the header has 3 cells'),
        ("no-break space for a separator", "0.03,4.5\u00a010", '2 cells in "0.03,4.5<U+00A0>10", the header has 3 cells'),
        ("open quote", '"0.03,4.5,10', "column 1: quoted cell not closed on its line"),
        ("text after quote", '"0.03"x,4.5,10', 'column 1: text after the closing quote: "x"'),
        ("tab inside a cell", "0.03,4.5\t9,10", 'column 2 (RotorSpeed): "4.5<TAB>9" is not a number'),
        ("no-break space", "0.03,4.5\u00a0,10", 'column 2 (RotorSpeed): "4.5<U+00A0>" is not a number'),
        ("zero-width space", "0.03,4.5,\u200b10", 'column 3 (WindSpeed): "<U+200B>10" is not a number'),
        # a lone CR ends a line (files from old Macs), so one inside a row cuts it short
        ("carriage return inside", "0.03,4.5\r,10", '2 cells in "0.03,4.5", the header has 3 cells'),
        ("very long cell", "0.03,4." + "5" * 5000 + "x,10",
         'column 2 (RotorSpeed): "4.' + "5" * 118 + '..." (5003 bytes) is not a number'),
        ("control byte", "0.03,4.5\x01,10", 'column 2 (RotorSpeed): "4.5<0x01>" is not a number'),
    ]

    # (what, input, message after "FILE:")
    HEADER_FAULTS = [
        ("no RotorSpeed", "time,WindSpeed\n0.01,9\n",
         '1: the header has no column RotorSpeed (its columns: "time", "WindSpeed")'),
        ("no WindSpeed", "RotorSpeed,time\n4.5,0.01\n",
         '1: the header has no column WindSpeed (its columns: "RotorSpeed", "time")'),
        ("name in another case", "rotorspeed,WindSpeed\n4.5,9\n",
         '1: the header has no column RotorSpeed (its columns: "rotorspeed", "WindSpeed")'),
        ("invisible character in a name", "Rotor\u200bSpeed,WindSpeed\n4.5,9\n",
         '1: the header has no column RotorSpeed (its columns: "Rotor<U+200B>Speed", "WindSpeed")'),
        ("semicolons", "RotorSpeed;WindSpeed\n4.5;9\n",
         '1: the header has no column RotorSpeed (its columns: "RotorSpeed;WindSpeed")'),
        ("twice", "RotorSpeed,WindSpeed,RotorSpeed\n", "1: column RotorSpeed appears twice (columns 1 and 3)"),
        ("empty name", "time,,RotorSpeed,WindSpeed\n", '1: column 2: empty column name in "time,,RotorSpeed,WindSpeed"'),
        ("empty line before the header", "\nRotorSpeed,WindSpeed\n4.5,9\n",
         "1: an empty line where the header row should be (only comment lines may come before it)"),
        ("output name", "RotorSpeed,WindSpeed,PitchCmd\n",
         "1: column 3 (PitchCmd): the name of an output column; rename or drop it"),
        ("output bits name", "TorqueCmd_bits,RotorSpeed,WindSpeed\n",
         "1: column 1 (TorqueCmd_bits): the name of an output column; rename or drop it"),
        ("empty input", "", " no header row (the input is empty)"),
    ]

    def test_faulty_rows(self):
        good = self.replay_file("\n".join([self.HEADER] + self.GOOD) + "\n")
        self.assertSucceeded(good)
        for what, line, message in self.ROW_FAULTS:
            with self.subTest(what):
                text = "\n".join([self.HEADER] + self.GOOD + [line, self.AFTER]) + "\n"
                path = self.write("input.csv", text)
                result = run_replay([path, "--lib", LIBRARY])
                self.assertFailed(result, "%s:4: %s; the 2 rows before it are written" % (path, message))
                self.assertEqual(result.stdout, good.stdout)

    def test_faulty_headers(self):
        for what, text, message in self.HEADER_FAULTS:
            with self.subTest(what):
                path = self.write("input.csv", text)
                result = run_replay([path, "--lib", LIBRARY])
                self.assertFailed(result, "%s:%s" % (path, message))
                self.assertEqual(result.stdout, b"")

    def test_blank_line_at_the_end(self):
        path = self.write("input.csv", "RotorSpeed,WindSpeed\n4.5,9\n\n")
        result = run_replay([path, "--lib", LIBRARY])
        self.assertFailed(result, '%s:3: 1 cell in "", the header has 2 cells; the 1 row before it is written' % path)
        self.assertEqual(len(as_dicts(result.stdout)), 1)

    def test_first_data_row_faulty(self):
        path = self.write("input.csv", "RotorSpeed,WindSpeed\nx,9\n")
        result = run_replay([path, "--lib", LIBRARY])
        self.assertFailed(result, '%s:2: column 1 (RotorSpeed): "x" is not a number; the 0 rows before it are written' % path)
        self.assertEqual(result.stdout, b"RotorSpeed,WindSpeed,PitchCmd,TorqueCmd\n")

    def test_missing_input_file(self):
        path = os.path.join(self.folder.name, "absent.csv")
        result = run_replay([path, "--lib", LIBRARY])
        self.assertFailed(result, "cannot open input %s: No such file or directory" % path)
        self.assertEqual(result.stdout, b"")

    def test_bad_options(self):
        path = self.write("input.csv", "RotorSpeed,WindSpeed\n4.5,9\n")
        for what, args, mention in [
            ("unknown option", [path, "--bogus"], "--bogus"),
            ("no input", ["--lib", LIBRARY], "INPUT"),
            ("two inputs", [path, path], path),
            ("output without a file", [path, "-o"], "--output"),
        ]:
            with self.subTest(what):
                result = run_replay(args)
                self.assertEqual(result.returncode, 1)  # as every other error
                self.assertTrue(result.stderr.decode("utf-8").startswith("ostrel-replay: "), result.stderr)
                self.assertIn(mention, result.stderr.decode("utf-8"))
                self.assertEqual(result.stdout, b"")

    def test_inputs_that_are_no_text(self):
        """An endless input without line ends stops at the first long line; UTF-16 is named, not misread."""
        utf16 = self.write("utf16.csv", "RotorSpeed,WindSpeed\n4.5,9\n".encode("utf-16-le"))
        marked = self.write("marked.csv", "RotorSpeed,WindSpeed\n4.5,9\n".encode("utf-16"))
        for what, args, message in [
            ("endless NUL bytes", ["/dev/zero"], "/dev/zero:1: a line longer than 1048576 bytes (is this a text file?)"),
            ("UTF-16 without a mark", [utf16], "%s:1: the text is UTF-16; save it as UTF-8" % utf16),
            ("UTF-16 with its mark", [marked],
             "%s:1: the text is UTF-16 (byte-order mark FF FE); save it as UTF-8" % marked),
        ]:
            with self.subTest(what):
                result = run_replay(args + ["--lib", LIBRARY])
                self.assertFailed(result, message)
                self.assertEqual(result.stdout, b"")


class LibrarySelfCheck(ReplayCase):
    """The library is loaded and checked before any input is read."""

    INPUT = "RotorSpeed,WindSpeed\n4.5,9\n5,12\n"

    def test_default_is_the_library_built_beside_the_tool(self):
        path = self.write("input.csv", self.INPUT)
        by_default = run_replay([path])
        self.assertSucceeded(by_default)
        self.assertEqual(by_default.stdout, run_replay([path, "--lib", LIBRARY]).stdout)

    def test_libraries_refused(self):
        path = self.write("input.csv", self.INPUT)
        absent = os.path.join(self.folder.name, "absent-library.so")
        not_a_library = self.write("text.so", "not a library\n")
        for what, library, message in [
            ("missing file", absent, "library %s: no such file (looked for " % absent),
            ("not a library", not_a_library, "cannot load library " + not_a_library),
            ("missing symbols", PARTIAL_LIBRARY,
             "library %s does not export Ostrel_step, Ostrel_terminate, Ostrel_Y, Ostrel_DW" % PARTIAL_LIBRARY),
        ]:
            with self.subTest(what):
                result = run_replay([path, "--lib", library])
                self.assertNotEqual(result.returncode, 0)
                self.assertTrue(result.stderr.decode("utf-8").startswith("ostrel-replay: " + message),
                                result.stderr)
                self.assertEqual(result.stdout, b"")

    def test_library_checked_before_the_input(self):
        result = run_replay([os.path.join(self.folder.name, "absent.csv"), "--lib", PARTIAL_LIBRARY])
        self.assertIn("does not export", result.stderr.decode("utf-8"))


class StandardStreams(ReplayCase):
    """'-' reads standard input, -o writes a file; LF line endings throughout."""

    INPUT = "time,RotorSpeed,WindSpeed\n0.01,4.5,9\n0.02,4.6,9.5\n0.03,4.7,10\n"

    def test_standard_input_gives_the_file_result(self):
        from_file = self.replay_file(self.INPUT)
        self.assertSucceeded(from_file)
        from_stdin = run_replay(["-", "--lib", LIBRARY], stdin=self.INPUT.encode())
        self.assertSucceeded(from_stdin)
        self.assertEqual(from_stdin.stdout, from_file.stdout)
        self.assertEqual(len(as_dicts(from_stdin.stdout)), 3)

    def test_messages_name_standard_input(self):
        result = run_replay(["-", "--lib", LIBRARY], stdin=b"RotorSpeed,WindSpeed\n4.5,9\n4.5,?\n")
        self.assertFailed(result, 'standard input:3: column 2 (WindSpeed): "?" is not a number; '
                                  "the 1 row before it is written")
        self.assertEqual(len(as_dicts(result.stdout)), 1)

    def test_output_file(self):
        to_stdout = self.replay_file(self.INPUT, "--hex")
        output = os.path.join(self.folder.name, "out.csv")
        to_file = self.replay_file(self.INPUT, "--hex", "-o", output)
        self.assertSucceeded(to_file)
        self.assertEqual(to_file.stdout, b"")
        with open(output, "rb") as f:
            self.assertEqual(f.read(), to_stdout.stdout)

    def test_output_file_absent_after_a_fault(self):
        output = os.path.join(self.folder.name, "out.csv")
        result = self.replay_file(self.INPUT + "0.04,bad,10\n", "-o", output)
        self.assertFailed(result, '%s:5: column 2 (RotorSpeed): "bad" is not a number; stopped after 3 rows; '
                                  "%s not written" % (os.path.join(self.folder.name, "input.csv"), output))
        self.assertEqual(os.listdir(self.folder.name), ["input.csv"])

    def test_output_that_cannot_be_opened(self):
        output = os.path.join(self.folder.name, "no-such-folder", "out.csv")
        result = self.replay_file(self.INPUT, "-o", output)
        self.assertNotEqual(result.returncode, 0)
        self.assertTrue(result.stderr.decode("utf-8").startswith(
            "ostrel-replay: %s: cannot create %s.partial-" % (output, output)), result.stderr)
        self.assertIn("No such file or directory", result.stderr.decode("utf-8"))

    def test_output_over_the_input_is_refused(self):
        path = self.write("input.csv", self.INPUT)
        for output in (path, os.path.join(self.folder.name, ".", "input.csv")):
            result = run_replay([path, "--lib", LIBRARY, "-o", output])
            self.assertFailed(result, "the output %s is the input file %s; writing it would destroy the "
                                      "measurements" % (output, path))
            with open(path, "rb") as f:
                self.assertEqual(f.read(), self.INPUT.encode("utf-8"))

    def test_crlf_input_gives_lf_output(self):
        crlf = self.replay_file(self.INPUT.replace("\n", "\r\n"))
        self.assertSucceeded(crlf)
        self.assertEqual(crlf.stdout, self.replay_file(self.INPUT).stdout)


class PassedThroughColumns(ReplayCase):
    """Measurement columns anywhere; the other columns pass through in input
    order, cell for cell (quoted cells keep their commas, quotes and blanks)."""

    ROWS = [("0.01", "4.5", "9", "start"), ("0.02", "4.6", "9.5", "a, b"), ("0.03", "4.7", "10", 'say "hi"'),
            ("0.04", "4.8", "10.5", " padded ")]
    NAMES = ("time", "RotorSpeed", "WindSpeed", "note")

    def csv_text(self, names, rows):
        out = io.StringIO()
        csv.writer(out, lineterminator="\n", quoting=csv.QUOTE_ALL).writerows([names] + rows)
        return out.getvalue()

    def test_every_column_order(self):
        reference = None
        for order in itertools.permutations(range(4)):
            names = [self.NAMES[k] for k in order]
            with self.subTest(columns=names):
                rows = [[row[k] for k in order] for row in self.ROWS]
                result = self.replay_file(self.csv_text(names, rows), "--hex")
                self.assertSucceeded(result)
                header, out = output_rows(result.stdout)
                passed = [name for name in names if name not in ("RotorSpeed", "WindSpeed")]
                self.assertEqual(header, passed + list(VALUES) + list(BITS))
                for cells, row in zip(out, rows):
                    self.assertEqual(cells[:2], [cell for name, cell in zip(names, row) if name in passed])
                commands = [cells[2:] for cells in out]
                if reference is None:
                    reference = commands
                self.assertEqual(commands, reference)

    def test_no_passed_through_columns(self):
        result = self.replay_file("WindSpeed,RotorSpeed\n9,4.5\n")
        self.assertSucceeded(result)
        header, rows = output_rows(result.stdout)
        self.assertEqual(header, list(VALUES))
        self.assertEqual(rows[0][:2], ["4.5", "9"])

    def test_blanks_around_cells_and_names(self):
        spaced = self.replay_file(" RotorSpeed ,\tWindSpeed\t, note\n 4.5 ,9\t, x \n")
        plain = self.replay_file("RotorSpeed,WindSpeed,note\n4.5,9,x\n")
        self.assertSucceeded(spaced)
        self.assertEqual(spaced.stdout, plain.stdout)


class RowByRow(ReplayCase):
    """Each row's output is written and flushed before the next row is read: a
    host can feed the tool through a pipe and read every answer at once. The
    named-pipe cases show the flush itself (standard input alone would flush
    standard output before every read)."""

    WAIT = 120  # seconds; only a guard against a tool that never answers

    def test_answer_before_the_next_row(self):
        cases = [("standard input", "standard output"), ("named pipe", "standard output"),
                 ("standard input", "named pipe")]
        for source, sink in cases:
            with self.subTest(input=source, output=sink):
                if "named pipe" in (source, sink) and (not hasattr(os, "mkfifo") or LAUNCHER):
                    self.skipTest("named pipes need a POSIX system and a native tool")
                self.exchange(source, sink)

    def exchange(self, source, sink):
        input_pipe = os.path.join(self.folder.name, "in.fifo")
        output_pipe = os.path.join(self.folder.name, "out.fifo")
        args = [TOOL, input_pipe if source == "named pipe" else "-", "--lib", LIBRARY]
        if sink == "named pipe":
            args += ["-o", output_pipe]
        for pipe in {input_pipe: source, output_pipe: sink}.items():
            if pipe[1] == "named pipe":
                os.mkfifo(pipe[0])
        process = subprocess.Popen(LAUNCHER + args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        lines = queue.Queue()

        def read_answers():
            stream = process.stdout if sink == "standard output" else open(output_pipe, "rb")
            with stream:
                for line in iter(stream.readline, b""):
                    lines.put(line)

        threading.Thread(target=read_answers, daemon=True).start()
        feed = process.stdin if source == "standard input" else self.open_for_writing(input_pipe, process)
        try:
            feed.write(b"RotorSpeed,WindSpeed\n")
            feed.flush()
            self.assertEqual(lines.get(timeout=self.WAIT), b"RotorSpeed,WindSpeed,PitchCmd,TorqueCmd\n")
            for rotor in ("4.5", "4.75", "5.25"):  # numbers whose 17-digit text is this short
                feed.write(("%s,9\n" % rotor).encode())
                feed.flush()
                # the tool now waits for the next row: its answer to this one must be out
                self.assertTrue(lines.get(timeout=self.WAIT).startswith(("%s,9," % rotor).encode()))
            feed.write(b"oops,9\n")
            feed.close()
            self.assertNotEqual(process.wait(timeout=self.WAIT), 0)
            self.assertIn(b":5: column 1 (RotorSpeed)", process.stderr.read())
        finally:
            if process.poll() is None:
                process.kill()
            process.wait()
            for stream in (feed, process.stdin, process.stdout, process.stderr):
                stream.close()

    def open_for_writing(self, pipe, process):
        """Opens a named pipe once the tool has opened it for reading."""
        deadline = time.monotonic() + self.WAIT
        while True:
            try:
                descriptor = os.open(pipe, os.O_WRONLY | os.O_NONBLOCK)
                os.set_blocking(descriptor, True)
                return os.fdopen(descriptor, "wb")
            except OSError as error:
                if error.errno != errno.ENXIO or process.poll() is not None or time.monotonic() > deadline:
                    raise
                time.sleep(0.01)


class TextAsPeopleWriteIt(ReplayCase):
    """A byte-order mark, CR LF line ends, tabs as the separator and comment
    lines read as the plain comma-separated file does."""

    PLAIN = "time,RotorSpeed,WindSpeed\n0.01,4.5,9\n0.02,4.6,9.5\n0.03,4.7,10\n"

    VARIANTS = [
        ("byte-order mark", "\ufeff" + PLAIN),
        ("CR LF", PLAIN.replace("\n", "\r\n")),
        ("tabs", PLAIN.replace(",", "\t")),
        ("tabs and blanks", PLAIN.replace(",", " \t ")),
        ("comment lines", "# recorded on the test bench\n" + PLAIN.replace("0.02,", "  # a note\n0.02,") + "#end\n"),
        ("all at once", "\ufeff# bench\r\n" + PLAIN.replace(",", "\t").replace("\n", "\r\n")),
    ]

    def test_variants_read_as_the_plain_file(self):
        plain = self.replay_file(self.PLAIN)
        self.assertSucceeded(plain)
        for what, text in self.VARIANTS:
            with self.subTest(what):
                result = self.replay_file(text)
                self.assertSucceeded(result)
                self.assertEqual(result.stdout, plain.stdout)

    def test_one_separator_per_file(self):
        path = self.write("input.csv", "RotorSpeed\tWindSpeed\n4.5\t9\n4.5,9\n")
        result = run_replay([path, "--lib", LIBRARY])
        self.assertFailed(result, '%s:3: 1 cell in "4.5,9", the header has 2 cells; the 1 row before it is written'
                          % path)

    def test_comma_in_a_tab_separated_cell_passes_through(self):
        result = self.replay_file("note\tRotorSpeed\tWindSpeed\na, b\t4.5\t9\n")
        self.assertSucceeded(result)
        self.assertEqual(as_dicts(result.stdout)[0]["note"], "a, b")

    def test_line_numbers_count_comments_and_the_mark(self):
        path = self.write("input.csv", "\ufeff#c\r\nRotorSpeed\tWindSpeed\r\n#c\r\n4.5\t9\u00a0\r\n")
        result = run_replay([path, "--lib", LIBRARY])
        self.assertFailed(result, '%s:4: column 2 (WindSpeed): "9<U+00A0>" is not a number; '
                                  "the 0 rows before it are written" % path)

    def test_byte_order_mark_inside_the_file_is_shown(self):
        path = self.write("input.csv", "RotorSpeed,WindSpeed\n\ufeff4.5,9\n")
        result = run_replay([path, "--lib", LIBRARY])
        self.assertFailed(result, '%s:2: column 1 (RotorSpeed): "<U+FEFF>4.5" is not a number; '
                                  "the 0 rows before it are written" % path)

    def test_invisible_characters_in_a_column_name_are_shown(self):
        path = self.write("input.csv", "note\u00a0,RotorSpeed,WindSpeed\n,4.5,9\n")
        result = run_replay([path, "--lib", LIBRARY])
        self.assertFailed(result, '%s:2: column 1 ("note<U+00A0>"): empty cell; the 0 rows before it are written'
                          % path)

    def test_bytes_that_are_not_utf8_are_shown(self):
        path = self.write("input.csv", b"RotorSpeed,WindSpeed\n4.5\xff,9\n")
        result = run_replay([path, "--lib", LIBRARY])
        self.assertFailed(result, '%s:2: column 1 (RotorSpeed): "4.5<0xFF>" is not a number; '
                                  "the 0 rows before it are written" % path)


def file_digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def patched_copy(library, folder, value, replacement):
    """A copy of the library whose constant parameter record holds
    `replacement` where it held `value` (its one occurrence in the record)."""
    symbols = subprocess.run(["nm", "-D", "--defined-only", "-S", library], check=True,
                             stdout=subprocess.PIPE).stdout.decode()
    address, size = next((int(f[0], 16), int(f[1], 16)) for f in (line.split() for line in symbols.splitlines())
                         if len(f) == 4 and f[3] == "Ostrel_ConstP")
    segments = subprocess.run(["readelf", "-lW", library], check=True, stdout=subprocess.PIPE).stdout.decode()
    offset = None
    for line in segments.splitlines():
        fields = line.split()
        if fields and fields[0] == "LOAD":
            file_offset, virtual, file_size = int(fields[1], 16), int(fields[2], 16), int(fields[4], 16)
            if virtual <= address < virtual + file_size:
                offset = address - virtual + file_offset
    with open(library, "rb") as f:
        data = bytearray(f.read())
    record = data[offset:offset + size]
    old, new = struct.pack("<d", value), struct.pack("<d", replacement)
    assert record.count(old) == 1, "the value must appear once in the record"
    at = offset + record.index(old)
    data[at:at + 8] = new
    path = os.path.join(folder, "patched-" + os.path.basename(library))
    with open(path, "wb") as f:
        f.write(data)
    return path


class HostileInputs(ReplayCase):
    """Careless and hostile uses, each ending with its exit status and its
    message, every input file unchanged and no partial output left."""

    INPUT = "time,RotorSpeed,WindSpeed\n0.01,4.5,9\n0.02,4.6,9.5\n0.03,4.7,10\n"
    STAND_IN = os.environ.get("OSTREL_STAND_IN_LIBRARY", "")

    def setUp(self):
        super().setUp()
        self.input = self.write("in.csv", self.INPUT)
        self.previous = self.write("previous.csv", "an earlier run's output\n")

    def native_only(self):
        if LAUNCHER or not hasattr(os, "mkfifo"):
            self.skipTest("needs a POSIX system and a native tool")

    def run_case(self, args, stdin=None, stdout=None, **popen):
        command = LAUNCHER + [TOOL] + args
        with subprocess.Popen(command, stdin=stdin if stdin is not None else subprocess.DEVNULL,
                              stdout=stdout if stdout is not None else subprocess.PIPE, stderr=subprocess.PIPE,
                              cwd=self.folder.name, **popen) as process:
            out, err = process.communicate(timeout=300)
        return process.returncode, out or b"", err.decode("utf-8", "replace")

    def assertUntouchedAndNoPartial(self, digests):
        for path, digest in digests.items():
            self.assertEqual(file_digest(path), digest, path)
        leftovers = [name for name in os.listdir(self.folder.name) if ".partial" in name]
        self.assertEqual(leftovers, [])

    def cases(self):
        """(what, args, stdin file or None, stdout file or None, exit status, message part)"""
        folder = self.folder.name
        linked = os.path.join(folder, "linked.csv")
        os.symlink(self.input, linked)
        hard = os.path.join(folder, "hard.csv")
        os.link(self.input, hard)
        bad = self.write("bad.csv", self.INPUT + "0.04,4.8,fast\n")
        return [
            ("standard input is the output", ["-", "-o", "in.csv"], "in.csv", None, 1,
             "the output in.csv is the input file (standard input); writing it would destroy the measurements"),
            ("standard output is the input", ["in.csv"], None, "in.csv", 1,
             "the output (standard output) is the input file in.csv"),
            ("output through a link", [self.input, "-o", linked], None, None, 1, "is the input file"),
            ("output is a hard link of the input", [hard, "-o", self.input], None, None, 1, "is the input file"),
            ("output onto a bad input's earlier output", [bad, "-o", self.previous], None, None, 1,
             '"fast" is not a number; stopped after 3 rows; %s not written' % self.previous),
            ("full disk", ["in.csv", "-o", "/dev/full"], None, None, 1,
             "/dev/full: cannot write: No space left on device; stopped after 0 rows"),
            ("full disk on standard output", ["in.csv"], None, "/dev/full", 1,
             "standard output: cannot write: No space left on device"),
            ("output is a folder", ["in.csv", "-o", folder], None, None, 1, folder),
            ("library by a bare name that is no file here", ["in.csv", "--lib", "libOstrel_win64.so"], None, None, 1,
             "library libOstrel_win64.so: no such file (looked for %s)" % os.path.join(folder, "libOstrel_win64.so")),
            ("library is a folder", ["in.csv", "--lib", folder], None, None, 1, "is a folder, not a library file"),
            ("stand-in library where a fingerprint is expected",
             ["in.csv", "--lib", self.STAND_IN, "--expect-fingerprint", BUILTIN_FINGERPRINT], None, None, 1,
             "%s runs the parameter set unknown, not the expected %s" % (self.STAND_IN, BUILTIN_FINGERPRINT)),
            ("library of another set where the built-in one is expected",
             ["in.csv", "--parameters", self.write("other.toml", other_set_text()), "--expect-fingerprint",
              BUILTIN_FINGERPRINT], None, None, 1, "not the expected %s" % BUILTIN_FINGERPRINT),
            ("a parameter file the reader refuses", ["in.csv", "--parameters", "in.csv"], None, None, 1,
             "in.csv:"),
        ]

    def test_hostile_cases(self):
        self.native_only()
        for what, args, stdin, stdout, status, message in self.cases():
            with self.subTest(what):
                digests = {path: file_digest(path) for path in (self.input, self.previous)}
                stdin_file = open(os.path.join(self.folder.name, stdin), "rb") if stdin else None
                stdout_file = open(os.path.join(self.folder.name, stdout), "ab") if stdout else None
                try:
                    named = "--lib" in args or "--parameters" in args
                    code, out, err = self.run_case(args + ([] if named else ["--lib", LIBRARY]),
                                                   stdin=stdin_file, stdout=stdout_file)
                finally:
                    for f in (stdin_file, stdout_file):
                        if f:
                            f.close()
                self.assertEqual(code, status, err)
                self.assertIn(message, err)
                self.assertTrue(err.startswith("ostrel-replay: ") and err.count("\n") == 1, err)
                self.assertUntouchedAndNoPartial(digests)

    def test_any_library_with_the_names_is_replayed(self):
        # a replay tool replays whichever build of the law it is given: one
        # without a fingerprint with a warning, one with another table quietly
        self.native_only()
        code, out, err = self.run_case(["in.csv", "--lib", self.STAND_IN])
        self.assertEqual(code, 0, err)
        self.assertEqual(err, "ostrel-replay: warning: %s carries no parameter-set fingerprint (not a build of this "
                              "law's sources, or an older one); replaying it anyway\n" % self.STAND_IN)
        self.assertEqual([row["PitchCmd"] for row in as_dicts(out)], ["42", "42", "42"])
        patched = patched_copy(LIBRARY, self.folder.name, 3.585365232343625, 3.0)
        code, out, err = self.run_case(["in.csv", "--lib", patched])
        self.assertEqual((code, err), (0, ""))

    def test_fingerprints(self):
        self.native_only()
        code, out, err = self.run_case(["--print-fingerprint", "--lib", LIBRARY])
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out.decode("utf-8"), "%s  %s\n" % (BUILTIN_FINGERPRINT, LIBRARY))
        code, out, err = self.run_case(["in.csv", "--lib", LIBRARY, "--expect-fingerprint", BUILTIN_FINGERPRINT])
        self.assertEqual((code, err), (0, ""))

    def test_a_parameter_set_file(self):
        # the built-in set's file gives the library's rows; a set with a changed
        # rate limit other torques
        self.native_only()
        builtin = os.path.join(SOURCE_DIR, "parameters", "ostrel-builtin.toml")
        code, from_file, err = self.run_case(["in.csv", "--parameters", builtin])
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(from_file, self.run_case(["in.csv", "--lib", LIBRARY])[1])
        other = self.write("other.toml", other_set_text())
        code, out, err = self.run_case(["in.csv", "--parameters", other])
        self.assertEqual((code, err), (0, ""))
        self.assertNotEqual([row["TorqueCmd"] for row in as_dicts(out)],
                            [row["TorqueCmd"] for row in as_dicts(from_file)])
        code, out, err = self.run_case(["in.csv", "--lib", LIBRARY, "--parameters", builtin])
        self.assertEqual(code, 1)
        self.assertIn("--lib excludes --parameters", err)

    def test_library_by_a_bare_name_is_the_file_here(self):
        self.native_only()
        shutil.copy(LIBRARY, os.path.join(self.folder.name, "libOstrel_win64.so"))
        code, out, err = self.run_case(["in.csv", "--lib", "libOstrel_win64.so"])
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out, self.replay_file(self.INPUT).stdout)

    def test_library_on_the_loader_path_is_not_searched(self):
        self.native_only()
        environment = dict(os.environ, LD_LIBRARY_PATH=os.path.dirname(LIBRARY))
        code, out, err = self.run_case(["in.csv", "--lib", os.path.basename(LIBRARY)], env=environment)
        self.assertEqual(code, 1)
        self.assertIn("no such file (looked for %s)" % os.path.join(self.folder.name, os.path.basename(LIBRARY)),
                      err)

    def test_file_size_limit(self):
        self.native_only()
        big = self.write("big.csv", "RotorSpeed,WindSpeed\n" + "4.5,9\n" * 20000)
        digests = {path: file_digest(path) for path in (big, self.input, self.previous)}

        def limit_file_size():
            resource.setrlimit(resource.RLIMIT_FSIZE, (65536, 65536))
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)

        code, out, err = self.run_case(["big.csv", "-o", self.previous, "--lib", LIBRARY],
                                       preexec_fn=limit_file_size)
        self.assertEqual(code, 1, err)
        self.assertRegex(err, r"^ostrel-replay: %s: cannot write: File too large; stopped after \d+ rows, "
                              r"the output is removed\n$" % re.escape(self.previous))
        self.assertUntouchedAndNoPartial(digests)

    def test_stopped_by_a_signal(self):
        self.native_only()
        stops = [(signal.SIGINT, "interrupted"), (signal.SIGTERM, "stopped by SIGTERM"),
                 (signal.SIGHUP, "stopped by SIGHUP (its terminal closed)")]
        for stop, verb in stops:
            with self.subTest(signal=stop.name):
                digests = {path: file_digest(path) for path in (self.input, self.previous)}
                output = os.path.join(self.folder.name, "out.csv")
                process = subprocess.Popen([TOOL, "-", "-o", output, "--lib", LIBRARY], stdin=subprocess.PIPE,
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                # 0.2 s after the output starts the two rows are read; the tool waits for the next
                err = stop_while_writing(self, process, self.folder.name, stop, 0.2,
                                         feed=b"RotorSpeed,WindSpeed\n4.5,9\n4.6,9\n").decode()
                self.assertEqual(process.returncode, -stop)
                self.assertEqual(err, "\nostrel-replay: %s after 2 rows written; partial outputs removed\n" % verb)
                self.assertFalse(os.path.exists(output))
                self.assertUntouchedAndNoPartial(digests)


if __name__ == "__main__":
    unittest.main()
