"""Pole placement gives the asked poles on the linear rotor, in the
continuous model and as the law runs it (its increments, its units, 0.01 s)."""

import cmath
import math
import unittest

import numpy

import fixtures  # noqa: F401 -- puts the package on the path
from ostrel_tune.filters import notch, notch_response
from ostrel_tune.loops import pitch_gains_law, place, proportional_floor, torque_gains_law

# (A 1/s, B, omega_n rad/s, zeta): pitch-like (B < 0 per rad) and torque-like (B = -1/J)
CASES = [(-0.06, -0.34, 0.25, 0.8), (-0.44, -1.13, 0.25, 0.8), (0.02, -0.2, 0.3, 1.0),
         (-0.03, -1.0 / 3.5e8, 0.3, 0.8), (0.01, -1.0 / 4.7e7, 0.2, 0.7)]
T = 0.01


def asked(wn, zeta):
    return sorted(numpy.roots([1.0, 2.0 * zeta * wn, wn * wn]), key=lambda s: (s.real, s.imag))


class ContinuousPoles(unittest.TestCase):
    def test_closed_loop_matrix_has_the_asked_poles(self):
        for A, B, wn, zeta in CASES:
            with self.subTest(A=A, B=B):
                kp, ki = place(A, B, wn, zeta)
                # x = (dw, integral of e), u = Kp dw + Ki int dw
                m = numpy.array([[A + B * kp, B * ki], [1.0, 0.0]])
                got = sorted(numpy.linalg.eigvals(m), key=lambda s: (s.real, s.imag))
                numpy.testing.assert_allclose(got, asked(wn, zeta), rtol=1e-9, atol=1e-12)


class ProportionalFloor(unittest.TestCase):
    def test_floor_alone_gives_its_share_of_the_asked_damping(self):
        # with the rotor's own damping not counted (A = 0) the poles' sum,
        # A + B Kp, is -(fraction x 2 zeta omega_n); fraction 1 is placement at A = 0
        for A, B, wn, zeta in CASES[:3]:
            for fraction in (0.0, 0.5, 1.0):
                with self.subTest(B=B, fraction=fraction):
                    kp = proportional_floor(B, wn, zeta, fraction)
                    self.assertAlmostEqual(B * kp, -(fraction * 2.0 * zeta * wn), places=12)
            self.assertEqual(proportional_floor(B, wn, zeta, 1.0), place(0.0, B, wn, zeta)[0])


class SpeedNotch(unittest.TestCase):
    def test_zeros_at_the_mode_unit_gain_at_rest_and_lower_poles_a_low_pass(self):
        # (notch Hz, pole Hz or None, pole damping): four times above the
        # mode the gain is back near 1 with the poles at the mode, and well
        # under (poles / mode)^2 with them below it
        for f0, fp, zeta in ((1.76, None, 0.25), (1.76, 0.8, 0.7), (0.32, 0.2, 0.5)):
            with self.subTest(notch=f0, poles=fp):
                n = notch(f0, zeta, 0.1, T, fp)
                self.assertAlmostEqual(abs(notch_response(n, 0.0, T)), 1.0, places=12)
                self.assertLess(abs(notch_response(n, 2.0 * math.pi * f0, T)), 1e-9)
                far = abs(notch_response(n, 2.0 * math.pi * 4.0 * f0, T))
                if fp is None:
                    self.assertTrue(0.8 < far < 1.25, far)
                else:
                    self.assertLess(far, (fp / f0) ** 2)
        self.assertEqual(notch(1.76, 0.25, 0.1, T).coefficients(), notch(1.76, 0.25, 0.1, T, 1.76).coefficients())


def law_pitch_poles(A, B, kp_law, ki_law):
    """The law's pitch increment on the rotor, simulated in rpm and degrees
    with an explicit step: w' = w + T (A w + (B/6) beta)."""
    def step(x):
        w, beta, ep = x
        e = -w
        beta = beta + (((T * e) * ki_law) - ((e - ep) * kp_law))
        return numpy.array([w + T * (A * w + (B / 6.0) * beta), beta, e])
    m = numpy.column_stack([step(v) for v in numpy.eye(3)])
    return [cmath.log(z) / T for z in numpy.linalg.eigvals(m) if abs(z) > 1e-9]


def law_torque_poles(A, B, p_law, i_law):
    rad_per_rpm = math.pi / 30.0

    def step(x):
        w, q, ep = x  # rpm, N m
        e = -w
        q = q + p_law * (e - ep) + i_law * e
        return numpy.array([w + T * (A * w + (B / rad_per_rpm) * q), q, e])
    m = numpy.column_stack([step(v) for v in numpy.eye(3)])
    return [cmath.log(z) / T for z in numpy.linalg.eigvals(m) if abs(z) > 1e-9]


def assert_pair(test, got, wn, zeta):
    """The two poles nearest the asked pair have its sum and product (a
    double pole at zeta = 1 splits under any perturbation, its sum does not)."""
    pair = sorted(got, key=lambda s: abs(s + zeta * wn))[:2]
    test.assertLess(abs((pair[0] + pair[1]) - (-2.0 * zeta * wn)), 0.01 * wn)
    test.assertLess(abs(pair[0] * pair[1] - wn * wn), 0.01 * wn * wn)


class LawUnits(unittest.TestCase):
    def test_pitch_gains_in_deg_per_rpm_keep_the_poles(self):
        for A, B, wn, zeta in CASES[:3]:
            with self.subTest(A=A):
                kp_law, ki_law = pitch_gains_law(*place(A, B, wn, zeta))
                assert_pair(self, law_pitch_poles(A, B, kp_law, ki_law), wn, zeta)

    def test_torque_gains_per_rpm_and_step_keep_the_poles(self):
        for A, B, wn, zeta in CASES[3:]:
            with self.subTest(A=A):
                p_law, i_law = torque_gains_law(*place(A, B, wn, zeta), T)
                assert_pair(self, law_torque_poles(A, B, p_law, i_law), wn, zeta)

    def test_signs_match_the_law(self):
        # more speed than asked: more pitch (d > 0 for e < 0), more torque (candidate rises for e < 0)
        kp_law, ki_law = pitch_gains_law(*place(-0.06, -0.34, 0.25, 0.8))
        self.assertGreater(kp_law, 0.0)
        self.assertLess(ki_law, 0.0)
        p_law, i_law = torque_gains_law(*place(-0.03, -1.0 / 3.5e8, 0.3, 0.8), T)
        self.assertLess(p_law, 0.0)
        self.assertLess(i_law, 0.0)


if __name__ == "__main__":
    unittest.main()
