// Natural cubic spline lookup over n dimensions, clipped at the ends of every
// breakpoint vector, and the one-dimensional lookup the control law runs in
// every step.
#pragma once

#include <cstdint>

#include "Ostrel.h"
#include "lookup/search.hpp"

namespace ostrel {
namespace lookup {

constexpr double kOneSixth = 0.16666666666666666;  // nearest binary64; always a multiplier

// Second derivatives of the natural spline (zero at both ends) through
// (bp[i], values[i]), i < count: a forward sweep into `sweep`, then a back
// substitution into `secondDerivs`.
void spline_second_derivatives(const double *bp, const double *values, uint32_t count, double *sweep,
                               double *secondDerivs);

// Locates every input in its dimension's breakpoints (index and fraction
// cells of the work record), then interpolates without extrapolation.
double spline_lookup(uint32_t dimCount, const double *inputs, const SplineWork &work);

// Interpolates from the index and fraction cells, one dimension per pass.
// Method 2 extrapolates linearly beyond the ends; any other method does not.
double spline_interpolate(uint32_t dimCount, const SplineWork &work, uint32_t method);

// The cubic between breakpoints il and iu = il + 1 at fraction p, with
// a = p^3 - p and b = q^3 - q (q = 1 - p) computed once per dimension.
inline double interpolate_cubic(const double *v, const double *y2, uint64_t il, uint64_t iu, double h, double p,
                                double a, double b) {
  const double curvature = ((((y2[iu] * a) + (y2[il] * b)) * h) * h) * kOneSixth;
  return curvature + (v[il] + ((v[iu] - v[il]) * p));
}

// The one-dimensional lookup through a prepared work record whose element
// counts are {1, 0}: the same cells written and the same bits as the general
// n-dimensional lookup with one dimension, without its loops.
inline double spline_lookup_1d(double x, const SplineWork &w) {
  // Every record is read once. The fraction and output cells' addresses are
  // read where the cells are written, so that they hold no register through
  // the search (a cell's store cannot change a record's pointer).
  const TableWork &t = *w.TableRec;
  const double *const bp = t.BpVectors[0];
  uint32_t *const indexCell = t.IndexCells;
  // The last index and the start, widened to 64 bits where they are loaded:
  // the empty statement holds the widened values in registers, so the
  // compiler widens each once, with its load, instead of again in every case
  // of the search that addresses with it.
  uint64_t last = t.LastIndices[0];
  uint64_t start = indexCell[0];
  __asm__("" : "+r"(last), "+r"(start));
  const Location at = locate(x, bp, last, start);
  const uint64_t il = at.index;
  const double p = at.fraction;
  const double h = at.width;  // bp[il + 1] - bp[il]
  const double q = 1.0 - p;
  const double a = ((p * p) - 1.0) * p;
  const double b = ((q * q) - 1.0) * q;
  // the interval's values and second derivatives at il and il + 1, a 64-bit
  // index that needs no widening
  const double value = interpolate_cubic(t.Table, w.SecondDerivs, il, il + 1U, h, p, a, b);
  indexCell[0] = static_cast<uint32_t>(il);
  t.FractionCells[0] = p;
  w.OutA[0] = value;
  return value;
}

}  // namespace lookup
}  // namespace ostrel
