"""A smooth surface through a table over (tip-speed ratio, pitch): natural
cubic splines along the pitch axis, then along the tip-speed ratio, so that
the derivatives the loops are linearized with are continuous. Inputs outside
the table are clipped to its edges."""

import numpy


def _second_derivative_operator(x):
    """The matrix M with M @ y = the natural spline's second derivatives at x."""
    n = len(x)
    h = numpy.diff(x)
    a = numpy.zeros((n, n))
    r = numpy.zeros((n, n))
    a[0, 0] = a[-1, -1] = 1.0
    for i in range(1, n - 1):
        a[i, i - 1], a[i, i], a[i, i + 1] = h[i - 1] / 6.0, (h[i - 1] + h[i]) / 3.0, h[i] / 6.0
        r[i, i - 1], r[i, i], r[i, i + 1] = 1.0 / h[i - 1], -1.0 / h[i - 1] - 1.0 / h[i], 1.0 / h[i]
    return numpy.linalg.solve(a, r)


def _evaluate(x, y, m2, t):
    """Natural spline values at t (clipped); y, m2: [points, ...]."""
    t = min(max(t, x[0]), x[-1])
    i = int(min(max(numpy.searchsorted(x, t) - 1, 0), len(x) - 2))
    h = x[i + 1] - x[i]
    a, b = (x[i + 1] - t) / h, (t - x[i]) / h
    return a * y[i] + b * y[i + 1] + ((a ** 3 - a) * m2[i] + (b ** 3 - b) * m2[i + 1]) * (h * h) / 6.0


class Surface:
    def __init__(self, tsr, pitch, values):
        self.tsr, self.pitch = numpy.asarray(tsr, float), numpy.asarray(pitch, float)
        self.values = numpy.asarray(values, float)          # [tsr, pitch]
        self._pitch_m2 = _second_derivative_operator(self.pitch) @ self.values.T  # [pitch, tsr]
        self._tsr_operator = _second_derivative_operator(self.tsr)

    def __call__(self, tsr, pitch):
        column = _evaluate(self.pitch, self.values.T, self._pitch_m2, pitch)  # one value per tsr row
        return float(_evaluate(self.tsr, column, self._tsr_operator @ column, tsr))

    def inside(self, tsr, pitch):
        return self.tsr[0] <= tsr <= self.tsr[-1] and self.pitch[0] <= pitch <= self.pitch[-1]
