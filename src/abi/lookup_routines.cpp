// The seven exported lookup routines: each one call into the lookups the
// control law runs on.
#include "Ostrel.h"
#include "lookup/linear.hpp"
#include "lookup/search.hpp"
#include "lookup/spline.hpp"

namespace lookup = ostrel::lookup;

extern "C" {

// The argument last is the index of the final breakpoint, not a count: 148 for the 149 breakpoints
// of the speed reference.
uint32_t binsearch_u32d_prevIdx(double x, const double *bp, uint32_t start, uint32_t last) {
  return lookup::search_interval(x, bp, start, last);
}

uint32_t plook_bincp(double x, const double *bp, uint32_t last, double *fraction, uint32_t *prevIndex) {
  return lookup::prelookup_fraction(x, bp, last, fraction, prevIndex);
}

uint32_t plook_u32d_binckpa(double x, const double *bp, uint32_t last, uint32_t *prevIndex) {
  return lookup::prelookup_index(x, bp, last, prevIndex);
}

double look1_pbinlcpw(double x, const double *bp, const double *table, uint32_t *prevIndex, uint32_t last) {
  return lookup::interpolate_linear(x, bp, table, prevIndex, last);
}

// Unlike the search routines, this takes the number of points: 72 for the minimum-pitch table,
// whose last index is 71. The caller supplies both work arrays.
void rt_Spline2Derivd(const double *bp, const double *values, uint32_t count, double *sweep, double *secondDerivs) {
  lookup::spline_second_derivatives(bp, values, count, sweep, secondDerivs);
}

// The record is dereferenced here to form a reference, so work must not be null, and its pointers
// must be set up first, which Ostrel_initialize does for the records in Ostrel_DW.
double look_SplNBinCSd(uint32_t dimCount, const double *inputs, const SplineWork *work) {
  return lookup::spline_lookup(dimCount, inputs, *work);
}

double intrp_NSpld(uint32_t dimCount, const SplineWork *work, uint32_t method) {
  return lookup::spline_interpolate(dimCount, *work, method);
}

}  // extern "C"
