"""What a careless or hostile use of the command meets: values that no case
could run refused by `plan` (exit 2, the key named), work bounded before it
starts, a closed output pipe, a byte-order mark, an output folder that cannot
be written, and what earlier runs left in the output folder."""

import json
import os
import subprocess
import unittest

from helpers import CAMPAIGN, Scratch, campaign_head, need_programs, run_campaign

HEAD = campaign_head("hostile", 4) + "\n[controllers.ostrel]\n"
CASE = '\n[[load_case]]\nname = "x"\ncondition = "ntm"\nspeeds = [8.0]\nduration = 60.0\n'


class Refused(unittest.TestCase):
    def setUp(self):
        need_programs(self)
        self.scratch = Scratch("hostile")
        self.addCleanup(self.scratch.remove)

    def plan(self, text, *options):
        return run_campaign(["plan", self.scratch.write("c.toml", text)] + list(options), timeout=60)

    def test_values_no_case_could_run_are_refused_by_plan(self):
        steps = '\n[[load_case]]\nname = "s"\ncondition = "steps"\nspeeds = [8.0]\nduration = 60.0\nsteps = '
        ramp = '\n[[load_case]]\nname = "r"\ncondition = "ramp"\nspeeds = [8.0]\nduration = 60.0\nramp_to = '
        controller = HEAD.replace("[controllers.ostrel]", "[controllers.ostrel]\nsim_options = {}")
        table = [
            (HEAD + CASE.replace("60.0", "1e9"), "load_case[0].duration: 1e+09 is above 86400"),
            (HEAD + CASE.replace("[8.0]", "[inf]"), "load_case[0].speeds[0]: inf is not a wind speed"),
            (HEAD + CASE.replace("[8.0]", "[1e300]"), "load_case[0].speeds[0]: 1e+300 is not a wind speed"),
            (HEAD + steps + "[[10.0, nan]]\n", "load_case[0].steps[0]: [10.0, nan] is not [time, speed change]"),
            (HEAD + steps + "[[10.0, 1e300]]\n", "load_case[0].steps[0]: 1e+300 m/s from 8 m/s is above 100"),
            (HEAD + ramp + "1e300\n", "load_case[0].ramp_to: 1e+300 is above 100"),
            (controller.format('["--duration", "5"]') + CASE, "sim_options: '--duration' is not an option"),
            (controller.format('["--out", "/tmp/x"]') + CASE, "sim_options: '--out' is not an option"),
            (controller.format('["--warp", "9"]') + CASE, "sim_options: '--warp' is not an option"),
            (controller.format('["--inertia", "-1"]') + CASE, "sim_options: --inertia '-1' is not a positive"),
            (controller.format('["--inertia"]') + CASE, "sim_options: --inertia has no value"),
            (HEAD + CASE.replace("duration", f"seeds = {2 ** 63 - 1}\nduration"), "load_case[0].seeds: "),
            (HEAD + CASE.replace("speeds = [8.0]", "bins = { from = 1, to = 99, step = 1e-6 }"),
             "load_case[0].bins.step: 98000001 wind speeds is more than 1000"),
            (HEAD + CASE.replace("duration", "seeds = 1000\nduration").replace("[8.0]", "[8.0, 9.0, 10.0, 11.0, "
                                                                                 "12.0, 13.0, 14.0, 15.0, 16.0, "
                                                                                 "17.0, 18.0, 19.0, 20.0, 21.0, "
                                                                                 "22.0, 23.0, 24.0, 25.0, 26.0, "
                                                                                 "27.0, 28.0]"),
             "load_case: 21000 cases is more than 20000; give --large"),
            (HEAD + CASE.replace('"ntm"', '"ecd"') + "directions = [1, -1]\n",
             "load_case[0].directions: the sim host's rotor sees no wind direction"),
            (HEAD.replace("[controllers.ostrel]", '[controllers.ostrel]\nparameters = "none.toml"') + CASE,
             "controllers.ostrel.parameters: file "),
            (HEAD.replace("[controllers.ostrel]", '[controllers.ostrel]\nparameters = "c.toml"') + CASE,
             "c.toml:2: [campaign]: unknown section"),
        ]
        for text, message in table:
            with self.subTest(message=message):
                run = self.plan(text)
                self.assertEqual(run.returncode, 2, run.stdout)
                self.assertIn(message, run.stdout)
                self.assertNotIn("Traceback", run.stdout)
        large = next(text for text, message in table if "give --large" in message)
        run = self.plan(large, "--large")
        self.assertEqual(run.returncode, 0, run.stdout[-300:])
        self.assertIn("21000 cases", run.stdout)

    def test_messages_quoting_a_bad_line_are_cut(self):
        """A 5000-character value in the campaign file, a 2000-character line
        of a wind file: the errors name the key or the file and line, in a few
        hundred characters."""
        controller = HEAD.replace("[controllers.ostrel]", '[controllers.ostrel]\nsim_options = ["--' + "x" * 5000
                                  + '", "1"]')
        run = self.plan(controller + CASE)
        self.assertEqual(run.returncode, 2, run.stdout[:300])
        self.assertIn("controllers.ostrel.sim_options: '--xxxx", run.stdout)
        self.assertIn("characters more", run.stdout)
        self.assertLess(len(run.stdout), 700)

        self.scratch.write("w.hh", "0 10 0 0 0 0.2 0 0\n5 10 0 0 0 0.2 0 0 " + "7" * 2000 + "\n20 12 0 0 0 0.2 0 0\n")
        file = self.scratch.write("f.toml", HEAD + '\n[[load_case]]\nname = "f"\ncondition = "file"\n'
                                  'file = "w.hh"\nspeeds = [10.0]\nduration = 20.0\n')
        out = os.path.join(self.scratch.path, "out")
        run = run_campaign(["run", file, "--out", out, "--workers", "1"])
        self.assertEqual(run.returncode, 1, run.stdout[:500])
        with open(os.path.join(out, "cases", "f-ostrel-v10-s1.json")) as f:
            error = json.load(f)["error"]
        self.assertIn("wind.hh:2:", error)
        self.assertIn("characters more", error)
        self.assertLess(len(error), 700)

    def test_a_byte_order_mark_is_read(self):
        path = os.path.join(self.scratch.path, "bom.toml")
        with open(path, "wb") as f:
            f.write(b"\xef\xbb\xbf" + (HEAD + CASE).encode())
        run = run_campaign(["plan", path], timeout=60)
        self.assertEqual(run.returncode, 0, run.stdout)
        self.assertIn("1 cases, 60 s simulated", run.stdout)

    def test_a_closed_pipe_ends_plan_quietly(self):
        file = self.scratch.write("c.toml", HEAD + CASE.replace("duration", "seeds = 600\nduration"))
        plan = subprocess.Popen([CAMPAIGN, "plan", file], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        plan.stdout.readline()
        plan.stdout.close()
        _, errors = plan.communicate(timeout=60)
        self.assertIn(plan.returncode, (0, 141))
        self.assertEqual(errors, b"")

    def test_an_output_folder_that_cannot_be_written_is_refused_before_any_case(self):
        file = self.scratch.write("c.toml", HEAD + CASE)
        a_file = self.scratch.write("a-file", "")
        read_only = os.path.join(self.scratch.path, "read-only")
        os.makedirs(read_only)
        os.chmod(read_only, 0o555)
        self.addCleanup(os.chmod, read_only, 0o755)
        for out in (a_file, os.path.join(a_file, "under"), read_only):
            if out == read_only and os.access(read_only, os.W_OK):
                continue  # a user who may write anywhere
            with self.subTest(out=out):
                run = run_campaign(["run", file, "--out", out, "--workers", "1"], timeout=60)
                self.assertEqual(run.returncode, 2, run.stdout)
                self.assertIn(f"--out {out}: cannot write there", run.stdout)
                self.assertNotIn("Traceback", run.stdout)
                self.assertNotIn("done", run.stdout)

    def test_what_earlier_runs_left_is_removed(self):
        """A temporary of a client killed while writing, and a plot of a campaign
        with channels this one has not."""
        out = os.path.join(self.scratch.path, "out")
        os.makedirs(os.path.join(out, "cases"))
        for name in (os.path.join("cases", ".x-ostrel-v8-s1.json.a1b2c3.tmp"), ".summary.csv.d4e5f6.tmp",
                     "load_envelope.png"):
            with open(os.path.join(out, name), "w") as f:
                f.write("left")
        text = HEAD + CASE + '\n[statistics]\nchannels = ["wind", "rotor_speed", "pitch", "electrical_power"]\n'
        run = run_campaign(["run", self.scratch.write("c.toml", text), "--out", out, "--workers", "1"])
        self.assertEqual(run.returncode, 0, run.stdout)
        self.assertEqual(sorted(os.listdir(os.path.join(out, "cases"))), ["x-ostrel-v8-s1.json"])
        left = sorted(os.listdir(out))
        self.assertNotIn("load_envelope.png", left)
        self.assertNotIn(".summary.csv.d4e5f6.tmp", left)
        self.assertIn("power_curve.png", left)


if __name__ == "__main__":
    unittest.main()
