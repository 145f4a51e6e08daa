"""Many steps per call: Controller.run over arrays and a Bank of controllers
stepped together give the bits of the same controllers stepped one call at a
time; what every controller says of the law it runs; careless uses."""
import copy
import math
import os
import struct
import unittest
from array import array

from ostrel import (Bank, Controller, ControllerClosedError, IndependentController, ParameterSetError,
                    SharedController, library_fingerprint)

try:
    import numpy
except ImportError:
    numpy = None

LIBRARY = os.environ.get("OSTREL_LIBRARY")
INSTANCE_LIBRARY = os.environ.get("OSTREL_INSTANCE_LIBRARY")


def bits(value):
    return struct.unpack("<Q", struct.pack("<d", value))[0]


def same(a, b):
    return (math.isnan(a) and math.isnan(b)) or bits(a) == bits(b)


def measurements(count, phase=0.0):
    """Rotor speeds and winds across the regions, the strong-wind threshold and non-finite values."""
    rotor = [4.0 + 2.5 * math.sin(0.0011 * k + phase) + 0.3 * math.sin(0.037 * k) for k in range(count)]
    wind = [11.0 + 9.0 * math.sin(0.0005 * k + phase) for k in range(count)]
    rotor[count // 3] = float("nan")
    wind[count // 2] = float("inf")
    return rotor, wind


def fresh(library=INSTANCE_LIBRARY):
    controller = Controller(library, independent=True)
    controller.initialize()
    return controller


class Run(unittest.TestCase):
    def test_run_gives_the_single_steps_bits(self):
        rotor, wind = measurements(4000)
        one_by_one, batch = fresh(), fresh()
        expected = [one_by_one.step(r, w) for r, w in zip(rotor, wind)]
        pitch, torque = batch.run(rotor, wind)
        for k, (p, t) in enumerate(expected):
            self.assertTrue(same(pitch[k], p) and same(torque[k], t), "step %d" % k)
        self.assertEqual(batch.snapshot(), one_by_one.snapshot())

    @unittest.skipIf(numpy is None, "numpy is not installed")
    def test_run_with_signals_gives_every_field(self):
        rotor, wind = measurements(600)
        one_by_one, batch = fresh(), fresh()
        rows = batch.run(numpy.array(rotor), numpy.array(wind), signals=True)
        for k, (r, w) in enumerate(zip(rotor, wind)):
            expected = one_by_one.step_result(r, w)
            for name in rows.dtype.names:
                self.assertTrue(same(float(rows[name][k]), float(getattr(expected, name))), "%s step %d" % (name, k))

    def test_arrays_of_the_standard_library_and_empty_runs(self):
        controller = fresh()
        pitch, torque = controller.run(array("d", [5.0, 5.0]), array("d", [10.0, 10.0]))
        self.assertEqual(len(pitch), 2)
        self.assertEqual(len(controller.run([], [])[0]), 0)

    def test_arrays_of_different_lengths_are_refused_before_any_step(self):
        controller = fresh()
        before = controller.snapshot()
        with self.assertRaisesRegex(ValueError, "wind_speed holds 1 values; 2 are needed"):
            controller.run([5.0, 5.0], [10.0])
        self.assertEqual(controller.snapshot(), before)


class Banks(unittest.TestCase):
    def test_a_bank_steps_like_its_controllers_one_by_one(self):
        count, steps = 23, 400
        alone = [fresh() for _ in range(count)]
        with Bank(count, INSTANCE_LIBRARY) as bank:
            bank.initialize()
            series = [measurements(steps, phase=0.3 * j) for j in range(count)]
            for k in range(steps):
                rotor = [series[j][0][k] for j in range(count)]
                wind = [series[j][1][k] for j in range(count)]
                pitch, torque = bank.step(rotor, wind)
                for j in range(count):
                    p, t = alone[j].step(rotor[j], wind[j])
                    self.assertTrue(same(pitch[j], p) and same(torque[j], t), "controller %d step %d" % (j, k))
            self.assertEqual(bank.fingerprint, alone[0].fingerprint)

    def test_a_bank_refuses_wrong_lengths_and_use_after_close(self):
        bank = Bank(3, INSTANCE_LIBRARY)
        with self.assertRaisesRegex(ValueError, "rotor_speed holds 2 values; 3 are needed"):
            bank.step([1.0, 2.0], [1.0, 2.0, 3.0])
        bank.close()
        bank.close()
        with self.assertRaises(ControllerClosedError):
            bank.step([1.0] * 3, [1.0] * 3)
        with self.assertRaisesRegex(ValueError, "at least one controller"):
            Bank(0, INSTANCE_LIBRARY)


class WhichLaw(unittest.TestCase):
    def test_every_face_tells_the_same_fingerprint(self):
        independent = fresh()
        shared = SharedController(LIBRARY)
        self.assertRegex(independent.fingerprint, "^[0-9a-f]{16}$")
        self.assertEqual(independent.fingerprint, shared.fingerprint)
        self.assertEqual(library_fingerprint(LIBRARY), shared.fingerprint)
        self.assertEqual(library_fingerprint(INSTANCE_LIBRARY), independent.fingerprint)
        self.assertIn(independent.fingerprint, independent.law)
        self.assertIn(LIBRARY, shared.law)

    def test_a_parameter_file_the_reader_refuses_names_itself(self):
        with self.assertRaisesRegex(ParameterSetError, "absent-set.toml"):
            Controller(INSTANCE_LIBRARY, independent=True, parameters="absent-set.toml")

    def test_a_shared_controller_takes_no_parameter_set(self):
        with self.assertRaisesRegex(ValueError, "needs an independent controller"):
            Controller(LIBRARY, parameters="set.toml")


class CarelessUse(unittest.TestCase):
    def test_the_instance_library_gives_an_independent_controller_either_way(self):
        controller = Controller(INSTANCE_LIBRARY, independent=False)
        self.assertIsInstance(controller, IndependentController)

    def test_a_copy_is_a_controller_of_its_own(self):
        original = fresh()
        original.step(5.0, 10.0)
        twin = copy.copy(original)
        self.assertEqual(twin.snapshot(), original.snapshot())
        twin.close()
        deep = copy.deepcopy(original)
        self.assertEqual(original.step(5.0, 10.0), deep.step(5.0, 10.0))  # the original lives on

    def test_a_shared_step_with_a_bad_value_writes_nothing(self):
        shared = SharedController(LIBRARY)
        shared.initialize()
        shared.step(5.0, 10.0)
        before = bytes(shared.inputs)
        with self.assertRaises(TypeError):
            shared.step(4.5, None)
        self.assertEqual(bytes(shared.inputs), before)


if __name__ == "__main__":
    unittest.main()
