"""One loaded file is one controller: Controllers of one file share it, an
independent Controller has a controller of its own."""
import ctypes
import os
import shutil
import tempfile
import unittest

from golden_file import TrajectoryPlayer
from ostrel import LIBRARY_FILE_NAME, Controller

LIBRARY = os.environ.get("OSTREL_LIBRARY")


def record_bytes(controller):
    return bytes(controller.inputs) + bytes(controller.outputs) + bytes(controller.states)


def addresses(controller):
    return tuple(ctypes.addressof(record) for record in (controller.inputs, controller.outputs, controller.states))


class IndependentControllers(unittest.TestCase):
    def test_interleaved_controllers_each_follow_their_own_trajectory(self):
        # Both trajectories start at load time; a step of one between every
        # step of the other would show in the other's states at once.
        players = [TrajectoryPlayer(name, Controller(LIBRARY, independent=True))
                   for name in ("operating_sweep", "overspeed")]
        while not all(player.done() for player in players):
            for player in players:
                if not player.done():
                    difference = player.play_row()
                    self.assertIsNone(difference, difference)

    def test_a_new_controller_starts_at_load_time_whatever_ran_before(self):
        used = Controller(LIBRARY, independent=True)
        used.initialize()
        used.step(4.5, 9.0)
        fresh = Controller(LIBRARY, independent=True)
        # the library's records hold all-zero bits until the first initialization
        self.assertEqual(record_bytes(fresh), bytes(len(record_bytes(fresh))))
        self.assertNotEqual(addresses(fresh), addresses(used))

    def test_an_independent_controller_leaves_the_shared_one_alone(self):
        shared = Controller(LIBRARY)
        shared.initialize()
        shared.step(4.5, 9.0)
        before = record_bytes(shared)
        independent = Controller(LIBRARY, independent=True)
        independent.initialize()
        for _ in range(100):
            independent.step(5.0, 12.0)
        self.assertEqual(record_bytes(shared), before)


class SharedController(unittest.TestCase):
    def setUp(self):
        # a file of its own, so that this test starts from the library's load-time records
        folder = tempfile.mkdtemp(prefix="ostrel-shared-test-")
        self.addCleanup(shutil.rmtree, folder, True)
        self.path = os.path.join(folder, LIBRARY_FILE_NAME)
        shutil.copyfile(LIBRARY, self.path)

    def test_controllers_of_one_file_are_one_controller(self):
        first, second = Controller(self.path), Controller(self.path)
        self.assertEqual(addresses(first), addresses(second))
        # Alternating the rows between the two plays one trajectory.
        players = [TrajectoryPlayer("operating_sweep", first), TrajectoryPlayer("operating_sweep", second)]
        rows = players[0].rows
        for k in range(len(rows)):
            player = players[k % 2]
            player.next_row = k
            difference = player.play_row()
            self.assertIsNone(difference, difference)
        self.assertEqual(record_bytes(first), record_bytes(second))

    def test_other_loads_of_the_file_in_the_process_see_the_same_records(self):
        controller = Controller(self.path)
        controller.initialize()
        pitch, torque = controller.step(4.5, 9.0)
        elsewhere = ctypes.CDLL(self.path)
        outputs = (ctypes.c_double * 2).in_dll(elsewhere, "Ostrel_Y")
        self.assertEqual((outputs[0], outputs[1]), (pitch, torque))

    def test_default_controller_is_the_found_library_shared(self):
        # CTest names the library through OSTREL_LIBRARY
        first, second = Controller(), Controller()
        self.assertEqual(first.library_path, LIBRARY)
        self.assertFalse(first.independent)
        self.assertEqual(addresses(first), addresses(second))
        first.initialize()
        commands = first.step(4.5, 9.0)
        self.assertEqual((second.outputs.PitchCmd, second.outputs.TorqueCmd), commands)

    def test_records(self):
        controller = Controller(self.path)
        controller.initialize()
        controller.step(4.5, 9.0)
        self.assertEqual((controller.inputs.RotorSpeed, controller.inputs.WindSpeed), (4.5, 9.0))
        # the live state record, the same memory at every call
        self.assertEqual(ctypes.addressof(controller.states), ctypes.addressof(controller.states))
        self.assertEqual(controller.states.TorqueRate_state, controller.outputs.TorqueCmd)
        # the parameter record, a copy of the tables
        parameters = controller.parameters
        self.assertEqual(parameters.SpeedRef_table[0], 5.38244527112257)
        self.assertEqual((parameters.MinPitch_lastIndex, parameters.TorqueLow_lastIndex,
                          parameters.TorqueHigh_lastIndex), (71, 25, 19))
        parameters.SpeedRef_table[0] = 0.0
        self.assertEqual(controller.parameters.SpeedRef_table[0], 5.38244527112257)

    def test_terminate_leaves_the_records(self):
        controller = Controller(self.path)
        controller.initialize()
        controller.step(4.5, 9.0)
        before = record_bytes(controller)
        controller.terminate()
        self.assertEqual(record_bytes(controller), before)


if __name__ == "__main__":
    unittest.main()
