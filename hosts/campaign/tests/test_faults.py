"""Cluster faults told apart from case faults, on a real scheduler and workers
on 127.0.0.1: a scheduler killed (and one restarted on its port), every
worker replaced at once, a case that kills its worker, a worker killed alone
(its program dies with it, its case folder is removed), an unreachable
scheduler."""

import json
import os
import signal
import subprocess
import time
import unittest

from dask_processes import DaskProcesses
from helpers import CAMPAIGN, SIM, Scratch, campaign_head, need_programs, run_campaign

FILE = campaign_head("faults", 21) + """
[controllers.ostrel]
{controllers}
[[load_case]]
name = "DLC 1.2"
condition = "ntm"
speeds = {speeds}
seeds = {seeds}
duration = {duration}
transient = 60.0
"""


def records(out):
    folder = os.path.join(out, "cases")
    found = {}
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        if name.endswith(".json") and not name.startswith("."):
            with open(os.path.join(folder, name)) as f:
                r = json.load(f)
            found[r["id"]] = r
    return found


def wait_until(condition, timeout, step=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(step)
    return False


def children_named(name):
    """Pids of the running processes whose program is `name`, with their parent's pid."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        command = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        if command == name and fields[0] != "Z":
            found[int(entry)] = int(fields[1])
    return found


class ClusterFaults(unittest.TestCase):
    def setUp(self):
        need_programs(self)
        self.scratch = Scratch("faults")
        self.addCleanup(self.scratch.remove)
        self.out = os.path.join(self.scratch.path, "out")

    def campaign(self, duration=1200.0, controllers="", speeds="[6.0, 10.0, 14.0, 20.0]", seeds=3):
        return self.scratch.write("campaign.toml", FILE.format(duration=duration, controllers=controllers,
                                                               speeds=speeds, seeds=seeds))

    def cluster(self, workers, nanny=False, environment=None):
        processes = DaskProcesses(self.scratch.path, environment=environment)
        self.addCleanup(processes.stop)
        processes.add_workers(workers, nanny=nanny)
        return processes

    def start(self, file, processes, *options):
        client = subprocess.Popen([CAMPAIGN, "run", file, "--out", self.out, "--scheduler", processes.address]
                                  + list(options), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.addCleanup(lambda: client.poll() is None and client.kill())
        return client

    def assert_no_failed_case(self, out):
        failed = [i for i, r in records(out).items() if r["status"] != "ok"]
        self.assertEqual(failed, [])

    def test_a_lost_scheduler_stops_the_run_with_one_line_and_no_failed_case(self):
        file = self.campaign()
        processes = self.cluster(2)
        client = self.start(file, processes, "--grace", "3")
        self.assertTrue(wait_until(lambda: len(records(self.out)) >= 2, 60))
        processes.kill_scheduler()
        output, _ = client.communicate(timeout=60)
        self.assertEqual(client.returncode, 3, output)
        lines = [line for line in output.splitlines() if line.startswith("ostrel-campaign:")]
        self.assertEqual(len(lines), 1, output)
        self.assertIn(f"lost the scheduler at {processes.address}", lines[0])
        self.assertIn("resume with: ostrel-campaign run", lines[0])
        self.assertNotIn("Traceback", output)
        done = len(records(self.out))
        self.assertIn(f"{done} of 12 cases are done", lines[0])
        self.assert_no_failed_case(self.out)

        processes.start_scheduler("0")
        processes.add_workers(2)
        again = run_campaign(["run", file, "--out", self.out, "--scheduler", processes.address], timeout=150)
        self.assertEqual(again.returncode, 0, again.stdout)
        self.assertIn(f"{done} case(s) already done, kept", again.stdout)
        self.assertEqual(len(records(self.out)), 12)
        self.assert_no_failed_case(self.out)

    def test_a_scheduler_restarted_within_the_grace_period_is_reconnected_to(self):
        file = self.campaign()
        processes = self.cluster(2)
        port = processes.address.rsplit(":", 1)[1]
        client = self.start(file, processes, "--grace", "40")
        self.assertTrue(wait_until(lambda: len(records(self.out)) >= 2, 60))
        processes.kill_scheduler()
        processes.kill_workers([p for p in processes.workers if p.poll() is None])
        time.sleep(2.0)
        processes.start_scheduler(port)
        processes.add_workers(2)
        output, _ = client.communicate(timeout=150)
        self.assertEqual(client.returncode, 0, output)
        self.assertEqual(len(records(self.out)), 12)
        self.assert_no_failed_case(self.out)

    def test_every_worker_replaced_at_once(self):
        file = self.campaign()
        processes = self.cluster(2)
        client = self.start(file, processes)
        self.assertTrue(wait_until(lambda: len(records(self.out)) >= 2, 60))
        processes.kill_workers(list(processes.workers))
        time.sleep(3.0)
        processes.add_workers(2, wait=False)
        output, _ = client.communicate(timeout=150)
        self.assertEqual(client.returncode, 0, output)
        self.assertEqual(len(records(self.out)), 12)
        self.assert_no_failed_case(self.out)

    def test_a_case_that_kills_its_worker_alone_is_recorded_as_failed(self):
        """On four workers under nannies (the scheduler allowing one death a
        task), the cases whose program kills its worker fail; no other does."""
        killer = os.path.join(self.scratch.path, "killer-sim")
        with open(killer, "w") as f:
            f.write(f'#!/bin/sh\ncase "$*" in *0.123*) kill -9 $PPID; sleep 30;; esac\nexec "{SIM}" "$@"\n')
        os.chmod(killer, 0o755)
        file = self.campaign(duration=200.0, speeds="[8.0, 12.0]", seeds=1,
                             controllers='[controllers.killer]\nsim_options = ["--speed-sensor-lag", "0.123"]\n')
        processes = self.cluster(4, nanny=True, environment={"DASK_DISTRIBUTED__SCHEDULER__ALLOWED_FAILURES": "1"})
        run = run_campaign(["run", file, "--out", self.out, "--scheduler", processes.address, "--sim", killer],
                           timeout=170)
        self.assertEqual(run.returncode, 1, run.stdout)
        found = records(self.out)
        self.assertEqual(len(found), 4)
        for case_id, r in found.items():
            if "-killer-" in case_id:
                self.assertEqual(r["status"], "failed", case_id)
                self.assertIn("worker died each time it ran it", r["error"])
            else:
                self.assertEqual(r["status"], "ok", f"{case_id}: {r.get('error')}")

    def test_a_killed_workers_program_dies_with_it_and_its_folder_goes(self):
        file = self.campaign(duration=6000.0)
        processes = self.cluster(3)
        ours = {p.pid: p for p in processes.workers}
        client = self.start(file, processes)
        sims = {}
        self.assertTrue(wait_until(lambda: sims.update(children_named("ostrel-sim")) or
                                   any(parent in ours for parent in sims.values()), 60))
        sim_pid, worker_pid = next((s, w) for s, w in sims.items() if w in ours)
        scratch = os.path.join(self.scratch.path, "tmp")
        self.assertTrue(any(f"-{worker_pid}-" in n for n in os.listdir(scratch)))
        processes.kill_workers([ours[worker_pid]])
        self.assertTrue(wait_until(lambda: sim_pid not in children_named("ostrel-sim"), 10),
                        "the killed worker's ostrel-sim runs on")
        output, _ = client.communicate(timeout=170)
        self.assertEqual(client.returncode, 0, output)
        self.assertEqual(len(records(self.out)), 12)
        self.assertEqual([n for n in os.listdir(scratch) if n.startswith("ostrel-case-")], [])

    def test_an_unreachable_scheduler_is_one_line(self):
        file = self.campaign()
        run = run_campaign(["run", file, "--out", self.out, "--scheduler", "tcp://127.0.0.1:9"], timeout=60)
        self.assertEqual(run.returncode, 3, run.stdout)
        self.assertEqual(len(run.stdout.strip().splitlines()), 1, run.stdout)
        self.assertEqual(run.stdout[:16], "ostrel-campaign:")
        self.assertIn("no scheduler at tcp://127.0.0.1:9", run.stdout)
        self.assertNotIn("Traceback", run.stdout)


if __name__ == "__main__":
    unittest.main()
