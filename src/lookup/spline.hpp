// Natural cubic spline evaluation shared by the exported n-dimensional
// routines (spline.cpp) and the control law's one-dimensional lookups.
#pragma once

#include <cstdint>

#include "Ostrel.h"
#include "lookup/search.hpp"

namespace ostrel {
namespace lookup {

constexpr double kOneSixth = 0.16666666666666666;  // nearest binary64; always a multiplier

// The cubic between breakpoints il and iu = il + 1 at fraction p, with
// a = p^3 - p and b = q^3 - q (q = 1 - p) computed once per dimension.
inline double interpolate_cubic(const double *v, const double *y2, uint32_t il, uint32_t iu, double h, double p,
                                double a, double b) {
  const double curvature = ((((y2[iu] * a) + (y2[il] * b)) * h) * h) * kOneSixth;
  return curvature + (v[il] + ((v[iu] - v[il]) * p));
}

// The one-dimensional lookup through a prepared work record whose element
// counts are {1, 0}: the same cells written and the same bits as the general
// n-dimensional front end with one dimension, without its loops.
inline double spline_lookup_1d(double x, const SplineWork &w) {
  TableWork &t = *w.TableRec;
  const double *const bp = t.BpVectors[0];
  double p;
  const uint32_t il = prelookup_fraction(x, bp, t.LastIndices[0], &p, &t.IndexCells[0]);
  t.FractionCells[0] = p;
  const uint32_t iu = il + 1U;
  const double h = bp[iu] - bp[il];
  const double q = 1.0 - p;
  const double a = ((p * p) - 1.0) * p;
  const double b = ((q * q) - 1.0) * q;
  w.OutA[0] = interpolate_cubic(t.Table, w.SecondDerivs, il, iu, h, p, a, b);
  return w.OutA[0];
}

}  // namespace lookup
}  // namespace ostrel
