"""The command on the embedded local cluster: plan, every wind condition, a
failing controller recorded while the others go on, workers' scratch folders
removed, bad files refused, and the progress bar on a terminal."""

import io
import json
import os
import unittest

from ostrel_campaign.engine import case_outcome, package_missing
from ostrel_campaign.hosts import CaseError
from ostrel_campaign.progress import Progress
from helpers import SIM, Scratch, campaign_head, need_programs, run_campaign

HEAD = campaign_head("local", 3)

CONDITIONS = HEAD + """
[controllers.ostrel]

[[load_case]]
name = "steady"
condition = "steady"
speeds = [8.0]
duration = 60.0

[[load_case]]
name = "ntm"
condition = "ntm"
speeds = [12.0]
seeds = 2
duration = 60.0
transient = 10.0

[[load_case]]
name = "etm"
condition = "etm"
speeds = [12.0]
duration = 60.0

[[load_case]]
name = "eog"
preset = "dlc2.3"
speeds = [12.0]
duration = 60.0
transient = 10.0
event_start = 20.0

[[load_case]]
name = "ecd"
preset = "dlc1.4"
speeds = [10.0]
duration = 60.0
transient = 10.0
event_start = 20.0

[[load_case]]
name = "ramp"
condition = "ramp"
speeds = [6.0]
ramp_to = 12.0
duration = 60.0

[[load_case]]
name = "steps"
condition = "steps"
speeds = [8.0]
steps = [[0.0, 0.0], [30.0, 3.0]]
duration = 60.0

[[load_case]]
name = "file"
condition = "file"
speeds = [10.0]
file = "wind.hh"
duration = 30.0
"""


class Local(unittest.TestCase):
    def setUp(self):
        need_programs(self)
        self.scratch = Scratch("local")
        self.addCleanup(self.scratch.remove)
        self.tmp = os.path.join(self.scratch.path, "tmp")
        os.makedirs(self.tmp)
        self.env = dict(os.environ, TMPDIR=self.tmp)

    def records(self, out):
        found = {}
        for name in os.listdir(os.path.join(out, "cases")):
            with open(os.path.join(out, "cases", name)) as f:
                r = json.load(f)
            found[r["id"]] = r
        return found

    def test_every_condition_runs_and_the_scratch_is_removed(self):
        self.scratch.write("wind.hh", "0 10 0 0 0 0.2 0 0\n20 12 0 0 0 0.2 0 0\n")
        file = self.scratch.write("c.toml", CONDITIONS)
        plan = run_campaign(["plan", file])
        self.assertEqual(plan.returncode, 0, plan.stdout)
        self.assertIn("9 cases, 510 s simulated", plan.stdout)
        self.assertIn("ecd-ostrel-v10-s1", plan.stdout)
        out = os.path.join(self.scratch.path, "out")
        run = run_campaign(["run", file, "--out", out, "--workers", "3"], env=self.env)
        self.assertEqual(run.returncode, 0, run.stdout)
        records = self.records(out)
        self.assertEqual(len(records), 9)
        winds = {r["definition"]["load_case"]: r["channels"]["wind"] for r in records.values()}
        self.assertEqual((winds["steady"]["min"], winds["steady"]["max"]), (8.0, 8.0))
        self.assertEqual((winds["steps"]["min"], winds["steps"]["max"]), (8.0, 11.0))
        self.assertEqual((winds["ramp"]["min"], winds["ramp"]["max"]), (6.0, 11.999))  # last step at 59.99 s
        self.assertEqual(winds["file"]["max"], 12.0)
        self.assertEqual(winds["ecd"]["max"], 25.0)
        self.assertGreater(winds["etm"]["std"], winds["ntm"]["std"])
        self.assertLess(winds["eog"]["min"], 12.0)
        self.assertGreater(winds["eog"]["max"], 12.0)
        self.assertEqual([n for n in os.listdir(self.tmp) if n.startswith("ostrel-case-")], [])
        # files written whole through a private temporary still get the usual mode
        umask = os.umask(0o022)
        os.umask(umask)
        for name in ("report.md", "results.csv", "summary.csv", "power_curve.png",
                     os.path.join("cases", "ntm-ostrel-v12-s1.json")):
            self.assertEqual(os.stat(os.path.join(out, name)).st_mode & 0o777, 0o666 & ~umask, name)
        with open(os.path.join(out, "plan.txt"), "w") as f:  # a file of the user's stays untouched
            f.write("mine")
        run = run_campaign(["run", file, "--out", out, "--workers", "3"], env=self.env)
        self.assertIn("9 case(s) already done, kept", run.stdout)
        with open(os.path.join(out, "plan.txt")) as f:
            self.assertEqual(f.read(), "mine")

    def test_a_failing_case_is_recorded_and_the_campaign_goes_on(self):
        file = self.scratch.write("f.toml", HEAD + """
            [controllers.good]
            [controllers.bad]
            sim_options = ["--wind-sensor-lag", "0.321"]

            [[load_case]]
            name = "ntm"
            condition = "ntm"
            speeds = [8.0, 12.0]
            duration = 60.0
            """.replace("\n            ", "\n"))
        # the "bad" controller's runs end as a refused option would
        failing = self.scratch.write("failing-sim", f"""#!/bin/sh
            case "$*" in *0.321*) echo "--wind-sensor-lag 0.321: refused by this build" >&2; exit 2;; esac
            exec "{SIM}" "$@"
            """.replace("\n            ", "\n"))
        os.chmod(failing, 0o755)
        out = os.path.join(self.scratch.path, "out")
        run = run_campaign(["run", file, "--out", out, "--workers", "2", "--sim", failing], env=self.env)
        self.assertEqual(run.returncode, 1, run.stdout)
        self.assertIn("2 case(s) failed:", run.stdout)
        self.assertIn("ntm-bad-v8-s1: ostrel-sim exited with status 2", run.stdout)
        records = self.records(out)
        self.assertEqual(sorted((i, r["status"]) for i, r in records.items()),
                         [("ntm-bad-v12-s1", "failed"), ("ntm-bad-v8-s1", "failed"),
                          ("ntm-good-v12-s1", "ok"), ("ntm-good-v8-s1", "ok")])
        self.assertIn("refused by this build", records["ntm-bad-v8-s1"]["error"])
        with open(os.path.join(out, "report.md")) as f:
            report = f.read()
        self.assertIn("## Failed cases", report)
        self.assertIn("`ntm-bad-v12-s1`", report)
        again = run_campaign(["run", file, "--out", out, "--workers", "2", "--sim", failing], env=self.env)
        self.assertEqual(again.returncode, 1)
        self.assertIn("2 case(s) already done, kept", again.stdout)
        self.assertEqual([n for n in os.listdir(self.tmp) if n.startswith("ostrel-case-")], [])

    def test_a_gust_shared_by_load_cases_runs_once(self):
        file = self.scratch.write("g.toml", HEAD + """
            [controllers.ostrel]

            [[load_case]]
            name = "DLC 2.3"
            preset = "dlc2.3"

            [[load_case]]
            name = "DLC 3.2"
            preset = "dlc3.2"
            """.replace("\n            ", "\n"))
        out = os.path.join(self.scratch.path, "out")
        run = run_campaign(["run", file, "--out", out, "--workers", "2"], env=self.env)
        self.assertEqual(run.returncode, 0, run.stdout)
        records = self.records(out)
        self.assertEqual(len(records), 7)
        for speed in (8, 12, 24):
            a, b = records[f"DLC_2.3-ostrel-v{speed}-s1"], records[f"DLC_3.2-ostrel-v{speed}-s1"]
            self.assertEqual((a["channels"], a["run"]), (b["channels"], b["run"]), speed)  # one run, both written
            self.assertNotEqual(a["hash"], b["hash"])
        self.assertEqual(len({json.dumps(r["run"], sort_keys=True) for r in records.values()}), 4)
        # a load case added later takes the run already done
        with open(file, "a") as f:
            f.write('\n[[load_case]]\nname = "DLC 4.2"\npreset = "dlc4.2"\n')
        again = run_campaign(["run", file, "--out", out, "--workers", "2"], env=self.env)
        self.assertEqual(again.returncode, 0, again.stdout)
        self.assertIn("a run of an earlier case", again.stdout)
        self.assertEqual(self.records(out)["DLC_4.2-ostrel-v4-s1"]["run"], records["DLC_3.2-ostrel-v4-s1"]["run"])

    def test_bad_files_and_options_exit_2_naming_the_key(self):
        for text, message in ((HEAD + "[controllers.a]\n[[load_case]]\nname = 'x'\ncondition = 'ntm'\n"
                               "speeds = [8]\nduration = 60\nseeds = 0\n", "load_case[0].seeds: 0 is below 1"),
                              ("[campaign]\nhost = 'sim'\n", "turbine: missing")):
            with self.subTest(message=message):
                run = run_campaign(["run", self.scratch.write("bad.toml", text)])
                self.assertEqual(run.returncode, 2, run.stdout)
                self.assertIn(message, run.stdout)
                self.assertIn("bad.toml", run.stdout)
        self.assertEqual(run_campaign(["run", "x.toml", "--workers", "0"]).returncode, 2)


class FakeFuture:
    """A completed case's future as the engine sees it: a status, and a result
    that result() returns or an exception it raises."""

    def __init__(self, status, result=None, exception=None):
        self.status, self._result, self._exception = status, result, exception

    def result(self):
        if self._exception is not None:
            raise self._exception
        return self._result

    def exception(self):
        return self._exception


class Outcome(unittest.TestCase):
    def test_a_result_lost_with_its_worker_is_waited_for(self):
        result = dict(channels={}, run=dict(seconds=1.0))
        for status in ("finished", "lost", "pending"):
            with self.subTest(status=status):
                self.assertEqual(case_outcome(FakeFuture(status, result)), (result, None))

    def test_failures_keep_their_message(self):
        cases = ((FakeFuture("error", exception=CaseError("ostrel-sim exited with status 2: bad")),
                  "ostrel-sim exited with status 2: bad"),
                 (FakeFuture("lost", exception=RuntimeError("worker died three times")),
                  "RuntimeError: worker died three times"))
        for future, message in cases:
            with self.subTest(message=message):
                self.assertEqual(case_outcome(future), (None, message))


class PackageMissing(unittest.TestCase):
    def test_a_worker_without_the_package_is_the_clusters_fault(self):
        for exception, missing in ((ModuleNotFoundError("No module named 'ostrel_campaign'",
                                                        name="ostrel_campaign"), True),
                                   (ModuleNotFoundError("No module named 'ostrel_campaign.hosts'",
                                                        name="ostrel_campaign.hosts"), True),
                                   (ModuleNotFoundError("No module named 'numpy'", name="numpy"), False),
                                   (CaseError("ostrel-sim exited with status 2: bad"), False)):
            with self.subTest(exception=str(exception)):
                self.assertEqual(package_missing(FakeFuture("error", exception=exception)), missing)


class FakeTerminal(io.StringIO):
    def isatty(self):
        return True


class ProgressBar(unittest.TestCase):
    def test_bar_shows_done_failed_running_and_time_left(self):
        stream = FakeTerminal()
        p = Progress(4, stream)
        p.draw(running=2)
        self.assertIn("0 done, 0 failed, 2 running, 4 left, ? to go", stream.getvalue())
        p.finished(dict(id="a"), 1.0, "w")
        p.failed_case(dict(id="b"), "boom\ntrace")
        self.assertIn("FAILED b: boom\n", stream.getvalue())
        self.assertRegex(stream.getvalue().splitlines()[-1], r"\[#+-+\] 1 done, 1 failed, 2 running, 2 left, "
                                                             r"\d+:\d\d:\d\d to go$")
        p.close()
        self.assertIn("1 done, 1 failed in ", stream.getvalue())

    def test_one_line_a_case_elsewhere(self):
        stream = io.StringIO()
        p = Progress(2, stream, skipped=3)
        p.finished(dict(id="a"), 1.25, "host:1")
        self.assertEqual(stream.getvalue(), "3 case(s) already done, kept\ndone   a (1.2 s on host:1) [1/2]\n")


if __name__ == "__main__":
    unittest.main()
