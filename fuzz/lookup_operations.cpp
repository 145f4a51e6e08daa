/*
 * One byte selects one of seven exercises, and that exercise draws its table, query points and
 * starting cells from the same reader, so the order of the reads decides what an input means. Most
 * routines are called on two sets of cells and compared by bits, because == is false for two equal
 * NaN results. Nothing is carried over from one exercise to the next, and a failed check aborts
 * the process.
 */
#include "lookup_operations.hpp"

#include <cmath>

#include "check.hpp"
#include "random_tables.hpp"

namespace ostrel::fuzz {

namespace {

// Upper limit for one-dimensional tables: 2 + below(39) gives 2 to 40 points, so there is at least
// one interval.
constexpr uint32_t kMaxPoints = 40U;

// A fraction is in [0, 1] whenever its interval's width is finite.
void check_fraction(const Buffer<double> &bp, uint32_t i, double fraction) {
  // An infinite width makes the division behind a fraction meaningless, so only finite widths are
  // held to the range. The caller must pass an interval index, as bp[i + 1] is read.
  if (std::isfinite(bp[i + 1U] - bp[i])) {
    FUZZ_REQUIRE(fraction >= 0.0 && 1.0 >= fraction);
  }
}

void search(ByteReader &in) {
  const Buffer<double> bp = random_breakpoints(in, 2U + in.below(kMaxPoints - 1U));
  const uint32_t last = static_cast<uint32_t>(bp.size() - 1U);
  // the search's own precondition: bp[0] <= x < bp[last]
  const uint32_t k = in.below(last);
  // in_range can return exactly 1.0 and rounding can also reach bp[k + 1], which the search
  // excludes at the top interval; such an x falls back to bp[k].
  double x = bp[k] + (bp[k + 1U] - bp[k]) * in.in_range(0.0, 1.0);
  if (!(x >= bp[k] && bp[k + 1U] > x)) {
    x = bp[k];
  }
  // The starting cell may be last itself, although the answer must stay below it.
  const uint32_t a = binsearch_u32d_prevIdx(x, bp.data(), in.below(last + 1U), last);
  const uint32_t b = binsearch_u32d_prevIdx(x, bp.data(), in.below(last + 1U), last);
  FUZZ_REQUIRE(a == b);
  FUZZ_REQUIRE(a < last && x >= bp[a] && bp[a + 1U] > x);
}

void prelookup(ByteReader &in) {
  const Buffer<double> bp = random_breakpoints(in, 2U + in.below(kMaxPoints - 1U));
  const uint32_t last = static_cast<uint32_t>(bp.size() - 1U);
  const double x = random_input(in, bp);
  uint32_t cellA = in.below(last + 1U);
  uint32_t cellB = in.below(last + 1U);
  // Two different starting values, so a fraction that the routine failed to write would show up as
  // a mismatch.
  double fractionA = -1.0;
  double fractionB = -2.0;
  const uint32_t a = plook_bincp(x, bp.data(), last, &fractionA, &cellA);
  const uint32_t b = plook_bincp(x, bp.data(), last, &fractionB, &cellB);
  FUZZ_REQUIRE(a == b && cellA == a && cellB == b);
  FUZZ_REQUIRE(same_bits(fractionA, fractionB));
  // This holds for a query beyond the last breakpoint or a NaN too, and it lets check_fraction
  // read bp[a + 1].
  FUZZ_REQUIRE(a < last);
  check_fraction(bp, a, fractionA);
}

void index_prelookup(ByteReader &in) {
  // one breakpoint (last index 0) is allowed here
  const Buffer<double> bp = random_breakpoints(in, 1U + in.below(kMaxPoints));
  const uint32_t last = static_cast<uint32_t>(bp.size() - 1U);
  const double x = random_input(in, bp);
  uint32_t cellA = in.below(last + 1U);
  uint32_t cellB = in.below(last + 1U);
  const uint32_t a = plook_u32d_binckpa(x, bp.data(), last, &cellA);
  const uint32_t b = plook_u32d_binckpa(x, bp.data(), last, &cellB);
  FUZZ_REQUIRE(a == b && cellA == a && cellB == b);
  // The answer here is a breakpoint index, not an interval, so last is allowed; with one point it
  // can only be 0.
  FUZZ_REQUIRE(a <= last);
}

void linear_lookup(ByteReader &in) {
  const Buffer<double> bp = random_breakpoints(in, 2U + in.below(kMaxPoints - 1U));
  const uint32_t last = static_cast<uint32_t>(bp.size() - 1U);
  // Raw table values may be NaN or infinite, so the result is checked for agreement and not for a
  // range.
  const Buffer<double> table = random_values(in, bp.size());
  const double x = random_input(in, bp);
  uint32_t cellA = in.below(last + 1U);
  uint32_t cellB = in.below(last + 1U);
  const double a = look1_pbinlcpw(x, bp.data(), table.data(), &cellA, last);
  const double b = look1_pbinlcpw(x, bp.data(), table.data(), &cellB, last);
  FUZZ_REQUIRE(same_bits(a, b));
  FUZZ_REQUIRE(cellA == cellB && cellA < last);
}

void second_derivatives(ByteReader &in) {
  const uint32_t n = 2U + in.below(kMaxPoints - 1U);
  const Buffer<double> bp = random_breakpoints(in, n);
  const Buffer<double> values = random_values(in, n);
  Buffer<double> sweep(n - 1U);  // exactly the entries the sweep writes
  Buffer<double> secondDerivs(n);
  rt_Spline2Derivd(bp.data(), values.data(), n, sweep.data(), secondDerivs.data());
  // Two points leave no interior point to solve for, and both end derivatives must be +0.0; a -0.0
  // fails, since the bits are compared.
  if (n == 2U) {
    FUZZ_REQUIRE(is_positive_zero(secondDerivs[0]) && is_positive_zero(secondDerivs[1]));
  }
}

// Dimension counts 1 to 3 with fewer points per dimension as they grow.
uint32_t max_points(uint32_t dims) {
  // Indexed directly by the dimension count, so entry 0 serves the zero-dimensional case. The
  // largest tables have 40, 10 x 10 = 100 and 5 x 5 x 5 = 125 values.
  const uint32_t limits[] = {2U, kMaxPoints, 10U, 5U};
  return limits[dims];
}

void spline_lookup(ByteReader &in) {
  const uint32_t dims = 1U + in.below(3U);
  SplineTable table = random_spline_table(in, dims, max_points(dims));
  // Both records share the table and its second derivatives but have their own cells and work
  // buffers, so neither lookup sees what the other left behind.
  auto first = make_records(table);
  auto second = make_records(table);
  Buffer<double> inputs(dims);
  for (uint32_t k = 0; k < dims; ++k) {
    inputs[k] = random_input(in, table.breakpoints[k]);
    first->indexCells[k] = in.below(table.lastIndices[k] + 1U);
    second->indexCells[k] = in.below(table.lastIndices[k] + 1U);
  }
  const double a = look_SplNBinCSd(dims, inputs.data(), &first->work);
  const double b = look_SplNBinCSd(dims, inputs.data(), &second->work);
  FUZZ_REQUIRE(same_bits(a, b));
  for (uint32_t k = 0; k < dims; ++k) {
    FUZZ_REQUIRE(first->indexCells[k] == second->indexCells[k]);
    FUZZ_REQUIRE(first->indexCells[k] < table.lastIndices[k]);
    FUZZ_REQUIRE(same_bits(first->fractionCells[k], second->fractionCells[k]));
    check_fraction(table.breakpoints[k], first->indexCells[k], first->fractionCells[k]);
  }
  // The intermediate results in buffer A must agree as well, not just the final value.
  for (std::size_t j = 0; j < first->outA.size(); ++j) {
    FUZZ_REQUIRE(same_bits(first->outA[j], second->outA[j]));
  }
  // the evaluation alone, from the cells just filled, gives the same value
  FUZZ_REQUIRE(same_bits(intrp_NSpld(dims, &first->work, 1U), a));
}

// Fills the cells by hand instead of through a search, so the evaluation also meets fractions
// outside [0, 1], NaNs and method numbers other than 1 and 2.
void spline_evaluation(ByteReader &in) {
  const uint32_t dims = in.below(4U);
  SplineTable table = random_spline_table(in, dims, max_points(dims));
  auto records = make_records(table);
  for (uint32_t k = 0; k < dims; ++k) {
    records->indexCells[k] = in.below(table.lastIndices[k]);  // an interval: il + 1 <= last
    records->fractionCells[k] = in.byte() % 2U ? in.raw_double() : in.in_range(-2.0, 3.0);
  }
  // The u32 is read whichever entry is then chosen, so the number of bytes used does not depend on
  // the method.
  const uint32_t methods[] = {1U, 2U, in.u32()};
  const uint32_t method = methods[in.below(3U)];
  Buffer<uint32_t> cells(dims);
  Buffer<double> fractions(dims);
  for (uint32_t k = 0; k < dims; ++k) {
    cells[k] = records->indexCells[k];
    fractions[k] = records->fractionCells[k];
  }
  const double v = intrp_NSpld(dims, &records->work, method);
  // the evaluation reads the cells and leaves them as it found them
  for (uint32_t k = 0; k < dims; ++k) {
    FUZZ_REQUIRE(records->indexCells[k] == cells[k]);
    FUZZ_REQUIRE(bits_of(records->fractionCells[k]) == bits_of(fractions[k]));
  }
  // Without dimensions the table holds a single value, which must come back with its bits
  // unchanged.
  if (dims == 0U) {
    FUZZ_REQUIRE(bits_of(v) == bits_of(table.values[0]));
  }
}

}  // namespace

// An exhausted reader gives zeros and so selects the search, which still gets a valid table:
// breakpoints -1000 and -999.999 with x = -1000, answer 0.
void run_lookup_operation(ByteReader &in) {
  switch (in.byte() % 7U) {
    case 0:
      search(in);
      break;
    case 1:
      prelookup(in);
      break;
    case 2:
      index_prelookup(in);
      break;
    case 3:
      linear_lookup(in);
      break;
    case 4:
      second_derivatives(in);
      break;
    case 5:
      spline_lookup(in);
      break;
    default:
      spline_evaluation(in);
      break;
  }
}

}  // namespace ostrel::fuzz
