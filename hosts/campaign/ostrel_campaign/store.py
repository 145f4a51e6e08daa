"""The output folder's per-case results: OUT/cases/ID.json, each written whole
(a temporary beside it, then renamed) as its case finishes. A result counts
for a rerun only if it finished and its definition hash is the case's."""

import json
import os
import signal
import tempfile
import threading

_INTERRUPTS = (signal.SIGINT, signal.SIGTERM)

# The process's file-creation mask, read once at import (before any thread):
# a temporary is made private, the file it becomes gets the usual mode.
_UMASK = os.umask(0o022)
os.umask(_UMASK)


def write_atomically(path, text):
    """Writes the file whole or not at all. Ctrl-C or SIGTERM during the write
    waits until the file is renamed or removed, then takes effect. (Python
    runs signal handlers in the main thread whichever thread the signal
    reaches, so the handlers are swapped here, not the signal mask.)"""
    if threading.current_thread() is not threading.main_thread():
        _write_then_rename(path, text)
        return
    pending = []
    previous = {number: signal.signal(number, lambda n, _frame: pending.append(n)) for number in _INTERRUPTS}
    try:
        _write_then_rename(path, text)
    finally:
        for number, handler in previous.items():
            signal.signal(number, signal.SIG_DFL if handler is None else handler)
    for number in pending[:1]:
        handler = previous[number]
        if callable(handler):
            handler(number, None)
        elif handler in (None, signal.SIG_DFL):
            signal.raise_signal(number)


def _write_then_rename(path, text):
    folder = os.path.dirname(path) or "."
    fd, temporary = tempfile.mkstemp(dir=folder, prefix="." + os.path.basename(path) + ".", suffix=".tmp")
    try:
        os.fchmod(fd, 0o666 & ~_UMASK)
        with os.fdopen(fd, "w") as f:
            f.write(text)
            f.flush()
            os.fsync(f.fileno())
        os.replace(temporary, path)
    except BaseException:
        if os.path.exists(temporary):
            os.unlink(temporary)
        raise


def remove_temporaries(folder):
    """Removes the temporaries (".NAME.XXXX.tmp" and the plots' ".NAME.tmp.png")
    that a client killed while writing left in the folder."""
    try:
        names = os.listdir(folder)
    except OSError:
        return
    for name in names:
        if name.startswith(".") and (name.endswith(".tmp") or name.endswith(".tmp.png")):
            try:
                os.unlink(os.path.join(folder, name))
            except OSError:
                pass


def check_writable(out):
    """Raises OSError (with the path) unless the output folder can be made and written."""
    folder = os.path.join(out, "cases")
    os.makedirs(folder, exist_ok=True)
    fd, probe = tempfile.mkstemp(dir=folder, prefix=".probe.", suffix=".tmp")
    os.close(fd)
    os.unlink(probe)


class ResultStore:
    def __init__(self, out):
        self.folder = os.path.join(out, "cases")
        os.makedirs(self.folder, exist_ok=True)

    def remove_temporaries(self):
        remove_temporaries(self.folder)
        remove_temporaries(os.path.dirname(self.folder))

    def path(self, case):
        return os.path.join(self.folder, case["id"] + ".json")

    def read(self, case):
        """The stored record of this case definition, or None."""
        try:
            with open(self.path(case)) as f:
                record = json.load(f)
        except (OSError, ValueError):
            return None
        return record if isinstance(record, dict) and record.get("hash") == case["hash"] else None

    def finished(self, case):
        record = self.read(case)
        return record is not None and record.get("status") == "ok"

    def write_result(self, case, result):
        record = dict(id=case["id"], hash=case["hash"], status="ok", definition=case["definition"], **result)
        write_atomically(self.path(case), json.dumps(record, indent=1, sort_keys=True) + "\n")

    def write_failure(self, case, error):
        record = dict(id=case["id"], hash=case["hash"], status="failed", definition=case["definition"], error=error)
        write_atomically(self.path(case), json.dumps(record, indent=1, sort_keys=True) + "\n")
