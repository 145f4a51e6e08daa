"""One loaded file is one controller: Controllers of one file share it, an
independent Controller has a controller of its own, in the instance library,
without any copy of a library file."""
import ctypes
import os
import shutil
import tempfile
import unittest

import process_memory
from golden_player import TrajectoryPlayer, bits_of
from ostrel import (INSTANCE_LIBRARY_FILE_NAME, LIBRARY_FILE_NAME, Controller, ControllerClosedError,
                    IndependentController, SharedController, SnapshotError, StepResult)

LIBRARY = os.environ.get("OSTREL_LIBRARY")
INSTANCE_LIBRARY = os.path.join(os.path.dirname(LIBRARY or ""), INSTANCE_LIBRARY_FILE_NAME)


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
        # the records hold all-zero bits until the first initialization
        self.assertEqual(record_bytes(fresh), bytes(len(record_bytes(fresh))))
        used.step(4.6, 9.1)
        self.assertEqual(record_bytes(fresh), bytes(len(record_bytes(fresh))))

    def test_independent_controllers_are_instances_of_the_instance_library(self):
        controller = Controller(LIBRARY, independent=True)
        self.assertIsInstance(controller, IndependentController)
        self.assertTrue(controller.independent)
        self.assertEqual(controller.library_path, INSTANCE_LIBRARY)
        self.assertIsInstance(Controller(INSTANCE_LIBRARY), IndependentController, "whatever independent says")
        self.assertIsInstance(Controller(LIBRARY), SharedController)

    @unittest.skipUnless(process_memory.available(), "needs /proc/self/maps")
    def test_no_library_file_is_copied_or_loaded_again(self):
        Controller(LIBRARY, independent=True)
        before = process_memory.file_mappings()
        controllers = [Controller(LIBRARY, independent=True) for _ in range(200)]
        for controller in controllers:
            controller.initialize()
        self.assertEqual(process_memory.file_mappings(), before)
        self.assertFalse([line for line in before if "ostrel-controller-" in line])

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


class IndependentControllerInterface(unittest.TestCase):
    def setUp(self):
        self.controller = IndependentController(INSTANCE_LIBRARY)
        self.controller.initialize()

    def test_step_result_gives_the_commands_and_the_signals(self):
        twin = IndependentController(INSTANCE_LIBRARY)
        twin.initialize()
        for rotor, wind in ((4.5, 9.0), (5.5, 14.0), (7.0, 25.0), (float("nan"), 11.0)):
            result = self.controller.step_result(rotor, wind)
            self.assertIsInstance(result, StepResult)
            commands = twin.step(rotor, wind)
            self.assertEqual([bits_of(value) for value in result.commands], [bits_of(value) for value in commands])
            self.assertIsInstance(result.strong_wind, bool)
            self.assertIsInstance(result.minimum_pitch_looked_up, bool)
            self.assertIn(result.limit_region, (1, 2, 3))
            self.assertIn(result.setpoint_region, (1, 2, 3))
        # the signals are the law's own values, as the states keep them
        states = self.controller.states
        self.assertEqual(bits_of(states.PitchErrorPrev), bits_of(result.pitch_error_rpm))
        self.assertEqual(bits_of(states.TorqueOut), bits_of(result.torque_setpoint_nm))

    def test_snapshot_and_restore(self):
        for _ in range(300):
            self.controller.step(5.0, 12.0)
        saved = self.controller.snapshot()
        expected = [self.controller.step(5.2, 13.0) for _ in range(100)]
        other = IndependentController(INSTANCE_LIBRARY)
        other.restore(saved)
        self.assertEqual(other.snapshot(), saved)
        self.assertEqual([other.step(5.2, 13.0) for _ in range(100)], expected)
        self.controller.restore(bytearray(saved))  # any bytes-like object
        self.assertEqual(self.controller.snapshot(), saved)

    def test_a_refused_restore_raises_and_keeps_the_state(self):
        self.controller.step(5.0, 12.0)
        saved = self.controller.snapshot()
        damaged = bytearray(saved)
        damaged[100] ^= 1
        cases = {
            "too short": (saved[:-1], "smaller than a snapshot"),
            "empty": (b"", "smaller than a snapshot"),
            "not a snapshot": (bytes(len(saved)), "holds no snapshot"),
            "changed": (bytes(damaged), "contents were changed"),
        }
        for name, (data, reason) in cases.items():
            with self.subTest(case=name):
                with self.assertRaisesRegex(SnapshotError, reason):
                    self.controller.restore(data)
                self.assertEqual(self.controller.snapshot(), saved)

    def test_reset_gives_a_new_controllers_state(self):
        self.controller.step(5.0, 12.0)
        self.controller.reset()
        self.assertEqual(self.controller.snapshot(), IndependentController(INSTANCE_LIBRARY).snapshot())


class UseAfterClose(unittest.TestCase):
    """Every operation of a closed controller raises ControllerClosedError,
    never reaches the library."""

    OPERATIONS = {
        "initialize": lambda c: c.initialize(),
        "step": lambda c: c.step(5.0, 12.0),
        "terminate": lambda c: c.terminate(),
        "inputs": lambda c: c.inputs,
        "outputs": lambda c: c.outputs,
        "states": lambda c: c.states,
    }
    INDEPENDENT_ONLY = {
        "step_result": lambda c: c.step_result(5.0, 12.0),
        "reset": lambda c: c.reset(),
        "snapshot": lambda c: c.snapshot(),
        "restore": lambda c: c.restore(b"x"),
    }

    def check_closed(self, make, operations):
        for ending in ("close", "with"):
            controller = make()
            controller.initialize()
            if ending == "close":
                controller.close()
                controller.close()  # a second close is harmless
            else:
                with controller as same:
                    same.step(5.0, 12.0)
            self.assertTrue(controller.closed)
            for name, operation in operations.items():
                with self.subTest(ending=ending, operation=name):
                    with self.assertRaisesRegex(ControllerClosedError, "was closed"):
                        operation(controller)

    def test_independent(self):
        self.check_closed(lambda: IndependentController(INSTANCE_LIBRARY), {**self.OPERATIONS, **self.INDEPENDENT_ONLY})

    def test_shared(self):
        self.check_closed(lambda: SharedController(LIBRARY), {**self.OPERATIONS,
                                                              "parameters": lambda c: c.parameters})


class ControllersOfOneFile(unittest.TestCase):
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
