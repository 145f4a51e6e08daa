"""ostrel-tune TURBINE.toml --out DIR [--case FOLDER]

Writes DIR/parameters.toml (the law's parameter set) and DIR/report.md with
its plots. Bad input writes nothing: the files are made in a scratch folder
beside DIR and moved in only when all of them are done."""

import argparse
import os
import shutil
import sys
import tempfile

from . import TuneError
from .parameter_set import to_toml
from .report import write_report
from .turbine import read_turbine
from .tuner import tune


def main(argv=None):
    p = argparse.ArgumentParser(prog="ostrel-tune", description="The law's parameter set for a turbine, from "
                                "its OpenFAST case and a turbine file.")
    p.add_argument("turbine", help="the turbine file (TOML)")
    p.add_argument("--out", required=True, help="the folder for parameters.toml and report.md")
    p.add_argument("--case", help="the OpenFAST case folder, in place of the turbine file's [case] folder")
    a = p.parse_args(argv)
    try:
        t = read_turbine(a.turbine, a.case)
        result = tune(t)
        out = os.path.abspath(a.out)
        parent = os.path.dirname(out)
        os.makedirs(parent, exist_ok=True)
        scratch = tempfile.mkdtemp(prefix=".ostrel-tune-", dir=parent)
        try:
            with open(os.path.join(scratch, "parameters.toml"), "w") as f:
                f.write(to_toml(result.sections, f"{t.name}, tuned by ostrel-tune from {os.path.basename(a.turbine)}"))
            write_report(result, scratch)
            os.makedirs(out, exist_ok=True)
            for name in os.listdir(scratch):
                os.replace(os.path.join(scratch, name), os.path.join(out, name))
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
    except TuneError as e:
        print(f"ostrel-tune: {e}", file=sys.stderr)
        return 1
    print(f"ostrel-tune: wrote {os.path.join(a.out, 'parameters.toml')} and {os.path.join(a.out, 'report.md')}")
    return 0
