"""Runs a campaign's cases on Dask: a local cluster of single-threaded worker
processes by default, or the cluster behind a scheduler address.

One task per case, at most one a worker thread at a time. Every case
carries what its worker needs, as bytes (ostrel-sim, the case template, the
controller files): no case depends on data that a lost worker held, and the
scheduler places each case on any free worker; the workers share no file
system with the client. Each finished case is written to the output
folder at once; a case that fails (its program's exit, its time limit, a
worker it killed as often as the scheduler allows) is recorded with its
error and the others go on. A case cancelled under it by the cluster is
submitted again; a scheduler that stays unreachable, or a cluster without
workers, past the grace period stops the run (ClusterLost) with no case
written as failed.
"""

import hashlib
import io
import logging
import os
import shutil
import signal
import tarfile
import tempfile
import time
import traceback
import warnings
from collections import deque
import zipfile

from .adapter_input import DEBUG_FILE, PARAMETER_FILE, with_settings
from .hosts import run_case
from .progress import Progress
from .cases import run_key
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
        self.digests = {"sim": sha256(self.sim), "code": code_digest()}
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
                files = (read_bytes(c["library"]), controller_input(c))
                self.controllers[c["name"]] = files
                self.digests[c["name"]] = sha256(sha256(files[0]).encode() + sha256(files[1]).encode())
        self.limits = dict(timeout=campaign["sim"]["timeout"])
        if self.host == "openfast":
            o = campaign["openfast"]
            self.limits = dict(timeout=o["timeout"], program=o["program"], turbsim=o["turbsim"])
            # the programs as this machine has them (the workers' are theirs to keep the same)
            for name in ("program", "turbsim"):
                path = shutil.which(o[name]) if o[name] else None
                if path:
                    self.digests[f"openfast_{name}"] = sha256(read_bytes(path))
        self.parameter_sets = {c["name"]: read_bytes(c["parameters"]) for c in campaign["controllers"]
                               if c.get("parameters")}
        for name, data in self.parameter_sets.items():
            self.digests[f"{name}.parameters"] = sha256(data)

    def send(self, client):
        """This package uploaded to the workers (and to any that join later)."""
        upload_package(client)

    def arguments(self, case):
        d = case["definition"]
        library, library_input = self.controllers.get(d["controller"]["name"], (None, None))
        turbsim_input = self.turbsim_input if "turbsim" in d.get("openfast", {}) else None
        return (d, self.limits, self.sim, self.template, library, library_input, self.wind_files.get(d["load_case"]),
                turbsim_input, self.parameter_sets.get(d["controller"]["name"]))


def controller_input(controller):
    """The input file a case's controller reads: the DISCON adapter's with the
    campaign's set file, supervisor setting and the debug file the result is
    read from; another controller's as it is."""
    data = read_bytes(controller["input"])
    if not controller.get("adapter"):
        return data
    settings = {"DebugFile": f'"{DEBUG_FILE}"', "Supervisor": "on" if controller["supervisor"] else "off"}
    if controller.get("parameters"):
        settings["ParameterSet"] = f'"{PARAMETER_FILE}"'
    return with_settings(data, settings)


def package_zip(here=os.path.dirname(os.path.abspath(__file__))):
    """This package (its folder `here`) as a zip, the same bytes for the same sources."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as z:
        for name in sorted(os.listdir(here)):
            if name.endswith(".py"):
                info = zipfile.ZipInfo(f"ostrel_campaign/{name}", date_time=(1980, 1, 1, 0, 0, 0))
                z.writestr(info, read_bytes(os.path.join(here, name)))
    return buffer.getvalue()


# The modules a worker runs for a case: what makes a result, and so enters its hash.
CASE_MODULES = ("__init__.py", "hosts.py", "statistics.py", "rainflow.py")


def code_digest(here=os.path.dirname(os.path.abspath(__file__))):
    """The SHA-256 of the modules that make a case's result (not the report's)."""
    h = hashlib.sha256()
    for name in CASE_MODULES:
        data = read_bytes(os.path.join(here, name))
        h.update(f"{name} {len(data)}\n".encode() + data)
    return h.hexdigest()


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


class ClusterLost(Exception):
    """The cluster, not a case, stopped the run; the message says what was lost."""


CONNECT_SECONDS = 10.0


def connect(workers, scheduler, grace=60.0):
    """A Dask client on the scheduler, or on a new local cluster of `workers`
    single-threaded worker processes on 127.0.0.1. The client tries to
    reconnect to a lost scheduler for `grace` seconds."""
    from distributed import Client, LocalCluster
    if scheduler:
        try:
            client = Client(scheduler, timeout=f"{CONNECT_SECONDS}s")
        except (OSError, TimeoutError, ValueError) as e:
            reason = "not reached" if isinstance(e, (OSError, TimeoutError)) else str(e)
            raise ClusterLost(f"no scheduler at {scheduler} ({reason} in {CONNECT_SECONDS:g} s)") from None
        client._timeout = grace  # the reconnection's time limit
        return client
    # The workers ignore Ctrl-C (SIGINT ignored is inherited): the client alone
    # handles it, cancels the cases in one call and closes the cluster.
    previous = signal.signal(signal.SIGINT, signal.SIG_IGN)
    try:
        cluster = LocalCluster(n_workers=workers or core_count(), threads_per_worker=1, processes=True,
                               host="127.0.0.1", dashboard_address=None,
                               # the scheduler's health routes on a free local port: no clash with another cluster
                               scheduler_kwargs=dict(dashboard_address="127.0.0.1:0"),
                               # workers that lose the closing scheduler log it: a case's own errors come back in
                               # its future, so nothing of the campaign is lost in the silence
                               silence_logs=logging.CRITICAL)
    finally:
        signal.signal(signal.SIGINT, previous)
    client = Client(cluster)
    client._ostrel_cluster = cluster
    return client


def close(client):
    cluster = getattr(client, "_ostrel_cluster", None)
    try:
        client.close(timeout=5)
    except Exception:  # a client whose scheduler is gone closes as far as it can
        pass
    if cluster is not None:
        try:
            cluster.close(timeout=10)
        except Exception:
            pass


class Interruptions:
    """Ctrl-C and SIGTERM as KeyboardInterrupt, held back while a case is
    submitted: a future interrupted half-way prints Dask's traceback as it
    goes, and one not yet kept in flight would not be cancelled."""

    def __init__(self):
        self.holding = False
        self.pending = False

    def __call__(self, signum, frame):
        if self.holding:
            self.pending = True
        else:
            raise KeyboardInterrupt

    def install(self):
        return signal.signal(signal.SIGINT, self), signal.signal(signal.SIGTERM, self)

    def hold(self):
        self.holding = True

    def release(self):
        self.holding = False
        if self.pending:
            self.pending = False
            raise KeyboardInterrupt


INTERRUPTIONS = Interruptions()


def running_count(client, keys):
    try:
        processing = client.processing()
        threads = sum(client.nthreads().values())
    except Exception:  # the scheduler is busy or gone: the count is only shown
        return 0
    return min(threads, sum(1 for ks in processing.values() for k in ks if k in keys))


def thread_count(client):
    return sum(w.get("nthreads", 1) for w in client.scheduler_info().get("workers", {}).values())


def worker_count(client):
    """Workers as the client last heard from the scheduler (no request of its own)."""
    return len(client.scheduler_info().get("workers", {}))


class Campaign:
    """The cases still to run, the ones in flight, and what became of them."""

    def __init__(self, client, payload, store, progress, todo, cases, window, grace, scheduler):
        self.client = client
        self.payload = payload
        self.store = store
        self.progress = progress
        self.window = window
        self.grace = grace
        self.scheduler = scheduler or "the local cluster"
        self.failed = []
        self.inflight = {}  # key: (future, [cases of one run])
        self.queue = deque(self._runs(todo, cases))
        self.resubmitted = {}
        self.retried = {}
        self.package_resent = {}

    def _runs(self, todo, cases):
        """Cases that make the same run (a deterministic wind in several load
        cases) grouped, one run each; a run already done is copied."""
        done = {}
        running = {c["id"] for c in todo}
        for c in cases:
            if c["id"] not in running:
                record = self.store.read(c)
                if record is not None and record.get("status") == "ok":
                    done.setdefault(run_key(c["definition"]), record)
        groups = {}
        for c in todo:
            groups.setdefault(run_key(c["definition"]), []).append(c)
        runs = []
        for key, group in groups.items():
            if key in done:
                result = {k: v for k, v in done[key].items() if k not in ("id", "hash", "status", "definition")}
                for c in group:
                    self.store.write_result(c, result)
                    self.progress.finished(c, 0.0, "a run of an earlier case")
            else:
                runs.append(group)
        return runs

    def submit(self):
        """Submits up to one case per worker thread: a case waiting on a
        worker would be counted, with the one running there, as a suspect of
        that worker's death."""
        window = self.window or max(1, thread_count(self.client))
        while self.queue and len(self.inflight) < window:
            group = self.queue.popleft()
            case = group[0]
            key = f"ostrel-case-{case['id']}-{case['hash'][:16]}-{time.time_ns()}"
            INTERRUPTIONS.hold()
            try:
                future = self.client.submit(run_case, *self.payload.arguments(case), key=key, pure=False)
                self.inflight[key] = (future, group)
                self.pending.add(future)
            finally:
                INTERRUPTIONS.release()

    def take(self, future):
        """Writes what a completed future brought; True if the cluster cancelled it."""
        entry = self.inflight.pop(future.key, None)
        if entry is None or entry[0] is not future:
            return False
        group = entry[1]
        result, error = case_outcome(future)
        if error is not None and _killed_worker(future) and self.retried.get(group[0]["id"], 0) < KILLED_RETRIES:
            # Dask counts every case placed on a dying worker, the one that
            # killed it and those waiting beside it: a case is taken for the
            # cause only when it kills its worker again on its own
            self.retried[group[0]["id"]] = self.retried.get(group[0]["id"], 0) + 1
            self.queue.appendleft(group)
            return False
        resent = self.package_resent.get(group[0]["id"], 0)
        if error is not None and package_missing(future) and resent < PACKAGE_RETRIES:
            # a worker that joined before this package reached it: the
            # cluster's fault, not the case's; the package goes out again
            self.package_resent[group[0]["id"]] = resent + 1
            self.payload.send(self.client)
            self.queue.appendleft(group)
            return False
        if error is not None and future.status == "cancelled":
            self.queue.appendleft(group)
            count = self.resubmitted.get(group[0]["id"], 0) + 1
            self.resubmitted[group[0]["id"]] = count
            if count > 5:
                raise ClusterLost(f"the scheduler at {self.scheduler} cancelled case {group[0]['id']} {count} times")
            return True
        for case in group:
            if error is None:
                self.store.write_result(case, result)
                self.progress.finished(case, result["run"]["seconds"], f"{result['run']['host']}:{result['run']['pid']}")
            else:
                self.store.write_failure(case, error)
                self.failed.append((case, error))
                self.progress.failed_case(case, error)
        future.release()
        return False

    def await_scheduler(self):
        """After a cancellation: the client reconnecting (for the grace period)
        or closed."""
        while self.client.status in ("connecting", "newly-created"):
            time.sleep(0.1)
        if self.client.status != "running":
            raise ClusterLost(f"lost the scheduler at {self.scheduler} (no reconnection in {self.grace:g} s)")
        # the client may have reconnected already: a new scheduler knows nothing of this package
        self.payload.send(self.client)

    def cancel_all(self):
        futures = [f for f, _ in self.inflight.values()]
        if futures:
            try:
                self.client.cancel(futures)
            except Exception:  # the scheduler is gone: nothing runs for us any more
                pass


def run(campaign, cases, out, workers=None, scheduler=None, force=False, stream=None, payload=None, timings=None,
        grace=60.0, window=None):
    """Runs the cases not yet done; returns (failed [(case, error)], interrupted);
    raises ClusterLost. timings, if given, gets the monotonic times "connected"
    (cluster up, before the first submission) and "finished" (the last result
    written)."""
    import sys
    from distributed import as_completed
    from distributed.comm.core import CommClosedError
    stream = stream or sys.stderr
    store = ResultStore(out)
    store.remove_temporaries()
    todo = [c for c in cases if force or not store.finished(c)]
    progress = Progress(len(todo), stream, skipped=len(cases) - len(todo))
    if not todo:
        progress.close()
        return [], False
    payload = payload or Payload(campaign)
    previous = INTERRUPTIONS.install()
    quiet = _quiet_dask_logs()
    # each case carries its inputs on purpose (no case depends on a worker's data)
    warnings.filterwarnings("ignore", message="Large object of size", category=UserWarning)
    client = None
    state = None
    try:
        client = connect(workers, scheduler, grace)
        if timings is not None:
            timings["connected"] = time.monotonic()
        payload.send(client)
        state = Campaign(client, payload, store, progress, todo, cases, window, grace, scheduler)
        state.pending = as_completed()
        state.submit()
        last_count = 0.0
        no_workers_since = None
        while state.inflight or state.queue:
            batch = state.pending.next_batch(block=False)
            cancelled = False
            for future in batch:
                cancelled = state.take(future) or cancelled
            if cancelled:
                state.await_scheduler()
            now = time.monotonic()
            if worker_count(client) == 0:
                no_workers_since = no_workers_since or now
                if now - no_workers_since > grace:
                    raise ClusterLost(f"no worker on the scheduler at {state.scheduler} for {grace:g} s")
            else:
                no_workers_since = None
            if client.status not in ("running", "connecting"):
                raise ClusterLost(f"lost the scheduler at {state.scheduler}")
            if client.status == "running":
                state.submit()
            if not batch:
                if progress.terminal and now - last_count > 0.5:
                    progress.draw(running_count(client, set(state.inflight)))
                    last_count = now
                time.sleep(0.005)  # a free worker thread waits no longer for its next case
        if timings is not None:
            timings["finished"] = time.monotonic()
        progress.close()
        return state.failed, False
    except KeyboardInterrupt:
        progress.close()
        if state is not None:
            state.cancel_all()
        return (state.failed if state else []), True
    except ClusterLost:
        progress.close(summary=progress.done + progress.failed > 0)  # else the one line of the loss says it all
        raise
    except (CommClosedError, TimeoutError) as e:  # a connection Dask lost under a call of ours
        progress.close(summary=progress.done + progress.failed > 0)
        raise ClusterLost(f"lost the connection to the scheduler at {scheduler or 'the local cluster'} "
                          f"({type(e).__name__})") from None
    finally:
        signal.signal(signal.SIGINT, previous[0])
        signal.signal(signal.SIGTERM, previous[1])
        if client is not None:
            close(client)
        quiet()


def _quiet_dask_logs():
    """Dask's own log lines (a lost connection, its reconnection attempts)
    silenced while the client runs: the run says in one line what was lost."""
    loggers = [logging.getLogger(n) for n in ("distributed", "tornado", "asyncio")]
    levels = [lg.level for lg in loggers]
    for lg in loggers:
        lg.setLevel(logging.CRITICAL + 1)
    def restore():
        for lg, level in zip(loggers, levels):
            lg.setLevel(level)
    return restore


KILLED_RETRIES = 1
PACKAGE_RETRIES = 3  # sends of the package to a cluster whose new worker lacked it, per case


def package_missing(future):
    """Whether a case failed because its worker could not import this package."""
    try:
        exc = future.exception()
    except Exception:
        return False
    return isinstance(exc, ModuleNotFoundError) and (exc.name or "").split(".")[0] == "ostrel_campaign"


def _killed_worker(future):
    try:
        return future.status == "error" and type(future.exception()).__name__ == "KilledWorker"
    except Exception:
        return False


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
    except Exception as e:  # cancelled: the scheduler gave the task up
        return f"{type(e).__name__}: {e}"
    if exc is None:
        return f"task {future.status}"
    if type(exc).__name__ == "CaseError":
        return str(exc)
    if type(exc).__name__ == "KilledWorker":
        return f"the case's worker died each time it ran it (Dask: {exc})"
    return "".join(traceback.format_exception_only(type(exc), exc)).strip()
