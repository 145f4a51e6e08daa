"""Shared by the campaign tests: the build's programs (from the environment
CTest sets) and campaign files written to a scratch folder."""

import os
import shutil
import subprocess
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SIM = os.environ.get("OSTREL_SIM", "")
CAMPAIGN = os.environ.get("OSTREL_CAMPAIGN", "")
DISCON = os.environ.get("OSTREL_DISCON_LIBRARY", "")
PYTHON = "/usr/bin/python3"

TURBINE = """
[turbine]
wind_class = "I"
turbulence_category = "B"
hub_height = 150.0
rotor_diameter = 286.5
cut_in = 4.0
rated = 10.0
cut_out = 24.0
"""


def campaign_head(name, seed, host="sim"):
    """The [campaign] table of a campaign file and the turbine."""
    return f"""
[campaign]
name = "{name}"
host = "{host}"
seed = {seed}
""" + TURBINE


def need_programs(test):
    if not os.path.isfile(SIM) or not os.path.isfile(CAMPAIGN):
        raise unittest.SkipTest("OSTREL_SIM and OSTREL_CAMPAIGN are not set (run through ctest)")


class Scratch:
    def __init__(self, name):
        self.path = tempfile.mkdtemp(prefix=f"ostrel-campaign-{name}-")

    def write(self, name, text):
        path = os.path.join(self.path, name)
        with open(path, "w") as f:
            f.write(textwrap.dedent(text))
        return path

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


def run_campaign(args, timeout=120, **kwargs):
    return subprocess.run([CAMPAIGN] + args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          timeout=timeout, **kwargs)


def find_openfast():
    """(folder, program) of the shared OpenFAST set (program, TurbSim, case,
    peer controller), or None. The names scripts/test-openfast.sh uses: the
    folder is $OSTREL_OPENFAST_DIR, else the folder of the program
    $OSTREL_OPENFAST's bin/, else ../shared/openfast beside the checkout; the
    program is $OSTREL_OPENFAST, else the folder's bin/openfast."""
    program = os.environ.get("OSTREL_OPENFAST")
    folder = os.environ.get("OSTREL_OPENFAST_DIR")
    if not folder and program:
        folder = os.path.dirname(os.path.dirname(os.path.abspath(program)))
    if not folder:
        root = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
        folder = os.path.join(os.path.dirname(root), "shared", "openfast")
    program = program or os.path.join(folder, "bin", "openfast")
    if not (os.path.isfile(program) and os.path.isdir(os.path.join(folder, "case"))):
        return None
    return folder, program
