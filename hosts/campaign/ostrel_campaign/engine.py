"""Runs a campaign's cases on Dask: a local cluster of single-threaded worker
processes by default, or the cluster behind a scheduler address.

One task per case. What a worker needs travels with the tasks, scattered once
to every worker as bytes (ostrel-sim, the case template, the controller files),
so the workers share no file system with the client. Each finished case is
written to the output folder at once; a case that fails is recorded with its
error and the others go on. Dask reschedules the case of a lost worker.
"""

import hashlib
import io
import logging
import os
import signal
import tarfile
import tempfile
import time
import traceback
import zipfile

from .hosts import run_case
from .progress import Progress
from .store import ResultStore


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def folder_tar(folders):
    """An uncompressed tar of {name in the archive: folder}, the same bytes for the
    same files (sorted, no times or owners)."""
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w", format=tarfile.PAX_FORMAT) as tar:
        for arcname, folder in folders.items():
            for root, dirs, files in os.walk(folder):
                dirs.sort()
                for name in sorted(files):
                    path = os.path.join(root, name)
                    info = tarfile.TarInfo(os.path.join(arcname, os.path.relpath(path, folder)))
                    data = read_bytes(path)
                    info.size = len(data)
                    info.mode = 0o755 if os.access(path, os.X_OK) else 0o644
                    tar.addfile(info, io.BytesIO(data))
    return buffer.getvalue()


def sha256(data):
    return hashlib.sha256(data).hexdigest()


class Payload:
    """The bytes a campaign's workers need, and their digests for the cases' hashes."""

    def __init__(self, campaign):
        self.host = campaign["campaign"]["host"]
        self.sim = read_bytes(campaign["sim"]["program"])
        self.digests = {"sim": sha256(self.sim)}
        self.template = None
        self.turbsim_input = None
        self.controllers = {}
        self.wind_files = {lc["name"]: read_bytes(lc["file"]) for lc in campaign["load_cases"] if "file" in lc}
        if self.host == "openfast":
            o = campaign["openfast"]
            folders = {os.path.basename(o["case"]): o["case"]}
            for s in o["support"]:
                folders[os.path.basename(s)] = s
            self.template = folder_tar(folders)
            self.digests["template"] = sha256(self.template)
            self.turbsim_input = read_bytes(o["turbsim_input"]) if o["turbsim_input"] else None
            if self.turbsim_input is not None:
                self.digests["turbsim_input"] = sha256(self.turbsim_input)
            for c in campaign["controllers"]:
                files = (read_bytes(c["library"]), read_bytes(c["input"]))
                self.controllers[c["name"]] = files
                self.digests[c["name"]] = sha256(sha256(files[0]).encode() + sha256(files[1]).encode())
        self.limits = dict(timeout=campaign["sim"]["timeout"])
        if self.host == "openfast":
            o = campaign["openfast"]
            self.limits = dict(timeout=o["timeout"], program=o["program"], turbsim=o["turbsim"])

    def scatter(self, client):
        """This package uploaded to the workers (and to any that join later);
        futures of the bytes, replicated on every worker."""
        upload_package(client)
        def out(data):
            return client.scatter(data, broadcast=True, hash=False) if data is not None else None
        self.futures = dict(sim=out(self.sim), template=out(self.template), turbsim_input=out(self.turbsim_input),
                            controllers={n: (out(a), out(b)) for n, (a, b) in self.controllers.items()},
                            wind_files={n: out(b) for n, b in self.wind_files.items()})

    def arguments(self, case):
        d = case["definition"]
        f = self.futures
        library, library_input = f["controllers"].get(d["controller"]["name"], (None, None))
        turbsim_input = f["turbsim_input"] if "turbsim" in d.get("openfast", {}) else None
        return (d, self.limits, f["sim"], f["template"], library, library_input, f["wind_files"].get(d["load_case"]),
                turbsim_input)


def package_zip():
    """This package as a zip, the same bytes for the same sources."""
    here = os.path.dirname(os.path.abspath(__file__))
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as z:
        for name in sorted(os.listdir(here)):
            if name.endswith(".py"):
                info = zipfile.ZipInfo(f"ostrel_campaign/{name}", date_time=(1980, 1, 1, 0, 0, 0))
                z.writestr(info, read_bytes(os.path.join(here, name)))
    return buffer.getvalue()


def upload_package(client):
    from distributed.diagnostics.plugin import UploadFile
    data = package_zip()
    name = f"ostrel_campaign_{sha256(data)[:16]}.zip"
    with tempfile.TemporaryDirectory(prefix="ostrel-campaign-") as folder:
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(data)
        client.register_worker_plugin(UploadFile(path), name=name)


def core_count():
    """The cores this process may run on (its affinity), else the machine's."""
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


def connect(workers, scheduler):
    """A Dask client on the scheduler, or on a new local cluster of `workers`
    single-threaded worker processes on 127.0.0.1."""
    from distributed import Client, LocalCluster
    if scheduler:
        return Client(scheduler, timeout="30s")
    cluster = LocalCluster(n_workers=workers or core_count(), threads_per_worker=1, processes=True,
                           host="127.0.0.1", dashboard_address=None,
                           # the scheduler's health routes on a free local port: no clash with another cluster
                           scheduler_kwargs=dict(dashboard_address="127.0.0.1:0"),
                           # workers that lose the closing scheduler log it: a case's own errors come back in its
                           # future, so nothing of the campaign is lost in the silence
                           silence_logs=logging.CRITICAL)
    client = Client(cluster)
    client._ostrel_cluster = cluster
    return client


def close(client):
    cluster = getattr(client, "_ostrel_cluster", None)
    client.close()
    if cluster is not None:
        cluster.close()


def _interrupt_on_term(signum, frame):
    raise KeyboardInterrupt


def running_count(client, keys):
    try:
        processing = client.processing()
        threads = sum(client.nthreads().values())
    except Exception:  # the scheduler is busy or gone: the count is only shown
        return 0
    return min(threads, sum(1 for ks in processing.values() for k in ks if k in keys))


def run(campaign, cases, out, workers=None, scheduler=None, force=False, stream=None, payload=None, timings=None):
    """Runs the cases not yet done; returns (failed [(case, error)], interrupted).
    timings, if given, gets the monotonic times "connected" (cluster up, before
    the first submission) and "finished" (the last result written)."""
    import sys
    from distributed import as_completed
    stream = stream or sys.stderr
    store = ResultStore(out)
    todo = [c for c in cases if force or not store.finished(c)]
    progress = Progress(len(todo), stream, skipped=len(cases) - len(todo))
    failed = []
    if not todo:
        progress.close()
        return failed, False
    payload = payload or Payload(campaign)
    previous = signal.signal(signal.SIGTERM, _interrupt_on_term)
    client = None
    futures = {}
    try:
        client = connect(workers, scheduler)
        if timings is not None:
            timings["connected"] = time.monotonic()
        payload.scatter(client)
        for case in todo:
            key = f"ostrel-case-{case['id']}-{case['hash'][:16]}-{time.time_ns()}"
            futures[key] = (client.submit(run_case, *payload.arguments(case), key=key, pure=False), case)
        pending = as_completed([f for f, _ in futures.values()])
        last_count = 0.0
        while not pending.is_empty():
            batch = pending.next_batch(block=False)
            for future in batch:
                case = futures.pop(future.key)[1]
                result, error = case_outcome(future)
                if error is None:
                    store.write_result(case, result)
                    progress.finished(case, result["run"]["seconds"], f"{result['run']['host']}:{result['run']['pid']}")
                else:
                    store.write_failure(case, error)
                    failed.append((case, error))
                    progress.failed_case(case, error)
                future.release()
            if not batch:
                now = time.monotonic()
                if progress.terminal and now - last_count > 0.5:
                    progress.draw(running_count(client, set(futures)))
                    last_count = now
                time.sleep(0.05)
        if timings is not None:
            timings["finished"] = time.monotonic()
        progress.close()
        return failed, False
    except KeyboardInterrupt:
        progress.close()
        for future, _ in futures.values():
            future.cancel()
        return failed, True
    finally:
        signal.signal(signal.SIGTERM, previous)
        if client is not None:
            close(client)


def case_outcome(future):
    """(result, None) or (None, error text) of a completed case's future. A
    case can finish on a worker that dies before its result is fetched: its
    future is then "lost" or "pending" again while Dask runs it elsewhere, and
    its result is waited for, not taken for a failure."""
    if future.status not in ("error", "cancelled"):
        try:
            return future.result(), None
        except Exception:  # the rerun failed too, or the scheduler gave the case up
            pass
    return None, _error_text(future)


def _error_text(future):
    try:
        exc = future.exception()
    except Exception as e:  # cancelled: the scheduler lost the task's inputs
        return f"{type(e).__name__}: {e}"
    if exc is None:
        return f"task {future.status}"
    if type(exc).__name__ == "CaseError":
        return str(exc)
    return "".join(traceback.format_exception_only(type(exc), exc)).strip()
