"""A Dask cluster of real processes for the tests: dask-scheduler and
dask-worker (no nanny, one thread each) on 127.0.0.1, each started in its own
session and stopped by its process id, every wait bounded."""

import json
import os
import signal
import subprocess
import time

PYTHON = "/usr/bin/python3"


class DaskProcesses:
    def __init__(self, folder, idle_timeout="300s"):
        self.folder = folder
        self.scheduler_file = os.path.join(folder, "scheduler.json")
        self.logs = []
        self.scheduler = self._start("scheduler", [
            PYTHON, "-m", "distributed.cli.dask_scheduler", "--host", "127.0.0.1", "--port", "0",
            "--no-dashboard", "--scheduler-file", self.scheduler_file, "--idle-timeout", idle_timeout])
        self.workers = []
        self.address = self._wait_for_address(30.0)

    def _start(self, name, command):
        log = open(os.path.join(self.folder, name + ".log"), "w")
        self.logs.append(log)
        env = dict(os.environ)
        env.pop("PYTHONPATH", None)  # the workers get the campaign package from the client only
        env["TMPDIR"] = os.path.join(self.folder, "tmp")  # a killed worker's case folder goes with the test's
        os.makedirs(env["TMPDIR"], exist_ok=True)
        return subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT, start_new_session=True, env=env,
                                cwd=self.folder)

    def _wait_for_address(self, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.scheduler.poll() is not None:
                raise RuntimeError("dask-scheduler exited; see " + self.folder)
            try:
                with open(self.scheduler_file) as f:
                    return json.load(f)["address"]
            except (OSError, ValueError, KeyError):
                time.sleep(0.1)
        raise RuntimeError("dask-scheduler did not start in time")

    def add_workers(self, count, timeout=60.0):
        for i in range(count):
            worker_dir = os.path.join(self.folder, f"worker-{len(self.workers)}")
            os.makedirs(worker_dir)
            self.workers.append(self._start(f"worker-{len(self.workers)}", [
                PYTHON, "-m", "distributed.cli.dask_worker", self.address, "--no-nanny", "--nthreads", "1",
                "--host", "127.0.0.1", "--no-dashboard", "--local-directory", worker_dir,
                "--death-timeout", "60"]))
        from distributed import Client
        with Client(self.address, timeout="30s") as client:
            client.wait_for_workers(len(self.workers), timeout=timeout)

    def stop(self):
        for p in self.workers + [self.scheduler]:
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
        deadline = time.monotonic() + 15.0
        for p in self.workers + [self.scheduler]:
            try:
                p.wait(timeout=max(0.1, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait(timeout=5.0)
        for log in self.logs:
            log.close()
