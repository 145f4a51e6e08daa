// Breakpoint search and the two clipping prelookups, inline for the control
// law's own lookups; the exported routines of search.cpp wrap them.
//
// A breakpoint vector bp[0..last] is strictly increasing. The search starts
// from the interval the caller's previous-index cell names, so an input that
// stays in its interval is placed by the first probe; the result never depends
// on where the search starts. All index arithmetic is u32 and wraps.
#pragma once

#include <cstdint>

namespace ostrel {
namespace lookup {

// Interval i with bp[i] <= x < bp[i + 1]. Callers guarantee bp[0] <= x < bp[last]
// and start <= last; the prelookups call it only strictly inside the vector.
inline uint32_t search_interval(double x, const double *bp, uint32_t start, uint32_t last) {
  uint32_t idx = start;
  uint32_t left = 0U;
  uint32_t right = last;
  for (;;) {
    if (bp[idx] > x) {
      right = idx - 1U;
      idx = static_cast<uint32_t>(left + right) >> 1U;
    } else if (bp[idx + 1U] > x) {
      return idx;
    } else {
      left = idx + 1U;
      idx = static_cast<uint32_t>(left + right) >> 1U;
    }
  }
}

// Interval and fraction of x, clipped: at or below bp[0] the first interval at
// fraction 0.0; at or above bp[last], and NaN, the last interval at fraction 1.0.
inline uint32_t prelookup_fraction(double x, const double *bp, uint32_t last, double *fraction, uint32_t *prevIndex) {
  uint32_t i;
  double f;
  if (bp[0] >= x) {
    i = 0U;
    f = 0.0;
  } else if (bp[last] > x) {
    i = search_interval(x, bp, *prevIndex, last);
    f = (x - bp[i]) / (bp[i + 1U] - bp[i]);
  } else {
    i = last - 1U;
    f = 1.0;
  }
  *fraction = f;
  *prevIndex = i;
  return i;
}

// Index of x, clipped: 0 at or below bp[0]; the last index itself at or above
// bp[last], and for NaN.
inline uint32_t prelookup_index(double x, const double *bp, uint32_t last, uint32_t *prevIndex) {
  uint32_t i;
  if (bp[0] >= x) {
    i = 0U;
  } else if (bp[last] > x) {
    i = search_interval(x, bp, *prevIndex, last);
  } else {
    i = last;
  }
  *prevIndex = i;
  return i;
}

}  // namespace lookup
}  // namespace ostrel
