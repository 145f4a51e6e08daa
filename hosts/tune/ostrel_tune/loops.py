"""The two loops on the rotor linearized at the steady schedule:

    d(dw)/dt = A dw + B_beta dbeta + B_g dQ_g
    A = (1/J) dQ_a/domega,  B_beta = (1/J) dQ_a/dbeta,  B_g = -1/J

(dQ_g the rotor-side torque the law commands: N times the generator's).

PI gains by pole placement (error e = omega - omega_ref, u = Kp e + Ki int e):

    Kp = -(2 zeta omega_n + A) / B,  Ki = -omega_n^2 / B

and the closed loop checked as the law runs it: at the 0.01 s period, the
rotor discretized with a zero-order hold, the pitch loop on the notched
speed with its increment d = ((T e) Ki) - ((e - e_prev) Kp), the torque
loop on the measured speed with its velocity-form PI."""

import math
from dataclasses import dataclass

import numpy

from . import TuneError

RPM = math.pi / 30.0
DEG = math.pi / 180.0


@dataclass
class Linear:
    wind: float
    A: float        # 1/s
    B_pitch: float  # (rad/s^2) per rad
    B_torque: float  # (rad/s^2) per N m of rotor torque


def linearize(model, point):
    w, v, b = point.speed, point.wind, point.pitch
    dw, db = 1e-4 * w, 0.05
    dq_dw = (model.aero_torque(w + dw, v, b) - model.aero_torque(w - dw, v, b)) / (2.0 * dw)
    dq_db = (model.aero_torque(w, v, b + db) - model.aero_torque(w, v, b - db)) / (2.0 * db * DEG)
    return Linear(v, dq_dw / model.J, dq_db / model.J, -1.0 / model.J)


def place(A, B, omega_n, zeta):
    """(Kp, Ki) giving s^2 + 2 zeta omega_n s + omega_n^2 on the loop with input B."""
    return -(2.0 * zeta * omega_n + A) / B, -(omega_n * omega_n) / B


def proportional_floor(B, omega_n, zeta, fraction):
    """The Kp that alone damps the loop by fraction x 2 zeta omega_n, the
    rotor's own damping A not counted."""
    return -((fraction * 2.0) * zeta * omega_n) / B


def continuous_poles(A, B, kp, ki):
    """Roots of s^2 - (A + B Kp) s - B Ki."""
    return numpy.roots([1.0, -(A + B * kp), -B * ki])


# -- the law's units: rpm, degrees, N m, one step of T seconds ---------------

def pitch_gains_law(kp, ki):
    """(Kp deg/rpm, Ki per s) of d = ((T e) Ki) - ((e - e_prev) Kp), e = ref - speed,
    from Kp (s) and Ki (1/s) on e' = speed - ref in rad and rad/s."""
    scale = RPM / DEG  # deg per rpm for a gain in rad per rad/s
    return kp * scale, -(ki * scale)


def torque_gains_law(kp, ki, period):
    """(proportional N m/rpm, integral N m/rpm per step) of the law's torque PI,
    candidate = previous + P (e - e_prev) + I e with e = set point - speed."""
    return -(kp * RPM), -((ki * RPM) * period)


def _rotor_step(A, period):
    """(a, c) of w' = a w + c u for d(w)/dt = A w + u over one period, u held."""
    a = math.exp(A * period)
    c = period if abs(A * period) < 1e-12 else (a - 1.0) / A
    return a, c


def _matrix(step, size):
    return numpy.column_stack([step(numpy.eye(size)[i]) for i in range(size)])


def pitch_loop_matrix(lin, kp_law, ki_law, notch, period):
    """The closed pitch loop's one-step matrix. States: rotor speed (rpm),
    the four notch states, the pitch command (deg), the previous error."""
    g, m, a1, a2, b1, b2 = notch
    a, c = _rotor_step(lin.A, period)
    b_rpm_per_deg = lin.B_pitch * DEG / RPM  # rpm/s per deg

    def step(x):
        w, A1, A2, B1, B2, beta, ep = x
        na = ((a1 * A1) + (g * w)) - (a2 * A2)
        ya = ((m * A1) + na) + A2
        nb = ((b1 * B1) + (g * ya)) - (b2 * B2)
        wf = ((m * B1) + nb) + B2
        e = -wf
        beta2 = beta + (((period * e) * ki_law) - ((e - ep) * kp_law))
        w2 = a * w + c * b_rpm_per_deg * beta2
        return numpy.array([w2, na, A1, nb, B1, beta2, e])
    return _matrix(step, 7)


def torque_loop_matrix(lin, kp_law, ki_law, period):
    """The closed torque loop's one-step matrix. States: rotor speed (rpm),
    the torque output (N m), the previous error."""
    a, c = _rotor_step(lin.A, period)
    b_rpm_per_nm = lin.B_torque / RPM

    def step(x):
        w, q, ep = x
        e = -w
        q2 = q + kp_law * (e - ep) + ki_law * e
        return numpy.array([a * w + c * b_rpm_per_nm * q2, q2, e])
    return _matrix(step, 3)


def check_stable(z, where):
    r = float(numpy.max(numpy.abs(z)))
    if not r < 1.0:
        raise TuneError(f"{where}: the closed loop is unstable (a pole at |z| = {r:.6f} at the 0.01 s period)")
    return r
