"""Careless and hostile uses of ostrel-sim, each ending with its exit status
and its message, every input file unchanged, no partial output left and the
output folder holding the files of one run only. Run by CTest
(hosts/sim/tests/CMakeLists.txt) with OSTREL_SIM naming the program.
"""
import hashlib
import os
import pty
import re
import resource
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "kit"))
from stop_while_writing import stop_while_writing  # noqa: E402

SIM = os.environ.get("OSTREL_SIM", "")
OUTPUTS = ["ostrel-sim.csv", "ostrel-sim.png", "summary.txt"]


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def longest_digit_run(text):
    return max((len(run) for run in re.findall(r"\d+", text)), default=0)


class SimCase(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="ostrel-sim-hostile-")
        self.addCleanup(self.folder.cleanup)
        self.out = os.path.join(self.folder.name, "out")

    def write(self, name, data):
        path = os.path.join(self.folder.name, name)
        with open(path, "wb") as f:
            f.write(data.encode("utf-8") if isinstance(data, str) else data)
        return path

    def run_sim(self, args, **popen):
        popen.setdefault("stdout", subprocess.PIPE)
        popen.setdefault("stderr", subprocess.PIPE)
        result = subprocess.run([SIM] + args, stdin=subprocess.DEVNULL, timeout=300, **popen)
        return result.returncode, (result.stdout or b"").decode("utf-8", "replace"), \
            (result.stderr or b"").decode("utf-8", "replace")

    def previous_run(self):
        """A finished run in the output folder, with its plot: what a rerun must replace or keep whole."""
        code, _, err = self.run_sim(["--wind-constant", "9", "--duration", "5", "--out", self.out, "-q"])
        self.assertEqual(code, 0, err)
        self.assertEqual(sorted(os.listdir(self.out)), OUTPUTS)
        return {name: digest(os.path.join(self.out, name)) for name in OUTPUTS}

    def folder_digests(self):
        return {name: digest(os.path.join(self.out, name)) for name in sorted(os.listdir(self.out))}

    def assertNoPartial(self):
        for root, _, names in os.walk(self.folder.name):
            self.assertEqual([n for n in names if ".partial" in n], [], root)


class HostileInputs(SimCase):

    def test_refused_before_the_run(self):
        one_point = self.write("one.csv", "time,speed\n0,8\n")
        milliseconds = self.write("ms.csv", "time_ms,speed\n0,8\n600000,9\n")
        backwards = self.write("back.csv", "\ufefftime\tspeed\r\n0\t8\r\n60\t9\r\n# late\r\n59.99\t9\r\n")
        hidden = self.write("hidden.hh", "! hub wind\n0 8 0 0 0 0 0 0\n60 9\u00a0 0 0 0 0 0 0\n")
        far = self.write("far.csv", "0,8\n9.3e16,9\n")
        short = self.write("short.csv", "0,8\n0.004,9\n")
        utf16 = self.write("utf16.csv", "time,speed\n0,8\n60,9\n".encode("utf-16"))
        long_line = self.write("long.csv", "0,8\n60," + "nine " * 100000 + "x\n")
        # (what, arguments, exit status, message, or None for no output folder at all)
        cases = [
            ("infinite duration", ["--wind-constant", "8", "--duration", "inf"], 2,
             'ostrel-sim: --duration: "inf" is not a finite number'),
            ("duration beyond binary64", ["--wind-constant", "8", "--duration", "1e400"], 2,
             'ostrel-sim: --duration: "1e400" is out of the range of binary64'),
            ("NaN inertia", ["--inertia", "nan"], 2, 'ostrel-sim: --inertia: "nan" is not a finite number'),
            ("NaN sensor lag", ["--speed-sensor-lag", "NaN"], 2,
             'ostrel-sim: --speed-sensor-lag: "NaN" is not a finite number'),
            ("huge hub height", ["--hub-height", "1e999"], 2,
             'ostrel-sim: --hub-height: "1e999" is out of the range of binary64'),
            ("one-point wind file", ["--wind-file", one_point], 1,
             "ostrel-sim: %s: the wind ends at 0 s, so the run would have no length" % one_point),
            ("wind file in milliseconds", ["--wind-file", milliseconds], 2,
             "ostrel-sim: the run would write a CSV of up to 11 GB (60000001 rows for 600000 s), above the limit "
             "of 4.0 GB"),
            ("a year", ["--wind-constant", "8", "--duration", "31536000"], 2,
             'ostrel-sim: --duration: "31536000" is out of its range, from 0.01 to 1e+07 s'),
            ("a hundred days", ["--wind-constant", "8", "--duration", "8640000"], 2,
             "ostrel-sim: the run would write a CSV of up to 159 GB (864000001 rows for 8640000 s), above the "
             "limit of 4.0 GB"),
            ("steps that end in 3 billion years", ["--wind-steps", "0:8,9.3e16:9", "--write-every", "1000000",
                                                   "--max-csv-size", "1PB"], 2,
             "ostrel-sim: the run would simulate 9.3e+16 s, more than the 10000000 s a run may (1e9 steps): give a "
             "shorter --duration"),
            ("wind file that ends in 3 billion years", ["--wind-file", far, "--write-every", "1000000"], 2,
             "ostrel-sim: the run would simulate 9.3e+16 s, more than the 10000000 s a run may"),
            ("wind file shorter than a step", ["--wind-file", short], 2,
             "ostrel-sim: the run would simulate 0.004 s, less than one step of 0.01 s: give a longer --duration"),
            ("less than a step", ["--wind-constant", "8", "--duration", "0.004"], 2,
             'ostrel-sim: --duration: "0.004" is out of its range, from 0.01 to 1e+07 s'),
            ("absurd wind", ["--wind-constant", "1e300"], 2,
             'ostrel-sim: --wind-constant: "1e300" is out of its range, from 0 to 100 m/s'),
            ("a rotor of no inertia", ["--inertia", "1e-300"], 2,
             'ostrel-sim: --inertia: "1e-300" is out of its range, from 1000 to 1e+13 kg m^2'),
            ("negative seed", ["--seed", "-1"], 2,
             'ostrel-sim: --seed: "-1" is not a whole number from 0 to 2^64 - 1'),
            ("negative CSV limit", ["--max-csv-size", "-1"], 2,
             'ostrel-sim: --max-csv-size: "-1" is not a size from 0 bytes to 1 PB'),
            ("UTF-16 wind file", ["--wind-file", utf16], 1,
             "ostrel-sim: %s:1: the text is UTF-16 (byte-order mark FF FE); save it as UTF-8" % utf16),
            ("wind file of one endless line", ["--wind-file", "/dev/zero", "--wind-format", "csv"], 1,
             "ostrel-sim: /dev/zero:1: a line longer than 1048576 bytes (is this a text file?)"),
            ("a 500 kB line in a wind file", ["--wind-file", long_line], 1,
             'ostrel-sim: %s:2: column 2: "%s..." (500001 bytes) is not a number' % (long_line, "nine " * 24)),
            ("wind file whose time goes back", ["--wind-file", backwards], 1,
             'ostrel-sim: %s:5: column 1: time "59.99" s does not follow the previous time "60" s' % backwards),
            ("wind file with a no-break space after a number", ["--wind-file", hidden], 1,
             'ostrel-sim: %s:3: column 2: "9<U+00A0>" is not a number' % hidden),
            ("ten days and more of turbulence", ["--wind-turbulent", "12:0.1", "--duration", "864001"], 2,
             "ostrel-sim: --duration: 864001 s of turbulent wind is longer than the 864000 s generated at most"),
        ]
        for what, args, status, message in cases:
            with self.subTest(what):
                inputs = {path: digest(path) for path in (one_point, milliseconds, backwards, hidden, far, short, utf16,
                                                          long_line)}
                code, out, err = self.run_sim(args + ["--out", self.out, "--no-plot"])
                self.assertEqual(code, status, err)
                self.assertTrue(err.startswith(message), err)
                self.assertLess(longest_digit_run(err), 20, err)
                self.assertFalse(os.path.exists(self.out))
                self.assertEqual({path: digest(path) for path in inputs}, inputs)

    def test_the_run_is_stated_before_it_starts(self):
        code, out, err = self.run_sim(["--wind-constant", "8", "--duration", "30", "--out", self.out, "--no-plot"])
        self.assertEqual(code, 0, err)
        self.assertTrue(out.startswith("Run: 30 s simulated in 3000 steps of 0.01 s; ostrel-sim.csv: 3001 rows, "
                                       "at most "), out)
        size = os.path.getsize(os.path.join(self.out, "ostrel-sim.csv"))
        stated = re.search(r"at most (\d+) kB", out)
        self.assertIsNotNone(stated, out)
        self.assertLessEqual(size, int(stated.group(1)) * 1000 + 500)

    def test_limit_can_be_raised(self):
        code, _, err = self.run_sim(["--wind-constant", "8", "--duration", "30", "--max-csv-size", "100kB",
                                     "--out", self.out, "--no-plot", "-q"])
        self.assertEqual(code, 2)
        self.assertIn("above the limit of 100 kB", err)
        code, _, err = self.run_sim(["--wind-constant", "8", "--duration", "30", "--max-csv-size", "1MB",
                                     "--out", self.out, "--no-plot", "-q"])
        self.assertEqual(code, 0, err)

    def test_wind_files_as_people_write_them(self):
        plain = self.write("plain.csv", "0,6\n50,9\n100,7\n")
        variants = [
            self.write("bom.csv", "\ufeff0,6\n50,9\n100,7\n"),
            self.write("tabs.csv", "time\tspeed\r\n# from the mast\r\n0\t6\r\n50\t9\r\n100\t7\r\n"),
        ]
        runs = []
        for path in [plain] + variants:
            out = os.path.join(self.folder.name, os.path.basename(path) + "-out")
            code, _, err = self.run_sim(["--wind-file", path, "--out", out, "--no-plot", "-q"])
            self.assertEqual(code, 0, err)
            runs.append(digest(os.path.join(out, "ostrel-sim.csv")))
        self.assertEqual(runs, [runs[0]] * len(runs))

    def test_invisible_characters_in_a_wind_file_are_shown(self):
        wind = self.write("nbsp.csv", "0,6\n50,9\u00a0\n")
        code, _, err = self.run_sim(["--wind-file", wind, "--out", self.out, "--no-plot"])
        self.assertEqual(code, 1)
        self.assertEqual(err, 'ostrel-sim: %s:2: column 2: "9<U+00A0>" is not a number\n' % wind)

    def test_an_output_that_is_an_input_is_refused(self):
        before = self.previous_run()
        wind = os.path.join(self.out, "summary.txt")
        linked = os.path.join(self.folder.name, "wind.csv")
        os.symlink(wind, linked)
        for given in (wind, linked):
            with self.subTest(given):
                code, _, err = self.run_sim(["--wind-file", given, "--wind-format", "csv", "--out", self.out])
                self.assertEqual(code, 1)
                self.assertEqual(err, "ostrel-sim: the output %s is the wind file %s; choose another --out folder\n"
                                 % (wind, given))
                self.assertEqual(self.folder_digests(), before)

    def test_a_written_wind_file_that_is_the_wind_input_is_refused(self):
        wind = self.write("wind.csv", "time,speed\n0,8\n60,9\n")
        before = digest(wind)
        code, _, err = self.run_sim(["--wind-file", wind, "--write-wind", wind])
        self.assertEqual(code, 1, err)
        self.assertEqual(err, "ostrel-sim: the output %s is the wind file %s; choose another --write-wind file\n"
                         % (wind, wind))
        self.assertEqual(digest(wind), before)
        self.assertNoPartial()

    def test_rerun_without_plot_removes_the_earlier_plot(self):
        self.previous_run()
        code, _, err = self.run_sim(["--wind-constant", "11", "--duration", "5", "--out", self.out, "--no-plot",
                                     "-q"])
        self.assertEqual(code, 0, err)
        self.assertEqual(sorted(os.listdir(self.out)), ["ostrel-sim.csv", "summary.txt"])

    def test_failed_plot_leaves_no_earlier_plot(self):
        self.previous_run()
        failing = self.write("failing_plot.py", "import sys\nsys.exit(3)\n")
        code, _, err = self.run_sim(["--wind-constant", "11", "--duration", "5", "--out", self.out, "-q",
                                     "--plot-script", failing])
        self.assertEqual(code, 1)
        self.assertIn("the plot script %s failed (exit status 3" % failing, err)
        self.assertIn("ostrel-sim.csv and %s are written, no plot" % os.path.join(self.out, "summary.txt"), err)
        self.assertEqual(sorted(os.listdir(self.out)), ["ostrel-sim.csv", "summary.txt"])
        self.assertNoPartial()

    def test_output_folder_that_is_a_file(self):
        path = self.write("not-a-folder", "x")
        code, _, err = self.run_sim(["--wind-constant", "8", "--duration", "5", "--out", path, "--no-plot"])
        self.assertEqual(code, 1)
        self.assertTrue(err.startswith("ostrel-sim: %s: cannot create the output folder" % path), err)
        with open(path) as f:
            self.assertEqual(f.read(), "x")

    def test_file_size_limit_leaves_the_earlier_run_whole(self):
        before = self.previous_run()

        def limit_file_size():
            resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 20, 1 << 20))
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)

        code, _, err = self.run_sim(["--wind-constant", "12", "--duration", "600", "--out", self.out, "-q"],
                                    preexec_fn=limit_file_size)
        self.assertEqual(code, 1, err)
        self.assertRegex(err, r"^ostrel-sim: %s: cannot write: File too large; stopped after [\d.]+ of 600.00 s "
                              r"simulated, no output written\n$" % re.escape(os.path.join(self.out, "ostrel-sim.csv")))
        self.assertEqual(self.folder_digests(), before)
        self.assertNoPartial()

    STOPS = [(signal.SIGINT, "interrupted"), (signal.SIGTERM, "stopped by SIGTERM"),
             (signal.SIGHUP, r"stopped by SIGHUP \(its terminal closed\)")]

    def test_stopped_by_a_signal(self):
        for stop, said in self.STOPS:
            with self.subTest(signal=stop.name):
                before = self.previous_run()
                process = subprocess.Popen([SIM, "--wind-turbulent", "12:0.1", "--duration", "500000",
                                            "--write-every", "10", "--out", self.out, "-q", "--max-csv-size", "10GB"],
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                err = stop_while_writing(self, process, self.out, stop, 0.3)
                self.assertEqual(process.returncode, -stop)
                self.assertRegex(err.decode(), r"^\nostrel-sim: %s after \d+ steps simulated; partial outputs "
                                               r"removed\n$" % said)
                self.assertEqual(self.folder_digests(), before)
                self.assertNoPartial()

    def test_stopped_while_the_plot_is_drawn(self):
        """The whole run was simulated and says so; the plot process ends with the tool; the folder keeps the
        earlier run whole, not the new CSV beside the old PNG."""
        ready = os.path.join(self.folder.name, "plot-ready")
        slow = self.write("slow_plot.py", "import os, sys, time\nsys.stdin.read()\n"
                                          "open(%r, 'w').write(str(os.getpid()))\ntime.sleep(60)\n" % ready)
        for stop, said in self.STOPS:
            with self.subTest(signal=stop.name):
                before = self.previous_run()
                if os.path.exists(ready):
                    os.remove(ready)
                process = subprocess.Popen([SIM, "--wind-constant", "12", "--duration", "30", "--out", self.out,
                                            "-q", "--plot-script", slow], stdout=subprocess.PIPE,
                                           stderr=subprocess.PIPE)
                try:
                    deadline = time.monotonic() + 60
                    while not (os.path.exists(ready) and os.path.getsize(ready) > 0):
                        self.assertLess(time.monotonic(), deadline, "the plot script never got its data")
                        time.sleep(0.01)
                    with open(ready) as f:
                        plotter = int(f.read())
                    process.send_signal(stop)
                    err = process.communicate(timeout=60)[1].decode()
                finally:
                    if process.poll() is None:
                        process.kill()
                        process.wait()
                self.assertEqual(process.returncode, -stop)
                self.assertEqual(err, "\nostrel-sim: %s while drawing the plot after 3000 steps simulated; "
                                      "partial outputs removed\n" % said.replace("\\", ""))
                self.assertEqual(self.folder_digests(), before)
                self.assertNoPartial()
                deadline = time.monotonic() + 10
                while os.path.exists("/proc/%d" % plotter) and not self.is_zombie(plotter):
                    self.assertLess(time.monotonic(), deadline, "the plot process outlived the tool")
                    time.sleep(0.01)

    @staticmethod
    def is_zombie(pid):
        try:
            with open("/proc/%d/stat" % pid) as f:
                return f.read().rsplit(")", 1)[1].split()[0] == "Z"
        except OSError:
            return True


class Progress(SimCase):
    ARGS = ["--wind-constant", "12", "--duration", "40000", "--write-every", "1000", "--no-plot"]

    def test_quiet_when_standard_error_is_not_a_terminal(self):
        code, out, err = self.run_sim(self.ARGS + ["--out", self.out])
        self.assertEqual((code, err), (0, ""))

    def test_shown_on_a_terminal_and_kept_out_of_the_files(self):
        primary, secondary = pty.openpty()
        try:
            code, out, _ = self.run_sim(self.ARGS + ["--out", self.out], stderr=secondary)
            os.close(secondary)
            secondary = None
            shown = b""
            try:
                while True:
                    chunk = os.read(primary, 65536)
                    if not chunk:
                        break
                    shown += chunk
            except OSError:
                pass
        finally:
            os.close(primary)
            if secondary is not None:
                os.close(secondary)
        self.assertEqual(code, 0)
        self.assertRegex(shown.decode(), r"\r\s*\d+\.\d%  \d+ of 40000 s simulated, \d+x real time")
        self.assertNotIn("simulated,", out)
        with open(os.path.join(self.out, "ostrel-sim.csv")) as f:
            self.assertNotIn("real time", f.read())


if __name__ == "__main__":
    unittest.main()
