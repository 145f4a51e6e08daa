"""Benchmark of the campaign engine (not a test): its overhead per case, and
the wall time of a 66-case DLC 1.2 sim campaign (11 bins, 6 seeds, 600 s) on
1, 2, 4 and 8 workers of a local cluster.

  /usr/bin/python3 hosts/campaign/bench/bench_campaign.py --sim build/X/bin/ostrel-sim [--workers 1,2,4,8]

Overhead per case: a campaign of many 1 s steady cases on one worker; the
wall time from submitting the first case to writing the last result, less
the time the cases spent inside their task (which includes running
ostrel-sim), over the number of cases. Cluster start-up is timed apart.
"""

import argparse
import os
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))  # the campaign files' turbine, as the tests write it

from helpers import campaign_head  # noqa: E402
from ostrel_campaign import config, engine  # noqa: E402
from ostrel_campaign.cases import expand  # noqa: E402
from ostrel_campaign.store import ResultStore  # noqa: E402

HEAD = campaign_head("bench", 1) + """
[controllers.ostrel]
"""

OVERHEAD = HEAD + """
[[load_case]]
name = "steady"
condition = "steady"
speeds = [{speeds}]
duration = 1.0
"""

DLC12 = HEAD + """
[[load_case]]
name = "DLC 1.2"
preset = "dlc1.2"
bins = { from = 4.0, to = 24.0, step = 2.0 }
seeds = 6
duration = 600.0
transient = 60.0
"""


class Quiet:
    def write(self, text):
        pass

    def flush(self):
        pass

    def isatty(self):
        return False


def campaign_of(folder, text, sim):
    path = os.path.join(folder, "campaign.toml")
    with open(path, "w") as f:
        f.write(text)
    c = config.load(path, sim)
    payload = engine.Payload(c)
    return c, payload, expand(c, payload.digests)


def overhead(folder, sim, count):
    speeds = ", ".join(f"{3.0 + 0.01 * i:.2f}" for i in range(count))
    c, payload, cases = campaign_of(folder, OVERHEAD.format(speeds=speeds), sim)
    started = time.monotonic()
    client = engine.connect(1, None)
    connected = time.monotonic()
    engine.close(client)
    out = os.path.join(folder, "overhead")
    # engine.run starts its own cluster: time it whole, then take the start-up off
    timings = {}
    failed, _ = engine.run(c, cases, out, workers=1, stream=Quiet(), payload=payload, timings=timings)
    assert not failed, failed
    store = ResultStore(out)
    inside = sum(store.read(case)["run"]["seconds"] for case in cases)
    running = timings["finished"] - timings["connected"]
    return connected - started, running, inside, (running - inside) / count


def dlc12(folder, sim, workers):
    c, payload, cases = campaign_of(folder, DLC12, sim)
    out = os.path.join(folder, f"dlc12-{workers}")
    timings = {}
    t0 = time.monotonic()
    failed, _ = engine.run(c, cases, out, workers=workers, stream=Quiet(), payload=payload, timings=timings)
    wall = time.monotonic() - t0
    assert not failed, failed
    store = ResultStore(out)
    inside = sum(store.read(case)["run"]["seconds"] for case in cases)
    return len(cases), wall, timings["finished"] - timings["connected"], inside


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--sim", required=True)
    p.add_argument("--workers", default="1,2,4,8")
    p.add_argument("--overhead-cases", type=int, default=200)
    args = p.parse_args()
    folder = tempfile.mkdtemp(prefix="ostrel-campaign-bench-")
    try:
        print(f"machine: {os.cpu_count()} cores, load average {os.getloadavg()[0]:.2f} at start")
        startup, wall, inside, per_case = overhead(folder, os.path.abspath(args.sim), args.overhead_cases)
        print(f"overhead: {args.overhead_cases} cases of 1 s on 1 worker: {wall:.2f} s from the first submission "
              f"to the last result, {inside:.2f} s of it inside the tasks -> {1000.0 * per_case:.1f} ms a case "
              f"(cluster start-up {startup:.2f} s)")
        walls, runs = {}, {}
        for w in (int(x) for x in args.workers.split(",")):
            n, wall, running, inside = dlc12(folder, os.path.abspath(args.sim), w)
            walls[w], runs[w] = wall, running
            print(f"DLC 1.2, {n} cases of 600 s, {w} worker(s): {wall:.2f} s wall with cluster start-up and "
                  f"shut-down (speed-up {walls[min(walls)] / wall:.2f}), {running:.2f} s from the first submission "
                  f"to the last result (speed-up {runs[min(runs)] / running:.2f}), {inside:.2f} s inside the tasks, "
                  f"load average {os.getloadavg()[0]:.2f}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
