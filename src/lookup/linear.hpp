// Clipped linear table lookup over one dimension. Outside the breakpoints it
// returns the value at the nearer end through the same formula as inside: it
// never extrapolates.
#pragma once

#include <cstdint>

#include "lookup/search.hpp"

namespace ostrel {
namespace lookup {

inline double interpolate_linear(double x, const double *bp, const double *table, uint32_t *prevIndex, uint32_t last) {
  double fraction;
  const uint32_t i = prelookup_fraction(x, bp, last, &fraction, prevIndex);
  // ((t[i+1] - t[i]) * fraction) + t[i]: difference, product, then sum
  const double *const lower = table + i;  // the upper value 8 bytes on, no 32-bit i + 1 to widen
  const double rise = lower[1] - lower[0];
  return (rise * fraction) + lower[0];
}

}  // namespace lookup
}  // namespace ostrel
