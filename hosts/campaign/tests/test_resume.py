"""An interrupted client keeps every finished case whole; a rerun skips them,
runs the rest, and ends with the results of an uninterrupted campaign;
--force runs every case again."""

import json
import os
import signal
import subprocess
import time
import unittest

from helpers import CAMPAIGN, Scratch, campaign_head, need_programs, run_campaign
from test_cluster import results

FILE = campaign_head("resume", 5) + """
[controllers.ostrel]

[[load_case]]
name = "DLC 1.2"
condition = "ntm"
speeds = [5.0, 9.0, 13.0, 17.0]
seeds = 3
duration = 900.0
transient = 60.0
"""


def case_files(out):
    folder = os.path.join(out, "cases")
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


def finished_case_files(out):
    return [name for name in case_files(out) if name.endswith(".json") and not name.startswith(".")]


class Resume(unittest.TestCase):
    def setUp(self):
        need_programs(self)
        self.scratch = Scratch("resume")
        self.addCleanup(self.scratch.remove)
        self.file = self.scratch.write("campaign.toml", FILE)

    def test_interrupt_then_resume(self):
        out = os.path.join(self.scratch.path, "out")
        client = subprocess.Popen([CAMPAIGN, "run", self.file, "--out", out, "--workers", "2"],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        deadline = time.monotonic() + 60.0
        while len(finished_case_files(out)) < 3 and time.monotonic() < deadline and client.poll() is None:
            time.sleep(0.02)
        client.send_signal(signal.SIGINT)
        output, _ = client.communicate(timeout=60)
        self.assertEqual(client.returncode, 130, output)
        self.assertIn("interrupted", output)
        kept = case_files(out)
        self.assertTrue(3 <= len(kept) < 12, kept)
        self.assertTrue(all(name.endswith(".json") for name in kept), f"a temporary was left behind: {kept}")
        before = {}
        for name in kept:
            with open(os.path.join(out, "cases", name)) as f:
                before[name] = f.read()
            self.assertEqual(json.loads(before[name])["status"], "ok")

        again = run_campaign(["run", self.file, "--out", out, "--workers", "2"])
        self.assertEqual(again.returncode, 0, again.stdout)
        self.assertIn(f"{len(kept)} case(s) already done, kept", again.stdout)
        self.assertIn(f"{12 - len(kept)} done, 0 failed", again.stdout)
        for name, text in before.items():
            with open(os.path.join(out, "cases", name)) as f:
                self.assertEqual(f.read(), text, f"{name} was run again")

        fresh = os.path.join(self.scratch.path, "fresh")
        self.assertEqual(run_campaign(["run", self.file, "--out", fresh, "--workers", "2"]).returncode, 0)
        self.assertEqual(results(out), results(fresh))

        forced = run_campaign(["run", self.file, "--out", out, "--workers", "2", "--force"])
        self.assertEqual(forced.returncode, 0, forced.stdout)
        self.assertIn("12 done, 0 failed", forced.stdout)
        self.assertEqual(results(out), results(fresh))

    def test_ctrl_c_on_a_large_campaign_ends_at_once_in_one_line(self):
        """Ctrl-C as a terminal sends it, to the whole process group (the local
        cluster's workers too): the 600 cases left are cancelled in one call."""
        large = self.file.replace("campaign.toml", "large.toml")
        with open(large, "w") as f:
            f.write(FILE.replace("seeds = 3", "seeds = 150").replace("900.0", "300.0"))
        out = os.path.join(self.scratch.path, "large")
        client = subprocess.Popen([CAMPAIGN, "run", large, "--out", out, "--workers", "2"], stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, text=True, start_new_session=True)
        deadline = time.monotonic() + 60.0
        while len(finished_case_files(out)) < 3 and time.monotonic() < deadline and client.poll() is None:
            time.sleep(0.02)
        os.killpg(client.pid, signal.SIGINT)
        output, _ = client.communicate(timeout=60)
        self.assertEqual(client.returncode, 130, output)
        done = len(finished_case_files(out))
        lines = [line for line in output.splitlines() if line.startswith("ostrel-campaign:")]
        self.assertEqual(lines, [f"ostrel-campaign: interrupted; {done} of 600 cases are done in "
                                 f"{os.path.join(out, 'cases')}; resume with: ostrel-campaign run {large} --out "
                                 f"{out} --workers 2"])
        self.assertNotIn("Traceback", output)

    def test_a_changed_definition_runs_again(self):
        out = os.path.join(self.scratch.path, "out")
        short = self.file.replace("campaign.toml", "short.toml")
        with open(short, "w") as f:
            f.write(FILE.replace("seeds = 3", "seeds = 1").replace("900.0", "200.0"))
        self.assertEqual(run_campaign(["run", short, "--out", out, "--workers", "2"]).returncode, 0)
        with open(short, "w") as f:
            f.write(FILE.replace("seeds = 3", "seeds = 1").replace("900.0", "201.0"))
        rerun = run_campaign(["run", short, "--out", out, "--workers", "2"])
        self.assertEqual(rerun.returncode, 0, rerun.stdout)
        self.assertNotIn("already done", rerun.stdout)
        self.assertIn("4 done, 0 failed", rerun.stdout)


if __name__ == "__main__":
    unittest.main()
