/*
 * Turns fuzz bytes into tables that meet the lookup routines' preconditions: breakpoints are
 * finite and strictly increasing, while table values and queries may be any bit pattern. A spline
 * case takes two calls: random_spline_table lays out the data, then make_records sizes the work
 * buffers, links the records and fills the second derivatives of dimension 0. The records point
 * into the table, so the table must outlive them.
 */
#include "random_tables.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrel::fuzz {

namespace {

// The distance from -kLargest to kLargest is exactly the largest binary64 value, so it is still
// finite.
constexpr double kLargest = std::numeric_limits<double>::max() / 2.0;  // room for nextafter steps

double finite_or(double v, double fallback) {
  if (!std::isfinite(v)) {
    return fallback;
  }
  return std::max(-kLargest, std::min(kLargest, v));
}

// Makes a sorted vector strictly increasing by moving ties up one step.
void make_strictly_increasing(std::vector<double> &bp) {
  // NaNs would break the ordering that std::sort relies on; finite_or has replaced them before
  // this point.
  std::sort(bp.begin(), bp.end());
  for (std::size_t k = 1; k < bp.size(); ++k) {
    // Greater counts as well as equal, because an earlier step can pass the next value: three
    // zeros become 0, then the smallest subnormal, then twice that.
    if (bp[k - 1] >= bp[k]) {
      bp[k] = std::nextafter(bp[k - 1], std::numeric_limits<double>::infinity());
    }
  }
}

Buffer<double> exact_copy(const std::vector<double> &v) {
  Buffer<double> b(v.size());
  std::copy(v.begin(), v.end(), b.data());
  return b;
}

}  // namespace

Buffer<double> random_breakpoints(ByteReader &in, uint32_t count) {
  std::vector<double> bp(count);
  switch (in.byte() % 3U) {
    case 0: {  // an even grid
      const double start = in.in_range(-1000.0, 1000.0);
      // The last of 40 points is at most 1000 + 39 x 100 = 4900, where a spacing of 1e-3 is far
      // above rounding, so the grid has no ties.
      const double spacing = in.in_range(1e-3, 100.0);
      for (uint32_t k = 0; k < count; ++k) {
        bp[k] = start + spacing * static_cast<double>(k);
      }
      break;
    }
    case 1:  // arbitrary magnitudes, subnormal to huge
      for (double &v : bp) {
        v = finite_or(in.raw_double(), 0.0);
      }
      break;
    default: {  // neighbouring binary64 values: intervals of a few units in the last place
      double v = finite_or(in.raw_double(), 1.0);
      for (double &b : bp) {
        b = v;
        // At least one step separates neighbours, and at most four.
        for (uint32_t steps = 1U + in.byte() % 4U; steps > 0; --steps) {
          v = std::nextafter(v, std::numeric_limits<double>::infinity());
        }
      }
      break;
    }
  }
  make_strictly_increasing(bp);
  return exact_copy(bp);
}

Buffer<double> random_values(ByteReader &in, std::size_t count) {
  Buffer<double> values(count);
  // One choice for the whole table: raw bit patterns, NaNs and infinities included, or ordinary
  // values within a million of zero.
  const bool raw = in.byte() % 2U == 0U;
  for (std::size_t k = 0; k < count; ++k) {
    values[k] = raw ? in.raw_double() : in.in_range(-1e6, 1e6);
  }
  return values;
}

double random_input(ByteReader &in, const Buffer<double> &bp) {
  // Needs at least one breakpoint; an empty buffer would wrap this index and make below divide by
  // zero.
  const std::size_t last = bp.size() - 1;
  switch (in.byte() % 3U) {
    case 0:
      return in.raw_double();
    case 1:
      return bp[in.below(static_cast<uint32_t>(bp.size()))];
    default: {
      // A single point has no interval to draw from, and below(0) is not allowed.
      if (last == 0) {
        return bp[0];
      }
      const std::size_t k = in.below(static_cast<uint32_t>(last));
      return bp[k] + (bp[k + 1] - bp[k]) * in.in_range(0.0, 1.0);
    }
  }
}

SplineTable random_spline_table(ByteReader &in, uint32_t dims, uint32_t maxPoints) {
  SplineTable t;
  t.dims = dims;
  t.bpVectors = Buffer<const double *>(dims);
  t.lastIndices = Buffer<uint32_t>(dims);
  t.elementCounts = Buffer<uint32_t>(dims + 1U);
  std::size_t total = 1;
  for (uint32_t k = 0; k < dims; ++k) {
    // maxPoints must be at least 2; with 5 the count is 2 to 5.
    const uint32_t n = 2U + in.below(maxPoints - 1U);
    t.breakpoints.push_back(random_breakpoints(in, n));
    t.lastIndices[k] = n - 1U;
    total *= n;
  }
  // Pointers are taken only after the last push_back, since growing the container may move its
  // elements.
  for (uint32_t k = 0; k < dims; ++k) {
    t.bpVectors[k] = t.breakpoints[k].data();
  }
  // entry k: the number of runs along dimension k, n_{k+1} x ... x n_{D-1}
  t.elementCounts[dims] = 0U;
  // For 3, 4 and 5 points the counts become 20, 5, 1 and the closing 0, and the table has 60
  // values. The guard keeps dims - 1 from wrapping at zero.
  if (dims > 0U) {
    t.elementCounts[dims - 1U] = 1U;
    for (uint32_t k = dims - 1U; k > 0U; --k) {
      t.elementCounts[k - 1U] = t.elementCounts[k] * (t.lastIndices[k] + 1U);
    }
  }
  t.values = random_values(in, total);
  t.secondDerivs = Buffer<double>(dims > 0U ? total : 0U);
  return t;
}

std::unique_ptr<SplineRecords> make_records(SplineTable &t) {
  const uint32_t dims = t.dims;
  // Each buffer is shared by several dimensions and gets the size of its largest use. With 3, 4
  // and 5 points that is 20 for A, 1 for B, 20 for the next derivatives and 4 for the sweep.
  std::size_t outA = 0, outB = 0, next = 0, sweep = 0;
  for (uint32_t k = 0; k < dims; ++k) {
    const std::size_t runs = t.elementCounts[k];
    const std::size_t n = t.lastIndices[k] + 1U;
    // dimensions 0, 1, 3, 5, ... write buffer A, dimensions 2, 4, ... buffer B
    if (k == 0U || k % 2U == 1U) {
      outA = std::max(outA, runs);
    } else {
      outB = std::max(outB, runs);
    }
    if (k >= 1U) {
      next = std::max(next, n * runs);
    }
    sweep = std::max(sweep, n - 1U);
  }

  // Allocated on the heap because work keeps the address of table within the same object; moving
  // the object would leave that pointer behind.
  auto r = std::make_unique<SplineRecords>();
  r->indexCells = Buffer<uint32_t>(dims);
  r->fractionCells = Buffer<double>(dims);
  r->outA = Buffer<double>(outA);
  r->outB = Buffer<double>(outB);
  r->nextSecondDerivs = Buffer<double>(next);
  r->sweepWork = Buffer<double>(sweep);

  r->table.DimConst = &t.dimConst;
  r->table.Table = t.values.data();
  r->table.BpVectors = t.bpVectors.data();
  r->table.IndexCells = r->indexCells.data();
  r->table.FractionCells = r->fractionCells.data();
  r->table.LastIndices = t.lastIndices.data();
  r->work.TableRec = &r->table;
  r->work.OutA = r->outA.data();
  r->work.OutB = r->outB.data();
  r->work.NextSecondDerivs = r->nextSecondDerivs.data();
  r->work.SweepWork = r->sweepWork.data();
  r->work.SecondDerivs = t.secondDerivs.data();
  r->work.ElementCounts = t.elementCounts.data();

  // Values along dimension 0 are adjacent, so run j starts at j * n0. The results go into the
  // table itself, and a second call for the same table writes the same values again.
  if (dims > 0U) {
    const uint32_t n0 = t.lastIndices[0] + 1U;
    for (uint32_t j = 0; j < t.elementCounts[0]; ++j) {
      rt_Spline2Derivd(t.bpVectors[0], t.values.data() + j * n0, n0, r->sweepWork.data(),
                       t.secondDerivs.data() + j * n0);
    }
  }
  return r;
}

}  // namespace ostrel::fuzz
