"""The binding reproduces every golden trajectory bit for bit: commands,
returned values and recorded states, re-initializations included, on
independent controllers and on fresh loads of the exported-record library."""
import gc
import os
import shutil
import tempfile
import unittest

from golden_player import TrajectoryPlayer
from ostrel import LIBRARY_FILE_NAME, Controller, SharedController

LIBRARY = os.environ.get("OSTREL_LIBRARY")
TRAJECTORIES = ("operating_sweep", "overspeed", "faults")


class GoldenTrajectories(unittest.TestCase):
    def test_each_trajectory_on_a_fresh_controller(self):
        for name in TRAJECTORIES:
            with self.subTest(trajectory=name):
                # the recordings start from a freshly loaded library
                player = TrajectoryPlayer(name, Controller(LIBRARY, independent=True))
                self.assertGreater(len(player.rows), 1)
                difference = player.play_all()
                self.assertIsNone(difference, difference)

    def test_each_trajectory_on_a_fresh_load_of_one_file(self):
        # The file is unloaded after each trajectory, so that the next one
        # starts from load-time records again.
        folder = tempfile.mkdtemp(prefix="ostrel-golden-test-")
        self.addCleanup(shutil.rmtree, folder, True)
        path = os.path.join(folder, LIBRARY_FILE_NAME)
        shutil.copyfile(LIBRARY, path)
        for name in TRAJECTORIES:
            with self.subTest(trajectory=name):
                with SharedController(path) as controller:
                    difference = TrajectoryPlayer(name, controller).play_all()
                    self.assertIsNone(difference, difference)
                del controller
                gc.collect()


if __name__ == "__main__":
    unittest.main()
