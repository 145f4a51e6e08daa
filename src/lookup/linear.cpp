// The exported clipped linear lookup.
#include "Ostrel.h"
#include "lookup/linear.hpp"

extern "C" {

double look1_pbinlcpw(double x, const double *bp, const double *table, uint32_t *prevIndex, uint32_t last) {
  return ostrel::lookup::interpolate_linear(x, bp, table, prevIndex, last);
}

}  // extern "C"
