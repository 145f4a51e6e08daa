"""Golden trajectories (tests/data/golden_*.csv) for the binding's tests: the
reader in tests/kit/golden_file.py, and a player of a trajectory on a controller.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "kit"))
from golden_file import VALUE_NAMES, bits_of, golden_path, read_golden_file, same_bits  # noqa: E402

GOLDEN_DIR = os.environ.get("OSTREL_GOLDEN_DIR", "")


def read_golden(name):
    """The rows of golden_NAME.csv as (action, {value name: float})."""
    return read_golden_file(golden_path(name, GOLDEN_DIR))


def recorded_values(controller):
    """A controller's values in the golden files' terms."""
    u, y, dw = controller.inputs, controller.outputs, controller.states
    return {
        "RotorSpeed": u.RotorSpeed, "WindSpeed": u.WindSpeed, "PitchCmd": y.PitchCmd, "TorqueCmd": y.TorqueCmd,
        "WindFilter_state": dw.WindFilter_state, "PitchErrorPrev": dw.PitchErrorPrev, "TorqueOut": dw.TorqueOut,
        "TorqueCandidate": dw.TorqueCandidate, "TorquePI_state": dw.TorquePI_state,
        "TorqueRate_state": dw.TorqueRate_state, "NotchA_states0": dw.NotchA_states[0],
        "NotchA_states1": dw.NotchA_states[1], "NotchB_states0": dw.NotchB_states[0],
        "NotchB_states1": dw.NotchB_states[1],
    }


class TrajectoryPlayer:
    """Plays a golden trajectory on a controller one row at a time and names
    the first value that differs from the recording."""

    def __init__(self, name, controller):
        self.name = name
        self.rows = read_golden(name)
        self.controller = controller
        self.next_row = 0

    def done(self):
        return self.next_row >= len(self.rows)

    def play_row(self):
        """Plays the next row; returns None, or a message naming the first difference."""
        action, expected = self.rows[self.next_row]
        self.next_row += 1
        if action == "init":
            self.controller.initialize()
        else:
            commands = self.controller.step(expected["RotorSpeed"], expected["WindSpeed"])
            outputs = (self.controller.outputs.PitchCmd, self.controller.outputs.TorqueCmd)
            if not all(same_bits(a, b) for a, b in zip(commands, outputs)):
                return "%s row %d: step() returned %r, the output record holds %r" % (
                    self.name, self.next_row, commands, outputs)
        actual = recorded_values(self.controller)
        for value in VALUE_NAMES:
            if not same_bits(actual[value], expected[value]):
                return "%s row %d (%s): %s is %s (%r), golden %s (%r)" % (
                    self.name, self.next_row, action, value, bits_of(actual[value]), actual[value],
                    bits_of(expected[value]), expected[value])
        return None

    def play_all(self):
        """Plays every remaining row; returns None or the first difference."""
        while not self.done():
            difference = self.play_row()
            if difference:
                return difference
        return None
