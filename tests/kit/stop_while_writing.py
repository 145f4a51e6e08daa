"""Stopping a program by a signal while it writes its output, for the tests of
the tools that must then remove their partial outputs.

Import it with tests/kit on sys.path: `from stop_while_writing import stop_while_writing`.
"""
import os
import time


def stop_while_writing(test, process, folder, stop, settle, feed=None):
    """Writes `feed` (bytes) to the process's standard input if given, waits
    until a ".partial" file stands in `folder` and `settle` seconds more, sends
    the signal `stop` and returns the process's standard error (bytes). A
    process still running when this returns or fails is killed."""
    try:
        if feed is not None:
            process.stdin.write(feed)
            process.stdin.flush()
        deadline = time.monotonic() + 60
        while not any(".partial" in name for name in os.listdir(folder)):
            test.assertLess(time.monotonic(), deadline, "the program never started its output")
            time.sleep(0.01)
        time.sleep(settle)
        process.send_signal(stop)
        return process.communicate(timeout=60)[1]
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
