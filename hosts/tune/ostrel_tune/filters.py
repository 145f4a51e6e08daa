"""The conditioning's coefficients at the control period T.

Notch, at a structural mode of angular frequency w0 (rad/s), each section
g (1 + m z^-1 + z^-2) / (1 - c1 z^-1 + c2 z^-2):
    m  = -(2 cos(w0 T))                      zeros on the unit circle at w0
    section A's poles at the angle wp T (1 + spread), section B's at
    wp T / (1 + spread), each of radius r = exp(-(zeta x angle)); wp = w0,
    or the poles' own frequency below w0, which makes the cascade a
    low-pass at wp with its zeros at the mode (gain (wp / w0)^2 a section
    far above w0):
    c1 = 2 r cos(angle),  c2 = r r
    g  = sqrt((1 - A1 + A2) (1 - B1 + B2)) / (2 + m)   unit gain at zero frequency
No notch: each section the three-tap average (1/4)(1 + 2 z^-1 + z^-2)
(m = 2, all pole coefficients 0, g = 1/4): unit gain at zero frequency
exactly, two steps of delay for the cascade, no resonance.

Wind low-pass q / (1 - p z^-1) of time constant tau:
    p = exp(-(T / tau)),  q = 1 - p          unit gain at zero frequency.

Each formula is evaluated in binary64 one operation at a time in the order
written (Python floats, libm's cos, exp and sqrt); the set file carries the
results, so the law's bits do not depend on how they were found."""

import math
from dataclasses import dataclass


@dataclass
class Notch:
    gain: float
    middle: float
    a1: float
    a2: float
    b1: float
    b2: float

    def coefficients(self):
        return (self.gain, self.middle, self.a1, self.a2, self.b1, self.b2)


def _poles(angle, zeta):
    r = math.exp(-(zeta * angle))
    return (2.0 * r) * math.cos(angle), r * r


def notch(frequency_hz, zeta, spread, period, pole_frequency_hz=None):
    """The notch at frequency_hz, its poles about pole_frequency_hz (default
    the notch's own); None gives the no-notch average."""
    if frequency_hz is None:
        return Notch(0.25, 2.0, 0.0, 0.0, 0.0, 0.0)
    theta = ((2.0 * math.pi) * frequency_hz) * period
    m = -(2.0 * math.cos(theta))
    poles = theta if pole_frequency_hz is None else ((2.0 * math.pi) * pole_frequency_hz) * period
    a1, a2 = _poles(poles * (1.0 + spread), zeta)
    b1, b2 = _poles(poles / (1.0 + spread), zeta)
    g = math.sqrt(((1.0 - a1) + a2) * ((1.0 - b1) + b2)) / (2.0 + m)
    return Notch(g, m, a1, a2, b1, b2)


def wind_lowpass(time_constant, period):
    p = math.exp(-(period / time_constant))
    return p, 1.0 - p


def notch_response(n, omega, period):
    """The cascade's complex gain at omega (rad/s), for the report."""
    import cmath
    z1 = cmath.exp(-1j * omega * period)
    num = n.gain * (1.0 + n.middle * z1 + z1 * z1)
    return (num / (1.0 - n.a1 * z1 + n.a2 * z1 * z1)) * (num / (1.0 - n.b1 * z1 + n.b2 * z1 * z1))
