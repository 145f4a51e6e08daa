// The exported breakpoint search and prelookups.
#include "Ostrel.h"
#include "lookup/search.hpp"

extern "C" {

uint32_t binsearch_u32d_prevIdx(double x, const double *bp, uint32_t start, uint32_t last) {
  return ostrel::lookup::search_interval(x, bp, start, last);
}

uint32_t plook_bincp(double x, const double *bp, uint32_t last, double *fraction, uint32_t *prevIndex) {
  return ostrel::lookup::prelookup_fraction(x, bp, last, fraction, prevIndex);
}

// At or above bp[last], and for NaN, this yields last itself, where plook_bincp yields last - 1
// with fraction 1.0; a caller reading entry index + 1 must allow for that.
uint32_t plook_u32d_binckpa(double x, const double *bp, uint32_t last, uint32_t *prevIndex) {
  return ostrel::lookup::prelookup_index(x, bp, last, prevIndex);
}

}  // extern "C"
