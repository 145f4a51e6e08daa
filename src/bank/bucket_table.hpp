// The bucket tables of the bank's searches (BucketTable in ostrel/bank.hpp):
// made once per set, from the breakpoints alone, with the very operations the
// lanes use to find an input's bucket.
#pragma once

#include <cstdint>

#include "ostrel/bank.hpp"

namespace ostrel {
namespace bank {

// The bucket of an input x with bp[0] < x < bp[last] (in any lane: NaN and the
// clipped inputs never reach it). Monotone in x, which is what the table
// relies on: x < y gives bucket(x) <= bucket(y).
inline double bucket_position(const BucketTable &t, double x) {
  const double position = (x - t.origin) * t.scale;
  const double cap = static_cast<double>(BucketTable::kBuckets - 1U);
  return position > cap ? cap : position;
}

// The table of the strictly increasing bp[0 .. last], last >= 1.
BucketTable make_bucket_table(const double *bp, uint32_t last);

}  // namespace bank
}  // namespace ostrel
