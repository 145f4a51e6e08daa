// The law's clipped lookups over a pack of inputs: the same locations, the
// same operations and the same bits as lookup::locate, interpolate_linear and
// spline_lookup_1d, lane by lane.
//
// Each lane first probes the interval its cell names (both breakpoints in one
// paired load); the lanes whose input has left it search from their bucket of
// the set's bucket table (bucket_table.hpp). The interval an input lies in is
// unique, so where the search starts never changes the result.
#pragma once

#include <cstdint>

#include "bank/lane_pack.hpp"
#include "lookup/spline.hpp"
#include "ostrel/bank.hpp"

namespace ostrel {
namespace bank {

template <class P>
struct LaneLocation {
  typename P::I index;
  typename P::D fraction;
  typename P::D width;  // bp[i + 1] - bp[i]
};

// The interval of x in bp for the lanes of `inside` (bp[0] < x < bp[last]),
// through the bucket table: from the first interval of x's bucket, a step on
// wherever x is at or above the interval's upper breakpoint.
template <class P>
OSTREL_LANE_INLINE typename P::I bucket_search(typename P::D x, const double *bp, const BucketTable &t,
                                               typename P::M inside) {
  typedef typename P::D D;
  typedef typename P::I I;
  const D cap = P::splat(static_cast<double>(BucketTable::kBuckets - 1U));
  // the clipped lanes, NaN among them, look at bucket 0 and keep what they find
  D position = P::select(inside, (x - P::splat(t.origin)) * P::splat(t.scale), P::splat(0.0));
  position = P::select(P::greater(position, cap), cap, position);
  I index = P::gather_index(t.first, P::truncate(position));
  for (uint32_t s = 0; s < t.steps; ++s) {
    const typename P::M onward = P::both(inside, P::greater_equal(x, P::gather(bp + 1, index)));
    index = P::select_index(onward, P::next(index), index);
  }
  return index;
}

// lookup::locate per lane: at or below bp[0] interval 0 at fraction 0.0; at or
// above bp[last], and NaN, interval last - 1 at fraction 1.0; in between the
// interval holding x and (x - bp[i]) / width.
template <class P>
OSTREL_LANE_INLINE LaneLocation<P> locate(typename P::D x, const double *bp, uint32_t last, const BucketTable &buckets,
                                          typename P::I start) {
  typedef typename P::D D;
  typedef typename P::M M;
  typedef typename P::I I;
  const M below = P::greater_equal(P::splat(bp[0]), x);
  const M inside = P::both(P::negate(below), P::greater(P::splat(bp[last]), x));
  D lower, upper;
  P::gather_pair(bp, start, lower, upper);
  const M found = P::both(P::negate(P::greater(lower, x)), P::greater(upper, x));
  const I clipped = P::select_index(below, P::splat_index(0U), P::splat_index(static_cast<uint32_t>(last - 1U)));
  I index = P::select_index(inside, start, clipped);
  const M missed = P::both(inside, P::negate(found));
  if (P::any(missed)) {
    index = P::select_index(missed, bucket_search<P>(x, bp, buckets, missed), index);
  }
  if (!P::all(P::both(inside, found))) {
    P::gather_pair(bp, index, lower, upper);
  }
  LaneLocation<P> at;
  at.index = index;
  at.width = upper - lower;
  at.fraction = P::select(below, P::splat(0.0), P::select(inside, (x - lower) / at.width, P::splat(1.0)));
  return at;
}

// ((t[i+1] - t[i]) f) + t[i]
template <class P>
OSTREL_LANE_INLINE typename P::D interpolate_linear(const double *table, const LaneLocation<P> &at) {
  typename P::D lower, upper;
  P::gather_pair(table, at.index, lower, upper);
  return ((upper - lower) * at.fraction) + lower;
}

// The cubic of lookup::interpolate_cubic at a location, on the values v and
// second derivatives y2 of a one-dimensional spline.
template <class P>
OSTREL_LANE_INLINE typename P::D interpolate_cubic(const double *v, const double *y2, const LaneLocation<P> &at) {
  typedef typename P::D D;
  const D p = at.fraction;
  const D h = at.width;
  const D q = P::splat(1.0) - p;
  const D a = ((p * p) - P::splat(1.0)) * p;
  const D b = ((q * q) - P::splat(1.0)) * q;
  D y2Lower, y2Upper, vLower, vUpper;
  P::gather_pair(y2, at.index, y2Lower, y2Upper);
  P::gather_pair(v, at.index, vLower, vUpper);
  const D curvature = ((((y2Upper * a) + (y2Lower * b)) * h) * h) * P::splat(lookup::kOneSixth);
  return curvature + (vLower + ((vUpper - vLower) * p));
}

}  // namespace bank
}  // namespace ostrel
