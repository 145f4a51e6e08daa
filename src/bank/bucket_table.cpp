// An input x of bucket b lies in an interval i with bucket(bp[i]) <= b (as
// bp[i] <= x) and bucket(bp[i + 1]) >= b (as x < bp[i + 1]): from the first i
// of the second kind to the last of the first. The table keeps the first, and
// the widest such run over all buckets is the number of steps a search takes
// at most.
#include "bank/bucket_table.hpp"

namespace ostrel {
namespace bank {

namespace {

uint64_t bucket_of(const BucketTable &t, double x) { return static_cast<uint64_t>(bucket_position(t, x)); }

}  // namespace

BucketTable make_bucket_table(const double *bp, uint32_t last) {
  BucketTable t{};
  t.origin = bp[0];
  t.scale = static_cast<double>(BucketTable::kBuckets) / (bp[last] - bp[0]);
  uint64_t firstInterval = 0;  // the first i with bucket(bp[i + 1]) >= b, growing with b
  uint64_t lastInterval = 0;   // the last i with bucket(bp[i]) <= b, growing with b
  for (uint64_t b = 0; b < BucketTable::kBuckets; ++b) {
    while (firstInterval + 1U < last && bucket_of(t, bp[firstInterval + 1U]) < b) {
      ++firstInterval;
    }
    while (lastInterval + 1U < last && bucket_of(t, bp[lastInterval + 1U]) <= b) {
      ++lastInterval;
    }
    t.first[b] = firstInterval;
    if (lastInterval > firstInterval && lastInterval - firstInterval > t.steps) {
      t.steps = static_cast<uint32_t>(lastInterval - firstInterval);
    }
  }
  return t;
}

}  // namespace bank
}  // namespace ostrel
