"""A 12-case sim campaign on a real cluster (dask-scheduler and three
dask-worker processes on 127.0.0.1): one worker is killed with SIGKILL while
it runs a case; all 12 results arrive and equal, bit for bit, those of the
same campaign on a one-worker local cluster."""

import json
import os
import signal
import threading
import time
import unittest

from helpers import Scratch, campaign_head, need_programs, run_campaign
from dask_processes import DaskProcesses

CAMPAIGN = campaign_head("cluster", 99) + """
[controllers.ostrel]

[[load_case]]
name = "DLC 1.2"
condition = "ntm"
speeds = [6.0, 10.0, 14.0, 20.0]
seeds = 3
duration = 1200.0
transient = 60.0
"""


def results(out):
    folder = os.path.join(out, "cases")
    found = {}
    for name in sorted(os.listdir(folder)):
        if name.endswith(".json"):
            with open(os.path.join(folder, name)) as f:
                r = json.load(f)
            found[r["id"]] = (r["status"], r["hash"],
                              json.dumps([r.get("channels"), r.get("scalars")], sort_keys=True))
    return found


class LostWorker(unittest.TestCase):
    def setUp(self):
        need_programs(self)
        self.scratch = Scratch("cluster")
        self.file = self.scratch.write("campaign.toml", CAMPAIGN)
        self.processes = DaskProcesses(self.scratch.path)
        self.addCleanup(self.processes.stop)
        self.addCleanup(self.scratch.remove)

    def kill_a_busy_worker(self, out, killed):
        """Once two cases are in, SIGKILL a worker that is running one."""
        from distributed import Client
        deadline = time.monotonic() + 60.0
        with Client(self.processes.address, timeout="30s") as client:
            pid_of = client.run(os.getpid)
            while time.monotonic() < deadline:
                done = len(os.listdir(os.path.join(out, "cases"))) if os.path.isdir(os.path.join(out, "cases")) else 0
                if done >= 2:
                    busy = [w for w, keys in client.processing().items() if keys]
                    pids = [pid_of[w] for w in busy if w in pid_of]
                    ours = [p for p in self.processes.workers if p.pid in pids]
                    if ours:
                        os.kill(ours[0].pid, signal.SIGKILL)
                        killed.append((ours[0].pid, done))
                        return
                time.sleep(0.05)

    def test_all_cases_arrive_bit_for_bit_after_a_worker_is_killed(self):
        self.processes.add_workers(3)
        out = os.path.join(self.scratch.path, "cluster-out")
        killed = []
        killer = threading.Thread(target=self.kill_a_busy_worker, args=(out, killed))
        killer.start()
        run = run_campaign(["run", self.file, "--out", out, "--scheduler", self.processes.address], timeout=150)
        killer.join(timeout=70)
        self.assertEqual(run.returncode, 0, run.stdout)
        self.assertEqual(len(killed), 1, "no worker was killed while busy")
        self.assertLess(killed[0][1], 12, "the kill came after the campaign")
        victim = next(p for p in self.processes.workers if p.pid == killed[0][0])
        self.assertEqual(victim.wait(timeout=10), -signal.SIGKILL)

        local = os.path.join(self.scratch.path, "local-out")
        run = run_campaign(["run", self.file, "--out", local, "--workers", "1"], timeout=150)
        self.assertEqual(run.returncode, 0, run.stdout)
        on_cluster, on_one = results(out), results(local)
        self.assertEqual(len(on_cluster), 12)
        self.assertTrue(all(status == "ok" for status, _, _ in on_cluster.values()))
        self.assertEqual(on_cluster, on_one)
        for name in ("results.csv", "summary.csv", "report.md", "power_curve.png"):
            self.assertTrue(os.path.isfile(os.path.join(out, name)), name)


if __name__ == "__main__":
    unittest.main()
