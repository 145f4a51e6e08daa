// Natural cubic spline lookup over n dimensions, clipped at the ends of every
// breakpoint vector.
//
// spline_second_derivatives solves the tridiagonal system of a natural spline
// (zero second derivative at both ends) by a forward sweep and a back
// substitution. spline_interpolate collapses one dimension per pass, from the
// index and fraction cells that spline_lookup fills with prelookup_fraction.
#include "lookup/spline.hpp"

namespace ostrel {
namespace lookup {

namespace {

// Upper extrapolation (method 2, p > 1): a straight line in p beyond the right
// end of the interval, with the curvature at its left breakpoint.
double extrapolate_upper(const double *v, const double *y2, uint32_t il, uint32_t iu, double h, double p) {
  const double t = (((y2[il] * h) * h) * kOneSixth) + (v[iu] - v[il]);
  return ((p - 1.0) * t) + v[iu];
}

// Lower extrapolation (method 2, p < 0): a straight line beyond the left end,
// with the curvature at its right breakpoint.
double extrapolate_lower(const double *v, const double *y2, uint32_t il, uint32_t iu, double h, double p) {
  const double t = (v[iu] - v[il]) - (((y2[iu] * h) * h) * kOneSixth);
  return (t * p) + v[il];
}

}  // namespace

void spline_second_derivatives(const double *bp, const double *values, uint32_t count, double *sweep,
                               double *secondDerivs) {
  const double *x = bp;
  const double *y = values;
  double *u = sweep;
  double *y2 = secondDerivs;
  const uint32_t n = count;

  y2[0] = 0.0;
  u[0] = 0.0;
  for (uint32_t i = 1U; i < n - 1U; ++i) {
    const double hPrev = x[i] - x[i - 1U];
    const double hNext = x[i + 1U] - x[i];
    const double hSum = hNext + hPrev;
    const double sig = hPrev / hSum;
    const double p = (y2[i - 1U] * sig) + 2.0;
    y2[i] = (sig - 1.0) / p;
    u[i] = ((y[i + 1U] - y[i]) / hNext) - ((y[i] - y[i - 1U]) / hPrev);
    u[i] = (((6.0 * u[i]) / hSum) - (u[i - 1U] * sig)) / p;
  }

  // Natural end condition, both end coefficients 0.0, evaluated as written:
  // +0.0 for a finite sweep, NaN when the sweep carries a non-finite value.
  y2[n - 1U] = (0.0 - (u[n - 2U] * 0.0)) / ((y2[n - 2U] * 0.0) + 1.0);

  for (uint32_t k = n - 1U; k >= 1U; --k) {
    y2[k - 1U] = (y2[k] * y2[k - 1U]) + u[k - 1U];
  }
}

double spline_lookup(uint32_t dimCount, const double *inputs, const SplineWork &work) {
  TableWork *const t = work.TableRec;
  for (uint32_t k = 0U; k < dimCount; ++k) {
    // the index cell is also where this dimension's next search starts
    t->IndexCells[k] = prelookup_fraction(inputs[k], t->BpVectors[k], t->LastIndices[k],
                                                          &t->FractionCells[k], &t->IndexCells[k]);
  }
  return spline_interpolate(dimCount, work, 1U);
}

double spline_interpolate(uint32_t dimCount, const SplineWork &work, uint32_t method) {
  const TableWork *const t = work.TableRec;
  const double *values = t->Table;
  const double *secondDerivs = work.SecondDerivs;
  double *out = work.OutA;
  bool nextIsB = false;  // output buffers follow A, A, B, A, B, ...

  for (uint32_t k = 0U; k < dimCount; ++k) {
    const double *const xk = t->BpVectors[k];
    const uint32_t nk = t->LastIndices[k] + 1U;
    const uint32_t il = t->IndexCells[k];
    const uint32_t iu = il + 1U;
    const double h = xk[iu] - xk[il];
    const double p = t->FractionCells[k];
    const double q = 1.0 - p;
    const double a = ((p * p) - 1.0) * p;
    const double b = ((q * q) - 1.0) * q;
    const uint32_t runs = work.ElementCounts[k];

    if (p > 1.0 && method == 2U) {
      for (uint32_t j = 0U; j < runs; ++j) {
        out[j] = extrapolate_upper(values + j * nk, secondDerivs + j * nk, il, iu, h, p);
      }
    } else if (0.0 > p && method == 2U) {
      for (uint32_t j = 0U; j < runs; ++j) {
        out[j] = extrapolate_lower(values + j * nk, secondDerivs + j * nk, il, iu, h, p);
      }
    } else {
      for (uint32_t j = 0U; j < runs; ++j) {
        out[j] = interpolate_cubic(values + j * nk, secondDerivs + j * nk, il, iu, h, p, a, b);
      }
    }

    // The results just written are the values of the next dimension; their
    // second derivatives along it are recomputed from them.
    values = out;
    double *const next = work.NextSecondDerivs;
    secondDerivs = next;
    const uint32_t nextRuns = work.ElementCounts[k + 1U];
    if (nextRuns != 0U) {
      const uint32_t n1 = t->LastIndices[k + 1U] + 1U;
      const double *const x1 = t->BpVectors[k + 1U];
      for (uint32_t j = 0U; j < nextRuns; ++j) {
        spline_second_derivatives(x1, values + j * n1, n1, work.SweepWork, next + j * n1);
      }
    }

    out = nextIsB ? work.OutB : work.OutA;
    nextIsB = !nextIsB;
  }
  return values[0];
}

}  // namespace lookup
}  // namespace ostrel
