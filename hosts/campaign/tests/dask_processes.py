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
    def __init__(self, folder, idle_timeout="300s", environment=None):
        self.folder = folder
        self.scheduler_file = os.path.join(folder, "scheduler.json")
        self.logs = []
        self.idle_timeout = idle_timeout
        self.environment = environment or {}
        self.workers = []
        self.stopped = []
        self.start_scheduler("0")

    def start_scheduler(self, port):
        """A scheduler on the port ("0": a free one); its address in self.address."""
        if os.path.exists(self.scheduler_file):
            os.remove(self.scheduler_file)
        self.scheduler = self._start(f"scheduler-{len(self.stopped)}", [
            PYTHON, "-m", "distributed.cli.dask_scheduler", "--host", "127.0.0.1", "--port", port,
            "--no-dashboard", "--scheduler-file", self.scheduler_file, "--idle-timeout", self.idle_timeout])
        self.address = self._wait_for_address(30.0)

    def kill_scheduler(self):
        self.scheduler.kill()
        self.scheduler.wait(timeout=10)
        self.stopped.append(self.scheduler)

    def _start(self, name, command):
        log = open(os.path.join(self.folder, name + ".log"), "w")
        self.logs.append(log)
        env = dict(os.environ)
        env.pop("PYTHONPATH", None)  # the workers get the campaign package from the client only
        env.update(self.environment)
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

    def add_workers(self, count, timeout=60.0, nanny=False, wait=True):
        """count worker processes (with nanny=True, each under a nanny that
        starts it again when it dies)."""
        for i in range(count):
            worker_dir = os.path.join(self.folder, f"worker-{len(self.workers)}")
            os.makedirs(worker_dir)
            self.workers.append(self._start(f"worker-{len(self.workers)}", [
                PYTHON, "-m", "distributed.cli.dask_worker", self.address, "--nanny" if nanny else "--no-nanny",
                "--nthreads", "1", "--host", "127.0.0.1", "--no-dashboard", "--local-directory", worker_dir,
                "--death-timeout", "60"]))
        if wait:
            self.wait_for_workers(sum(1 for p in self.workers if p.poll() is None), timeout)

    def wait_for_workers(self, count, timeout=60.0):
        from distributed import Client
        with Client(self.address, timeout="30s") as client:
            client.wait_for_workers(count, timeout=timeout)

    def worker_pids(self):
        """{worker address: pid of the process that runs its tasks}."""
        from distributed import Client
        with Client(self.address, timeout="30s") as client:
            return client.run(os.getpid)

    def kill_workers(self, processes):
        for p in processes:
            p.kill()
        for p in processes:
            p.wait(timeout=10)

    def stop(self):
        everything = self.workers + self.stopped + [self.scheduler]
        for p in everything:
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
        deadline = time.monotonic() + 15.0
        for p in everything:
            try:
                p.wait(timeout=max(0.1, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait(timeout=5.0)
        for log in self.logs:
            log.close()
