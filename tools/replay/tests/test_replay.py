"""Tests of ostrel-replay, run by CTest (tools/replay/tests/CMakeLists.txt).

The environment names what is tested: OSTREL_REPLAY (the tool),
OSTREL_REPLAY_LAUNCHER (an emulator to run it with, may be empty),
OSTREL_LIBRARY (the controller library), OSTREL_PARTIAL_LIBRARY (a library
lacking some of the controller's symbols) and OSTREL_GOLDEN_DIR (the golden
trajectories).
"""
import csv
import errno
import io
import itertools
import math
import os
import queue
import shlex
import struct
import subprocess
import tempfile
import threading
import time
import unittest

TOOL = os.environ.get("OSTREL_REPLAY", "")
LAUNCHER = shlex.split(os.environ.get("OSTREL_REPLAY_LAUNCHER", ""))
LIBRARY = os.environ.get("OSTREL_LIBRARY", "")
PARTIAL_LIBRARY = os.environ.get("OSTREL_PARTIAL_LIBRARY", "")
GOLDEN_DIR = os.environ.get("OSTREL_GOLDEN_DIR", "")

VALUES = ("RotorSpeed", "WindSpeed", "PitchCmd", "TorqueCmd")
BITS = tuple(name + "_bits" for name in VALUES)


def bits_of(value):
    return "%016x" % struct.unpack("<Q", struct.pack("<d", value))[0]


def from_bits(text):
    return struct.unpack("<d", struct.pack("<Q", int(text, 16)))[0]


def same_bits(a, b):
    """Exact equality of two bit patterns; any NaN equals any NaN."""
    return a == b or (math.isnan(from_bits(a)) and math.isnan(from_bits(b)))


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
    """The step rows of a golden trajectory up to its second `init` row."""
    with open(os.path.join(GOLDEN_DIR, "golden_%s.csv" % name), newline="") as f:
        lines = [line for line in f if not line.startswith("#")]
    steps = []
    inits = 0
    for row in csv.DictReader(lines):
        if row["action"] == "init":
            inits += 1
            if inits > 1:
                break
        else:
            steps.append(row)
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
                    rotor = from_bits(step["RotorSpeed_bits"])
                    wind = from_bits(step["WindSpeed_bits"])
                    lines.append("%.2f,%r,%r" % ((k + 1) * 0.01, rotor, wind))
                result = self.replay_file("\n".join(lines) + "\n", "--hex")
                self.assertSucceeded(result)
                header, rows = output_rows(result.stdout)
                self.assertEqual(header, ["time"] + list(VALUES) + list(BITS))
                self.assertEqual(len(rows), len(steps))
                for k, (cells, step) in enumerate(zip(rows, steps)):
                    row = dict(zip(header, cells))
                    self.assertEqual(row["time"], "%.2f" % ((k + 1) * 0.01))
                    for value in VALUES:
                        expected = step[value + "_bits"]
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
        ("too many cells", "0.03,4.5,10,7", "4 cells, the header has 3 cells"),
        ("too few cells", "0.03,4.5", "2 cells, the header has 3 cells"),
        ("empty line", "", "1 cell, the header has 3 cells"),
        ("decimal comma", "0.03,4,5,10", "4 cells, the header has 3 cells"),
        ("open quote", '"0.03,4.5,10', "column 1: quoted cell not closed on its line"),
        ("text after quote", '"0.03"x,4.5,10', "column 1: text after the closing quote"),
    ]

    # (what, input, message after "FILE:")
    HEADER_FAULTS = [
        ("no RotorSpeed", "time,WindSpeed\n0.01,9\n", "1: the header has no column RotorSpeed"),
        ("no WindSpeed", "RotorSpeed,time\n4.5,0.01\n", "1: the header has no column WindSpeed"),
        ("name in another case", "rotorspeed,WindSpeed\n4.5,9\n", "1: the header has no column RotorSpeed"),
        ("twice", "RotorSpeed,WindSpeed,RotorSpeed\n", "1: column RotorSpeed appears twice (columns 1 and 3)"),
        ("empty name", "time,,RotorSpeed,WindSpeed\n", "1: column 2: empty column name"),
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
        self.assertFailed(result, "%s:3: 1 cell, the header has 2 cells; the 1 row before it is written" % path)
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
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(mention, result.stderr.decode("utf-8"))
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
            ("missing file", absent, "cannot load library " + absent),
            ("not a library", not_a_library, "cannot load library " + not_a_library),
            ("missing symbols", PARTIAL_LIBRARY,
             "library %s does not export Ostrel_step, Ostrel_terminate, Ostrel_Y" % PARTIAL_LIBRARY),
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

    def test_output_file_keeps_the_rows_before_a_fault(self):
        output = os.path.join(self.folder.name, "out.csv")
        result = self.replay_file(self.INPUT + "0.04,bad,10\n", "-o", output)
        self.assertNotEqual(result.returncode, 0)
        with open(output, "rb") as f:
            self.assertEqual(len(as_dicts(f.read())), 3)

    def test_output_that_cannot_be_opened(self):
        output = os.path.join(self.folder.name, "no-such-folder", "out.csv")
        result = self.replay_file(self.INPUT, "-o", output)
        self.assertNotEqual(result.returncode, 0)
        self.assertTrue(result.stderr.decode("utf-8").startswith("ostrel-replay: cannot open output " + output))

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


if __name__ == "__main__":
    unittest.main()
