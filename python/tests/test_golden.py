"""The binding reproduces every golden trajectory bit for bit: commands,
returned values and recorded states, re-initializations included."""
import os
import unittest

from golden_file import TrajectoryPlayer
from ostrel import Controller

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


if __name__ == "__main__":
    unittest.main()
