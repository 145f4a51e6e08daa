"""A controller on a parameter set file and with the supervisor: the set and
the setting reach the host, the set's fingerprint and the supervisor's trip
land in the case's result, a changed set file or setting runs the case
again, and a set file the reader refuses fails `plan`. The DISCON adapter's
parameter file as the openfast host rewrites it."""

import csv
import json
import os
import subprocess
import unittest

from ostrel_campaign import config
from ostrel_campaign.adapter_input import is_adapter_input, setting_value, with_settings
from helpers import HERE, SIM, Scratch, campaign_head, need_programs, run_campaign

BUILTIN_FILE = os.path.join(HERE, "..", "..", "..", "parameters", "ostrel-builtin.toml")

# A wind step from 8 to 20 m/s at 120 s overspeeds the built-in rotor (the
# supervisor trips at 122.98 s, the simulator's page says).
CAMPAIGN = campaign_head("parameters", 5) + """
[controllers.bare]

[controllers.supervised]
supervisor = true

[controllers.builtin_file]
parameters = "builtin.toml"
supervisor = true

[controllers.slow_pitch]
parameters = "slow.toml"
supervisor = true

[[load_case]]
name = "step"
condition = "steps"
speeds = [8.0]
steps = [[120.0, 12.0]]
duration = 130.0
"""


def read_builtin():
    with open(BUILTIN_FILE) as f:
        return f.read()


def slow_pitch_set():
    """The built-in set with a pitch rate of 2 instead of 3 degrees a second."""
    text = read_builtin()
    assert "MaxPitchIncrement = 0.03 " in text
    return text.replace("MaxPitchIncrement = 0.03 ", "MaxPitchIncrement = 0.02 ")


def sim_fingerprint(path, folder):
    """The fingerprint ostrel-sim itself prints for a set file."""
    out = os.path.join(folder, "fingerprint-run")
    subprocess.run([SIM, "--parameters", path, "--duration", "0.01", "-q", "--no-plot", "--out", out], check=True)
    with open(os.path.join(out, "summary.txt")) as f:
        line = next(line for line in f if line.startswith("Parameters: "))
    return line.rsplit(" ", 1)[1].strip()


class OnTheSimHost(unittest.TestCase):
    def setUp(self):
        need_programs(self)
        self.scratch = Scratch("parameters")
        self.addCleanup(self.scratch.remove)
        self.scratch.write("builtin.toml", read_builtin())
        self.scratch.write("slow.toml", slow_pitch_set())
        self.file = self.scratch.write("c.toml", CAMPAIGN)
        self.out = os.path.join(self.scratch.path, "out")

    def run_campaign(self):
        run = run_campaign(["run", self.file, "--out", self.out, "--workers", "2"])
        self.assertEqual(run.returncode, 0, run.stdout)
        records = {}
        for name in os.listdir(os.path.join(self.out, "cases")):
            with open(os.path.join(self.out, "cases", name)) as f:
                record = json.load(f)
            records[record["definition"]["controller"]["name"]] = record
        return records

    def states(self):
        run = run_campaign(["plan", self.file, "--out", self.out])
        self.assertEqual(run.returncode, 0, run.stdout)
        return {line.split()[2]: line.split()[-1] for line in run.stdout.splitlines()[1:-1]}

    def test_the_set_and_the_supervisor_reach_the_host_and_the_result(self):
        records = self.run_campaign()
        runs = {name: r["controller_run"] for name, r in records.items()}
        self.assertEqual(runs["bare"], dict(parameters="built-in", fingerprint=None, supervisor=False, trip=None))
        self.assertGreater(records["bare"]["channels"]["rotor_speed"]["max"], 7.0)  # no supervisor held it
        for name in ("supervised", "builtin_file", "slow_pitch"):
            trip = runs[name]["trip"]
            self.assertTrue(runs[name]["supervisor"], name)
            self.assertEqual((trip["code"], trip["name"]), (1, "overspeed"), name)
            self.assertTrue(120.0 < trip["time"] < 125.0, name)
        self.assertEqual(runs["supervised"]["trip"]["time"], 122.98)
        self.assertEqual(runs["builtin_file"]["fingerprint"],
                         sim_fingerprint(os.path.join(self.scratch.path, "builtin.toml"), self.scratch.path))
        self.assertEqual(runs["slow_pitch"]["fingerprint"],
                         sim_fingerprint(os.path.join(self.scratch.path, "slow.toml"), self.scratch.path))
        self.assertNotEqual(runs["slow_pitch"]["fingerprint"], runs["builtin_file"]["fingerprint"])
        # the built-in set from its file runs as the built-in set; the other set's numbers change the run
        self.assertEqual(records["builtin_file"]["channels"], records["supervised"]["channels"])
        self.assertNotEqual(records["slow_pitch"]["channels"], records["supervised"]["channels"])

        with open(os.path.join(self.out, "results.csv")) as f:
            rows = {r["controller"]: r for r in csv.DictReader(f)}
        self.assertEqual([rows["bare"][k] for k in ("parameters", "fingerprint", "supervisor", "trip")],
                         ["built-in", "", "off", ""])
        self.assertEqual([rows["slow_pitch"][k] for k in ("parameters", "supervisor", "trip")],
                         ["file", "on", "overspeed"])
        self.assertEqual(rows["slow_pitch"]["fingerprint"], runs["slow_pitch"]["fingerprint"])
        with open(os.path.join(self.out, "report.md")) as f:
            report = f.read()
        self.assertIn("| bare | built-in | not reported | off |  |", report)
        self.assertIn(f"| slow_pitch | slow.toml | {runs['slow_pitch']['fingerprint']} | on | 1 of 1: overspeed 1 |",
                      report)

    def test_a_changed_set_file_or_supervisor_setting_runs_the_case_again(self):
        self.run_campaign()
        self.assertEqual(set(self.states().values()), {"done"})
        self.scratch.write("slow.toml", slow_pitch_set())  # the same bytes written again
        self.assertEqual(set(self.states().values()), {"done"})
        self.scratch.write("slow.toml", slow_pitch_set().replace("0.02 ", "0.025 "))
        self.assertEqual(self.states(), dict(bare="done", supervised="done", builtin_file="done", slow_pitch="run"))
        self.scratch.write("slow.toml", slow_pitch_set())
        self.scratch.write("c.toml", CAMPAIGN.replace("[controllers.bare]", "[controllers.bare]\nsupervisor = true"))
        self.assertEqual(self.states(), dict(bare="run", supervised="done", builtin_file="done", slow_pitch="done"))
        # the default (off) and supervisor = false are one setting
        self.scratch.write("c.toml", CAMPAIGN.replace("[controllers.bare]", "[controllers.bare]\nsupervisor = false"))
        self.assertEqual(self.states()["bare"], "done")


class RefusedSets(unittest.TestCase):
    def test_a_set_file_the_reader_refuses_fails_plan_with_its_message(self):
        need_programs(self)
        scratch = Scratch("refused-set")
        self.addCleanup(scratch.remove)
        os.mkdir(os.path.join(scratch.path, "folder.toml"))
        builtin = read_builtin()
        table = [
            (builtin.replace("TorqueMax = 26612337.24961449", "TorqueMax = -1.0"),
             "bad.toml:151: TorqueMin: must not exceed TorqueMax (-1), not 0"),
            (builtin.replace("TorqueMax =", "TorqueMx ="), "unknown key in [torque]; did you mean TorqueMax?"),
            ("format = 1\n", "bad.toml:1: [conditioning]: missing section"),
            ("not toml [", "bad.toml:1:5: not TOML:"),
        ]
        for text, message in table:
            with self.subTest(message=message):
                scratch.write("bad.toml", text)
                file = scratch.write("c.toml", CAMPAIGN.replace('"slow.toml"', '"bad.toml"'))
                scratch.write("builtin.toml", builtin)
                run = run_campaign(["plan", file])
                self.assertEqual(run.returncode, 2, run.stdout)
                self.assertIn(f"c.toml: controllers.slow_pitch.parameters: {scratch.path}/bad.toml:", run.stdout)
                self.assertIn(message, run.stdout)
                self.assertNotIn("Traceback", run.stdout)
        for value, message in (('"folder.toml"', "folder.toml: is a directory, not a parameter file"),
                               ('"none.toml"', "controllers.slow_pitch.parameters: file "),
                               ("7", "controllers.slow_pitch.parameters: 7 is not a string")):
            with self.subTest(message=message):
                file = scratch.write("c.toml", CAMPAIGN.replace('"slow.toml"', value))
                run = run_campaign(["plan", file])
                self.assertEqual(run.returncode, 2, run.stdout)
                self.assertIn(message, run.stdout)
        file = scratch.write("c.toml", CAMPAIGN.replace("supervisor = true", 'supervisor = "on"', 1))
        run = run_campaign(["plan", file])
        self.assertEqual(run.returncode, 2, run.stdout)
        self.assertIn("controllers.supervised.supervisor: 'on' is not true or false", run.stdout)


class AdapterInput(unittest.TestCase):
    def test_the_campaign_sets_replace_the_files_own_lines(self):
        original = ('\ufeff! settings\r\n"old set.toml"\tParameterSet ! a set\r\n97.0  GearboxRatio\r\n'
                    'off Supervisor\r\n# "x" DebugFile\r\n').encode()
        self.assertTrue(is_adapter_input(original))
        self.assertEqual(setting_value(original, "ParameterSet"), '"old set.toml"')
        edited = with_settings(original, {"ParameterSet": '"p.toml"', "Supervisor": "on", "DebugFile": '"d.csv"'})
        self.assertEqual(edited.decode(), '\ufeff! settings\n97.0  GearboxRatio\n# "x" DebugFile\n'
                                          '"p.toml"  ParameterSet  ! set by ostrel-campaign\n'
                                          'on  Supervisor  ! set by ostrel-campaign\n'
                                          '"d.csv"  DebugFile  ! set by ostrel-campaign\n')
        for other in (b"", b"! only comments\n", b"0.5 VS_Rgn2K ! another controller's\n1 PC_Mode\n"):
            self.assertFalse(is_adapter_input(other), other)

    def test_the_openfast_host_takes_a_set_and_the_supervisor_for_the_adapter_only(self):
        need_programs(self)
        scratch = Scratch("adapter-input")
        self.addCleanup(scratch.remove)
        os.mkdir(os.path.join(scratch.path, "case"))
        scratch.write("case/t.fst", "")
        scratch.write("lib.so", "")
        scratch.write("set.toml", read_builtin())
        scratch.write("adapter.in", "1 GearboxRatio\n")
        scratch.write("own-set.in", '"set.toml" ParameterSet\noff Supervisor\n')
        scratch.write("other.in", "1 PC_Mode\n")
        head = campaign_head("o", 1, "openfast") + ('\n[openfast]\ncase = "case"\nfst = "t.fst"\n'
                                                   '[[load_case]]\nname = "s"\ncondition = "steady"\nspeeds = [8.0]\n'
                                                   'duration = 10.0\n')

        def controllers(table):
            path = scratch.write("c.toml", head + table)
            return {c["name"]: c for c in config.load(path, SIM)["controllers"]}

        c = controllers('[controllers.a]\nlibrary = "lib.so"\ninput = "adapter.in"\n'
                        '[controllers.b]\nlibrary = "lib.so"\ninput = "own-set.in"\n'
                        '[controllers.c]\nlibrary = "lib.so"\ninput = "own-set.in"\nsupervisor = true\n'
                        '[controllers.d]\nlibrary = "lib.so"\ninput = "other.in"\n')
        self.assertEqual((c["a"]["supervisor"], c["a"].get("parameters")), (True, None))  # the adapter's default
        self.assertEqual((c["b"]["supervisor"], c["b"]["parameters"]), (False, os.path.join(scratch.path, "set.toml")))
        self.assertTrue(c["c"]["supervisor"])
        self.assertEqual((c["d"]["supervisor"], c["d"].get("adapter")), (None, None))
        for key in ('parameters = "set.toml"', "supervisor = false"):
            with self.subTest(key=key), self.assertRaises(config.ConfigError) as e:
                controllers(f'[controllers.d]\nlibrary = "lib.so"\ninput = "other.in"\n{key}\n')
            self.assertIn("is not a parameter file of Ostrel's DISCON adapter", str(e.exception))


if __name__ == "__main__":
    unittest.main()
