// Breakpoint search and the two clipping prelookups, inline so that the
// control law's lookups compile into its step.
//
// A breakpoint vector bp[0..last] is strictly increasing. The prelookups
// first probe the interval the caller's previous-index cell names, so an
// input that stays in its interval is placed at once, and halve the
// candidates when it has left; the exported binary search bisects from the
// start it is given. Either way the result never depends on the start.
// Indices are u32. The exported search computes in u32, wrap-around
// included; the law's own searches never leave 0 .. last under their callers'
// guarantee and hold their bounds in 64 bits for addressing.
#pragma once

#include <cstdint>

namespace ostrel {
namespace lookup {

// Interval i with bp[i] <= x < bp[i + 1], bisecting from `start` (the
// exported binary search). Callers guarantee bp[0] <= x < bp[last] and
// start <= last. Every index is a u32 and wraps as one, even outside that
// guarantee: below bp[0] from start 0, right = 0 - 1 = 0xFFFFFFFF and the next
// probe is (0 + 0xFFFFFFFF) >> 1 = 0x7FFFFFFF.
inline uint32_t search_interval(double x, const double *bp, uint32_t start, uint32_t last) {
  uint32_t idx = start;
  uint32_t left = 0U;
  uint32_t right = last;
  for (;;) {
    if (bp[idx] > x) {
      right = idx - 1U;
    } else if (bp[static_cast<uint32_t>(idx + 1U)] > x) {
      return idx;
    } else {
      left = idx + 1U;
    }
    idx = static_cast<uint32_t>(left + right) >> 1U;  // the midpoint of what is left, in u32
  }
}

// Interval i with bp[i] <= x < bp[i + 1], for the prelookups once the first
// probe has missed. Callers guarantee bp[0] <= x < bp[last] (so last >= 1,
// x is no NaN and x >= b is !(b > x)): the interval is then unique, and halving a
// power-of-two count of candidates finds it without a start, one comparison
// a halving. The last seven halvings are written out by constant steps and
// entered at the first one the length needs, so that they unroll whether or
// not the length is known when the step is compiled.
inline uint32_t bisect_interval(double x, const double *bp, uint32_t last) {
  // the largest power of two not above last: the candidates bp .. bp + step - 1
  // or bp + last - step .. bp + last - 1, and base[step] > x in both
  unsigned halvings = 63U - static_cast<unsigned>(__builtin_clzll(last));
  uint64_t step = uint64_t{1} << halvings;
  const double *base = bp;
  if (last != step && x >= bp[last - step]) {  // (at last == step, bp[0] <= x is known)
    base = bp + (last - step);
  }
  const auto halve = [&](uint64_t half) __attribute__((always_inline)) {
    if (x >= base[half]) {
      base += half;  // the upper half holds it; base[2 half] > x still
    }
  };
  for (; halvings > 7U; --halvings) {  // tables of more than 256 points
    step >>= 1U;
    halve(step);
  }
  // the last halvings by constant steps, entered at the first one this table needs
  switch (halvings) {
    case 7: halve(64); [[fallthrough]];
    case 6: halve(32); [[fallthrough]];
    case 5: halve(16); [[fallthrough]];
    case 4: halve(8); [[fallthrough]];
    case 3: halve(4); [[fallthrough]];
    case 2: halve(2); [[fallthrough]];
    case 1: halve(1); [[fallthrough]];
    default: break;
  }
  return static_cast<uint32_t>(base - bp);
}

// The same interval as bisect_interval, with the same comparisons, held as an
// index rather than an address: the cheaper form where the index itself is
// the result.
inline uint64_t bisect_index(double x, const double *bp, uint32_t last) {
  uint64_t step = uint64_t{1} << (63 - __builtin_clzll(last));
  uint64_t lower = 0U;
  if (last != step && x >= bp[last - step]) {
    lower = last - step;
  }
  for (step >>= 1U; step != 0U; step >>= 1U) {
    if (x >= bp[lower + step]) {
      lower += step;
    }
  }
  return lower;
}

// Where x lies in bp: its interval, its fraction there and the interval's
// width bp[i + 1] - bp[i] (the fraction's divisor, also what a spline needs).
struct Location {
  uint64_t index;  // below 2^32, held in 64 bits for addressing
  double fraction;
  double width;
};

// The location of x, clipped: at or below bp[0] the first interval at
// fraction 0.0; at or above bp[last], and NaN, the last interval at fraction
// 1.0. The search starts at `start`.
inline Location locate(double x, const double *bp, uint64_t last, uint64_t start) {
  Location at;
  if (bp[0] >= x) {
    at.index = 0U;
    at.fraction = 0.0;
    at.width = bp[1] - bp[0];
  } else if (bp[last] > x) {
    // the search's first probe, written out: an input that stays in its
    // interval is placed without the loop (a start at `last` fails the first
    // comparison, and its upper breakpoint is not read)
    const double *interval = bp + start;
    if (!(interval[0] > x) && interval[1] > x) {
      at.index = start;
    } else {
      at.index = bisect_interval(x, bp, static_cast<uint32_t>(last));
      interval = bp + at.index;
    }
    at.width = interval[1] - interval[0];
    at.fraction = (x - interval[0]) / at.width;
  } else {
    at.index = static_cast<uint32_t>(last - 1U);  // wraps as a u32
    at.fraction = 1.0;
    at.width = bp[last] - bp[at.index];
  }
  return at;
}

// Interval and fraction of x, clipped as locate() clips; the cell is the
// search's start and receives the interval.
inline uint32_t prelookup_fraction(double x, const double *bp, uint32_t last, double *fraction, uint32_t *prevIndex) {
  const Location at = locate(x, bp, last, *prevIndex);
  *fraction = at.fraction;
  *prevIndex = static_cast<uint32_t>(at.index);
  return static_cast<uint32_t>(at.index);
}

// Index of x, clipped: 0 at or below bp[0]; the last index itself at or above
// bp[last], and for NaN.
inline uint32_t prelookup_index(double x, const double *bp, uint32_t last, uint32_t *prevIndex) {
  uint32_t i;
  if (bp[0] >= x) {
    i = 0U;
  } else if (bp[last] > x) {
    const uint32_t start = *prevIndex;
    const double *const interval = bp + start;  // the first probe, as in locate()
    // on two intervals one halving is cheaper than the probe
    i = (last > 2U && !(interval[0] > x) && interval[1] > x) ? start
                                                             : static_cast<uint32_t>(bisect_index(x, bp, last));
  } else {
    i = last;
  }
  *prevIndex = i;
  return i;
}

}  // namespace lookup
}  // namespace ostrel
