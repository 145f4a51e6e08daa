"""ostrel-campaign plan|run|report FILE: the command line.

Exit status: 0 all cases done, 1 some cases failed (listed), 2 a bad
campaign file or option, 3 the cluster was lost (the scheduler, or every
worker past the grace period; no case is marked failed for it), 130
interrupted (the finished cases are kept).
"""

import argparse
import json
import os
import shlex
import sys

from . import config
from .cases import expand
from .store import ResultStore, check_writable

DESCRIPTION = """Design load-case campaigns of the Ostrel controller, run on Dask.

  plan FILE     list the cases the campaign file expands to
  run FILE      run the cases not yet done (one Dask task a case) and write the report
  report FILE   write the report from the cases done so far"""


def parser():
    p = argparse.ArgumentParser(prog="ostrel-campaign", description=DESCRIPTION,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("command", choices=("plan", "run", "report"))
    p.add_argument("file", help="the campaign file (TOML)")
    p.add_argument("--out", help="output folder (default: campaign-NAME beside the campaign file)")
    p.add_argument("--workers", type=int, help="workers of the local cluster, one thread each (default: one a core)")
    p.add_argument("--scheduler", help="address of a running Dask scheduler, e.g. tcp://127.0.0.1:8786, instead "
                                       "of a local cluster")
    p.add_argument("--force", action="store_true", help="rerun the cases that are done already")
    p.add_argument("--large", action="store_true",
                   help=f"run a campaign of more than {config.LARGE_CAMPAIGN} cases (up to {config.MAX_CASES})")
    p.add_argument("--grace", type=float, default=60.0, metavar="SECONDS",
                   help="how long a lost scheduler is waited for, and a cluster without workers (default 60)")
    p.add_argument("--sim", help="the ostrel-sim program (default: [sim] program, else the one beside this command)")
    return p


def main(argv=None):
    """The command's exit status; a closed output pipe (`plan ... | head`) ends it quietly."""
    try:
        status = _main(argv)
        sys.stdout.flush()
        return status
    except BrokenPipeError:
        # what is left to print goes nowhere, not into a second error at exit
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return 141


def _main(argv=None):
    args = parser().parse_args(argv)
    if args.workers is not None and args.workers < 1:
        print("ostrel-campaign: --workers must be 1 or more", file=sys.stderr)
        return 2
    try:
        campaign = config.load(args.file, args.sim or os.environ.get("OSTREL_CAMPAIGN_SIM"), args.large)
        from .engine import Payload
        payload = Payload(campaign)
        cases = expand(campaign, payload.digests)
    except (config.ConfigError, ValueError, OSError) as e:
        print(f"ostrel-campaign: {e}", file=sys.stderr)
        return 2
    out = args.out or os.path.join(os.path.dirname(os.path.abspath(args.file)),
                                   "campaign-" + campaign["campaign"]["name"])
    if args.command == "plan":
        return plan(campaign, cases, out)
    try:
        check_writable(out)
    except OSError as e:
        print(f"ostrel-campaign: --out {out}: cannot write there ({e.strerror or e})", file=sys.stderr)
        return 2
    if args.command == "report":
        return report(campaign, cases, out, [])
    from . import engine
    try:
        failed, interrupted = engine.run(campaign, cases, out, args.workers, args.scheduler, args.force,
                                         payload=payload, grace=args.grace)
    except engine.ClusterLost as e:
        print(f"ostrel-campaign: {e}; {done_text(cases, out)}; resume with: {resume_command(argv)}",
              file=sys.stderr)
        return 3
    if interrupted:
        print(f"ostrel-campaign: interrupted; {done_text(cases, out)}; resume with: {resume_command(argv)}",
              file=sys.stderr)
        return 130
    status = report(campaign, cases, out, failed)
    if failed:
        print(f"ostrel-campaign: {len(failed)} case(s) failed:", file=sys.stderr)
        for case, error in failed:
            print(f"  {case['id']}: {error.strip().splitlines()[0] if error.strip() else ''}", file=sys.stderr)
        return 1
    return status


def done_text(cases, out):
    store = ResultStore(out)
    kept = sum(1 for c in cases if store.finished(c))
    return f"{kept} of {len(cases)} cases are done in {os.path.join(out, 'cases')}"


def resume_command(argv):
    """The command line of this run without --force (which would run the done cases again)."""
    words = [w for w in (sys.argv[1:] if argv is None else argv) if w != "--force"]
    return shlex.join(["ostrel-campaign"] + words)


def plan(campaign, cases, out):
    store = ResultStore.__new__(ResultStore)
    store.folder = os.path.join(out, "cases")
    print(f"{'case':<36} {'load case':<12} {'controller':<12} {'condition':<9} {'speed':>6} {'seed':>11} "
          f"{'duration':>8}  state")
    for c in cases:
        d = c["definition"]
        state = "done" if store.finished(c) else "to run"
        print(f"{c['id']:<36} {d['load_case']:<12} {d['controller']['name']:<12} {d['wind']['condition']:<9} "
              f"{d['speed']:>6g} {d['seed']:>11} {d['wind']['duration']:>8g}  {state}")
    print(f"{len(cases)} cases, {sum(c['definition']['wind']['duration'] for c in cases):g} s simulated")
    return 0


def report(campaign, cases, out, failed):
    from .report import write_report
    store = ResultStore(out)
    records = [r for r in (store.read(c) for c in cases) if r is not None]
    failed_ids = {c["id"] for c, _ in failed}
    failed = failed + [(c, r.get("error", "")) for c, r in zip(cases, (store.read(c) for c in cases))
                       if r is not None and r["status"] != "ok" and c["id"] not in failed_ids]
    write_report(campaign, records, out, len(cases), failed)
    print(f"Wrote {os.path.join(out, 'report.md')} ({sum(r['status'] == 'ok' for r in records)} of {len(cases)} "
          "cases)")
    return 0
