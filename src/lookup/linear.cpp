// Clipped linear table lookup over one dimension. Outside the breakpoints it
// returns the value at the nearer end through the same formula as inside: it
// never extrapolates.
#include "Ostrel.h"

extern "C" {

double look1_pbinlcpw(double x, const double *bp, const double *table, uint32_t *prevIndex, uint32_t last) {
  double fraction;
  const uint32_t i = plook_bincp(x, bp, last, &fraction, prevIndex);
  // ((t[i+1] - t[i]) * fraction) + t[i]: difference, product, then sum
  const double rise = table[i + 1U] - table[i];
  return (rise * fraction) + table[i];
}

}  // extern "C"
