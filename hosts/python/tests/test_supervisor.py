"""The supervisor through the binding: a supervised controller or bank gives
the bare law's bits until a trip, then the shutdown's ramps; the trip's name
and step read back, travel in a snapshot and end with a reset."""
import copy
import math
import os
import struct
import unittest

from ostrel import Bank, Controller, SharedController

LIBRARY = os.environ.get("OSTREL_LIBRARY")
INSTANCE_LIBRARY = os.environ.get("OSTREL_INSTANCE_LIBRARY")
PITCH_RATE = 0.03  # degrees per step, the built-in set's MaxPitchIncrement


def bits(value):
    return struct.unpack("<Q", struct.pack("<d", value))[0]


def operating_point(count):
    """Rotor speeds and winds near the operating point, far from every trip."""
    rotor = [4.6 + 0.4 * math.sin(0.013 * k) for k in range(count)]
    wind = [11.0 + 4.0 * math.sin(0.004 * k) for k in range(count)]
    return rotor, wind


def started(supervisor=True):
    controller = Controller(INSTANCE_LIBRARY, independent=True, supervisor=supervisor)
    controller.initialize()
    return controller


def tripped(steps=800):
    """A supervised controller tripped by reverse rotation on step steps + 1."""
    controller = started()
    for r, w in zip(*operating_point(steps)):
        controller.step(r, w)
    controller.step(-0.5, 11.0)
    return controller


class Untripped(unittest.TestCase):
    def test_a_supervised_controller_gives_the_bare_laws_bits(self):
        rotor, wind = operating_point(3000)
        bare, single, batch = started(False), started(), started()
        pitch, torque = batch.run(rotor, wind)
        for k, (r, w) in enumerate(zip(rotor, wind)):
            expected = [bits(x) for x in bare.step(r, w)]
            self.assertEqual([bits(x) for x in single.step(r, w)], expected, "step %d" % k)
            self.assertEqual([bits(pitch[k]), bits(torque[k])], expected, "step %d" % k)
        self.assertEqual((single.trip, single.trip_step, single.supervised), ("none", 0, True))
        self.assertEqual((bare.trip, bare.trip_step, bare.supervised), ("none", 0, False))

    def test_a_shared_controller_takes_no_supervisor(self):
        with self.assertRaisesRegex(ValueError, "independent controllers only"):
            Controller(LIBRARY, supervisor=True)
        with self.assertRaisesRegex(ValueError, "independent controllers only"):
            SharedController(LIBRARY, supervisor=True)


class Trips(unittest.TestCase):
    def test_reverse_rotation_feathers_at_the_pitch_rate_and_drops_the_torque(self):
        controller = started()
        rotor, wind = operating_point(800)
        for r, w in zip(rotor, wind):
            pitch, torque = controller.step(r, w)
        self.assertGreater(torque, 1.0e6)
        for k in range(300):
            expected = min(pitch + PITCH_RATE, 90.0)
            pitch, torque = controller.step(-0.5 if k == 0 else 4.6, 11.0)
            self.assertEqual((bits(pitch), bits(torque)), (bits(expected), bits(0.0)), "step %d" % k)
        self.assertEqual((controller.trip, controller.trip_step), ("reverse rotation", 801))
        self.assertNotEqual(bits(controller.outputs.PitchCmd), bits(pitch), "the law's own command stays in its records")

    def test_a_bank_trips_each_controller_on_its_own(self):
        rotor, wind = operating_point(900)
        alone = [started() for _ in range(3)]
        with Bank(3, INSTANCE_LIBRARY, supervisor=True) as bank:
            bank.initialize()
            for k, (r, w) in enumerate(zip(rotor, wind)):
                speeds = [r, -1.0 if k == 500 else r, r]
                pitch, torque = bank.step(speeds, [w] * 3)
                for j in range(3):
                    p, t = alone[j].step(speeds[j], w)
                    self.assertEqual((bits(pitch[j]), bits(torque[j])), (bits(p), bits(t)), "%d step %d" % (j, k))
            self.assertEqual(bank.trips, ["none", "reverse rotation", "none"])
            self.assertEqual(bank.trip_steps, [0, 501, 0])
        with Bank(2, INSTANCE_LIBRARY) as bare:
            bare.initialize()
            bare.step([-1.0, -1.0], [11.0, 11.0])
            self.assertEqual(bare.trips, ["none", "none"])


class Lifetime(unittest.TestCase):
    def test_a_snapshot_of_a_tripped_controller_restores_tripped(self):
        original = tripped()
        restored = started(False)
        restored.restore(original.snapshot())
        self.assertEqual((restored.supervised, restored.trip, restored.trip_step), (True, "reverse rotation", 801))
        twin = copy.copy(original)
        self.assertEqual(twin.trip, "reverse rotation")
        for k in range(200):
            expected = [bits(x) for x in original.step(4.8, 12.0)]
            self.assertEqual([bits(x) for x in restored.step(4.8, 12.0)], expected, "step %d" % k)
            self.assertEqual([bits(x) for x in twin.step(4.8, 12.0)], expected, "step %d" % k)

    def test_the_snapshot_of_an_unsupervised_controller_switches_supervision_off(self):
        controller = tripped()
        controller.restore(started(False).snapshot())
        self.assertEqual((controller.supervised, controller.trip), (False, "none"))

    def test_a_reset_ends_the_run_and_clears_the_trip(self):
        controller = tripped()
        controller.reset()
        self.assertEqual((controller.supervised, controller.trip, controller.trip_step), (True, "none", 0))
        controller.initialize()
        controller.step(-0.1, 11.0)
        self.assertEqual((controller.trip, controller.trip_step), ("reverse rotation", 1))


if __name__ == "__main__":
    unittest.main()
