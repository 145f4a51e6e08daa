"""The installed tree: `cmake --install` puts the launcher and the package
into a prefix, and the command of the Slurm example (ostrel-campaign from
PATH, on a running scheduler) runs from there, with its package and
ostrel-sim found relative to the launcher."""

import os
import shutil
import subprocess
import unittest

from dask_processes import DaskProcesses
from helpers import Scratch, campaign_head, need_programs

FILE = campaign_head("installed", 3) + """
[controllers.ostrel]

[[load_case]]
name = "NTM"
condition = "ntm"
speeds = [8.0, 16.0]
duration = 120.0
transient = 20.0
"""


class InstalledTree(unittest.TestCase):
    def setUp(self):
        need_programs(self)
        self.build = os.environ.get("OSTREL_BUILD_DIR", "")
        self.cmake = os.environ.get("OSTREL_CMAKE", "")
        if not (os.path.isdir(self.build) and os.path.isfile(self.cmake)):
            raise unittest.SkipTest("OSTREL_BUILD_DIR and OSTREL_CMAKE are not set (run through ctest)")
        self.scratch = Scratch("install")
        self.addCleanup(self.scratch.remove)

    def test_the_slurm_example_command_from_an_installed_tree(self):
        prefix = os.path.join(self.scratch.path, "prefix")
        install = subprocess.run([self.cmake, "--install", self.build, "--prefix", prefix], stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, text=True, timeout=120)
        self.assertEqual(install.returncode, 0, install.stdout)
        launcher = os.path.join(prefix, "bin", "ostrel-campaign")
        self.assertTrue(os.access(launcher, os.X_OK))
        self.assertTrue(os.path.isfile(os.path.join(prefix, "share", "ostrel", "campaign", "ostrel_campaign",
                                                    "engine.py")))
        # moved after the install: nothing in it points back at the build or the prefix
        moved = os.path.join(self.scratch.path, "moved")
        shutil.move(prefix, moved)

        work = os.path.join(self.scratch.path, "submit")
        os.makedirs(os.path.join(work, "ostrel_campaign"))
        with open(os.path.join(work, "ostrel_campaign", "__init__.py"), "w") as f:
            f.write('raise SystemExit("the current directory\'s package was imported")\n')
        with open(os.path.join(work, "campaign.toml"), "w") as f:
            f.write(FILE)
        processes = DaskProcesses(self.scratch.path)
        self.addCleanup(processes.stop)
        processes.add_workers(1)
        env = {k: v for k, v in os.environ.items() if k not in ("OSTREL_CAMPAIGN_SIM",)}
        env["PATH"] = os.path.join(moved, "bin") + os.pathsep + env.get("PATH", "")
        env["PYTHONPATH"] = work
        run = subprocess.run(["ostrel-campaign", "run", "campaign.toml", "--scheduler", processes.address,
                              "--out", os.path.join(work, "campaign")], cwd=work, env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True, timeout=120)
        self.assertEqual(run.returncode, 0, run.stdout)
        self.assertIn("2 done, 0 failed", run.stdout)
        self.assertTrue(os.path.isfile(os.path.join(work, "campaign", "report.md")))


if __name__ == "__main__":
    unittest.main()
