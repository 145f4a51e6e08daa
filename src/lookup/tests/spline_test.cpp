// Natural cubic spline lookup: second derivatives, the 1-D lookup with its
// clipping, the evaluation with and without extrapolation, the collapse of
// 2-D and 3-D tables through the A, A, B buffer sequence, and the model's
// three prepared lookups.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Ostrel.h"
#include "ostrel/controller.hpp"
#include "tests/kit/bit_assertions.hpp"
#include "tests/kit/spline_table.hpp"
#include "tests/kit/work_records.hpp"

using ostrel::testing::expect_work_records_point_into;

using ostrel::testing::SplineTable;

namespace {

// Comparisons with NaN are false, so a NaN input passes the lower-end test and clips at the upper
// end; the cases below expect the last table value for it, as for +inf.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Breakpoints 0, 1, ..., n - 1, so every interval has width 1 and a fraction equals the input
// minus its index.
std::vector<double> grid(int n) {
  std::vector<double> v;
  for (int i = 0; i < n; ++i) v.push_back(i);
  return v;
}

TEST(SecondDerivatives, ThreePointParabola) {
  SplineTable s({{0.0, 1.0, 2.0}}, {0.0, 1.0, 4.0});
  const std::vector<double> y2 = {0.0, 3.0, 0.0};
  for (int i = 0; i < 3; ++i) EXPECT_BITS(s.secondDerivs()[i], y2[i]) << i;
  EXPECT_BITS(s.sweep()[0], 0.0);
  EXPECT_BITS(s.sweep()[1], 3.0);
}

// By symmetry both interior values solve (2/3 + 1/6) y2 = 2, giving 2.4. At 1.5 the straight line
// between 1 and 4 gives 2.5 and the cubic term takes off 0.375 x (2.4 + 2.4) / 6 = 0.3, hence 2.2.
// Two points have no interior equation, so both second derivatives are zero.
TEST(SecondDerivatives, FourPointParabolaAndTwoPointLine) {
  SplineTable four({{0.0, 1.0, 2.0, 3.0}}, {0.0, 1.0, 4.0, 9.0});
  EXPECT_BITS(four.secondDerivs()[0], 0.0);
  EXPECT_BITS(four.secondDerivs()[1], 2.4);
  EXPECT_BITS(four.secondDerivs()[2], 2.4);
  EXPECT_BITS(four.secondDerivs()[3], 0.0);
  EXPECT_BITS(four.lookup({1.5}), 2.2);

  SplineTable two({{0.0, 1.0}}, {3.0, 5.0});
  EXPECT_BITS(two.secondDerivs()[0], +0.0);
  EXPECT_BITS(two.secondDerivs()[1], +0.0);
}

// The last second derivative has to come out of the end condition's arithmetic. Storing 0.0 there
// directly would agree for finite tables but fail here.
TEST(SecondDerivatives, NonFiniteValuesReachTheEndCondition) {
  SplineTable s({{0.0, 1.0, 2.0, 3.0}}, {0.0, kInf, 4.0, 9.0});
  EXPECT_TRUE(std::isnan(s.secondDerivs()[3]));  // (0 - inf x 0) / (...) is NaN
}

// At 0.5 the chord gives 0.5 and the cubic term -0.375 x (0 + 3) / 6 = -3/16, so 5/16. The
// breakpoint 1.0 opens interval 1 with fraction 0, while the last one, 2.0, has no interval to
// open and ends interval 1 with fraction 1.
TEST(SplineLookup, OneDimensionInsideAndClipped) {
  SplineTable s({{0.0, 1.0, 2.0}}, {0.0, 1.0, 4.0});
  struct Case {
    double x;
    double value;
    uint32_t index;
    double fraction;
  } cases[] = {
      {0.5, 5.0 / 16.0, 0, 0.5}, {1.5, 37.0 / 16.0, 1, 0.5}, {1.0, 1.0, 1, +0.0}, {0.0, 0.0, 0, 0.0},
      {-1.0, 0.0, 0, 0.0},       {-kInf, 0.0, 0, 0.0},       {2.0, 4.0, 1, 1.0},  {3.0, 4.0, 1, 1.0},
      {kInf, 4.0, 1, 1.0},       {kNaN, 4.0, 1, 1.0},
  };
  for (const auto &c : cases) {
    EXPECT_BITS(s.lookup({c.x}), c.value) << "x = " << c.x;
    EXPECT_EQ(s.indexCells()[0], c.index) << "x = " << c.x;
    EXPECT_BITS(s.fractionCells()[0], c.fraction) << "x = " << c.x;
    EXPECT_BITS(s.outA()[0], c.value) << "the lookup writes and returns output A";
    // One dimension takes a single reduction, so neither the second output buffer nor the second
    // derivatives of a following dimension may be written.
    EXPECT_BITS(s.outB()[0], SplineTable::kUntouched);
    EXPECT_BITS(s.nextSecondDerivs()[0], SplineTable::kUntouched);
  }
}

// Beyond the end at fraction 1.5, the cubic of interval 1 gives 5.5 + 3/16 = 91/16. Method 2
// continues along the end slope 3 + 3/6 = 3.5 instead: 4 + 0.5 x 3.5 = 5.75. Inside 0..1 both
// methods give the same bits.
TEST(SplineEvaluation, ExtrapolatesOnlyWithMethodTwo) {
  SplineTable s({{0.0, 1.0, 2.0}}, {0.0, 1.0, 4.0});
  struct Case {
    uint32_t index;
    double fraction;
    double method1;
    double method2;
  } cases[] = {
      {1, 1.5, 91.0 / 16.0, 5.75}, {0, -0.5, -5.0 / 16.0, -0.25}, {0, 0.0, 0.0, 0.0},
      {1, 1.0, 4.0, 4.0},          {0, 1.0, 1.0, 1.0},            {1, 0.5, 37.0 / 16.0, 37.0 / 16.0},
      {0, kNaN, kNaN, kNaN},
  };
  for (const auto &c : cases) {
    // A lookup clips its fraction to 0..1, so 1.5 and -0.5 can only be tested by setting index and
    // fraction directly and calling the evaluation alone.
    s.place(0, c.index, c.fraction);
    EXPECT_BITS(s.evaluate(1U), c.method1) << "index " << c.index << ", fraction " << c.fraction;
    EXPECT_BITS(s.evaluate(7U), c.method1) << "any method but 2 is cubic";
    EXPECT_BITS(s.evaluate(2U), c.method2) << "index " << c.index << ", fraction " << c.fraction;
    EXPECT_EQ(s.indexCells()[0], c.index) << "evaluation leaves the cells alone";
  }
}

// With no dimension there is no interval to read and nothing to reduce; the table is a single
// constant.
TEST(SplineEvaluation, ZeroDimensionsReturnsTheFirstTableValueAndWritesNothing) {
  SplineTable s({}, {42.0});
  EXPECT_BITS(s.evaluate(1U), 42.0);
  EXPECT_BITS(s.outA()[0], SplineTable::kUntouched);
  EXPECT_BITS(s.outB()[0], SplineTable::kUntouched);
}

// value i0 + 10 i1 (+ 100 i2), dimension 0 fastest
std::vector<double> linear_table(int dims) {
  std::vector<double> v;
  // Two dimensions make one pass with i2 = 0 and 9 values; three dimensions make 27.
  const int n2 = dims == 3 ? 3 : 1;
  for (int i2 = 0; i2 < n2; ++i2)
    for (int i1 = 0; i1 < 3; ++i1)
      for (int i0 = 0; i0 < 3; ++i0) v.push_back(i0 + 10 * i1 + 100 * i2);
  return v;
}

// The table is linear, so the second derivatives vanish and results can be worked out by hand.
// Dimension 0 leaves 0.5, 10.5, 20.5 in A; dimension 1 then reduces these to 15.5 and writes it
// over entry 0, which is why only that entry differs.
TEST(SplineLookup, TwoDimensionsCollapseThroughBufferA) {
  SplineTable s({grid(3), grid(3)}, linear_table(2));
  EXPECT_BITS(s.lookup({0.5, 1.5}), 15.5);
  const std::vector<double> outA = {15.5, 10.5, 20.5};
  for (int j = 0; j < 3; ++j) EXPECT_BITS(s.outA()[j], outA[j]) << j;
  EXPECT_BITS(s.outB()[0], SplineTable::kUntouched) << "two dimensions never touch buffer B";
  EXPECT_EQ(s.indexCells()[0], 0U);
  EXPECT_EQ(s.indexCells()[1], 1U);
  EXPECT_BITS(s.fractionCells()[0], 0.5);
  EXPECT_BITS(s.fractionCells()[1], 0.5);
}

// Nine results of dimension 0 fill A, three of dimension 1 overwrite its start, and dimension 2
// writes the final value to B: 15.5 + 0.25 x 100 = 40.5.
TEST(SplineLookup, ThreeDimensionsUseBuffersAThenAThenB) {
  SplineTable s({grid(3), grid(3), grid(3)}, linear_table(3));
  EXPECT_BITS(s.lookup({0.5, 1.5, 0.25}), 40.5);
  // entries 3..8: dimension 0's results of the last six runs, 0.5 + 10 i1 + 100 i2
  int j = 3;
  for (int i2 = 1; i2 < 3; ++i2)
    for (int i1 = 0; i1 < 3; ++i1) EXPECT_BITS(s.outA()[j++], 0.5 + 10 * i1 + 100 * i2) << j - 1;
  // entries 0..2: dimension 1's results, 15.5 + 100 i2, over dimension 0's first three
  for (int i2 = 0; i2 < 3; ++i2) EXPECT_BITS(s.outA()[i2], 15.5 + 100 * i2) << i2;
  EXPECT_BITS(s.outB()[0], 40.5);
}

// The model's prepared lookups, from a controller's own records.
struct ModelLookup {
  const char *name;
  // A pointer to member, not to a record, because each test builds its own controller and picks
  // the record out of that one's states.
  SplineWork Ostrel_States::*work;
  const double *bp;
  const double *table;
  // The last index, not the point count: loops over the breakpoints run up to and including it.
  uint32_t last;
};

class ModelSplines : public ::testing::TestWithParam<ModelLookup> {
 protected:
  // The work records hold pointers that initialization sets, so no lookup may run before it.
  void SetUp() override { c.initialize(); }
  double lookup(double x) {
    const double in[1] = {x};
    return look_SplNBinCSd(1U, in, &(c.states().*GetParam().work));
  }
  ostrel::Controller c;
};

// At a breakpoint the fraction is 0, or 1 at the last one, and both cubic terms are zero, so the
// table value must come back bit for bit and not just nearly.
TEST_P(ModelSplines, EveryBreakpointGivesItsTableValue) {
  const ModelLookup &m = GetParam();
  for (uint32_t i = 0; i <= m.last; ++i) {
    EXPECT_BITS(lookup(m.bp[i]), m.table[i]) << m.name << " at breakpoint " << i;
  }
}

TEST_P(ModelSplines, BothEndsClip) {
  const ModelLookup &m = GetParam();
  for (double below : {m.bp[0], m.bp[0] - 1.0, -kInf}) EXPECT_BITS(lookup(below), m.table[0]) << m.name;
  for (double above : {m.bp[m.last], m.bp[m.last] + 1.0, kInf, kNaN})
    EXPECT_BITS(lookup(above), m.table[m.last]) << m.name;
}

TEST_P(ModelSplines, SecondDerivativesStartAndEndWithPositiveZero) {
  const ModelLookup &m = GetParam();
  const SplineWork &w = c.states().*m.work;
  EXPECT_BITS(w.SecondDerivs[0], +0.0);
  EXPECT_BITS(w.SecondDerivs[m.last], +0.0);
  EXPECT_BITS(w.SweepWork[m.last], +0.0) << "the sweep never writes its last entry";
}

TEST_P(ModelSplines, ResultDoesNotDependOnTheStartingCellOrTheDimensionConstant) {
  const ModelLookup &m = GetParam();
  SplineWork &w = c.states().*m.work;
  // The sweep runs from one step below the first breakpoint to about one step above the last, so
  // clipped inputs are covered too.
  const double step = (m.bp[m.last] - m.bp[0]) / 97.0;
  for (double x = m.bp[0] - step; x < m.bp[m.last] + step; x += step) {
    w.TableRec->IndexCells[0] = 0U;
    const double reference = lookup(x);
    for (uint32_t start = 0; start < m.last; ++start) {
      // Each lookup stores the interval it found in this cell, so the start has to be set again
      // before every call; otherwise all but the first would start at the answer.
      w.TableRec->IndexCells[0] = start;
      ASSERT_BITS(lookup(x), reference) << m.name << " at " << x << " from " << start;
    }
  }
  const uint32_t otherDimension = 7U;
  w.TableRec->DimConst = &otherDimension;
  EXPECT_BITS(lookup(m.bp[0] + step), [&] {
    // Puts the pointer back before the second lookup, so the record no longer refers to a local
    // variable when the test ends.
    w.TableRec->DimConst = &ostrel::builtin_parameters().tables.Spline_dimConst;
    return lookup(m.bp[0] + step);
  }());
}

const Ostrel_Parameters &P = ostrel::builtin_parameters().tables;  // the tables a controller's records point at
// The numbers 71, 25 and 19 are last indices and have to follow the tables: one too small leaves
// the final point unchecked and makes the upper clipping test expect the wrong value.
INSTANTIATE_TEST_SUITE_P(
    Model, ModelSplines,
    ::testing::Values(ModelLookup{"MinPitch", &Ostrel_States::MinPitch_splineWork, P.MinPitch_bp, P.MinPitch_table, 71U},
                      ModelLookup{"TorqueLow", &Ostrel_States::TorqueLow_splineWork, P.TorqueLow_bp,
                                  P.TorqueLow_table, 25U},
                      ModelLookup{"TorqueHigh", &Ostrel_States::TorqueHigh_splineWork, P.TorqueHigh_bp,
                                  P.TorqueHigh_table, 19U}),
    [](const ::testing::TestParamInfo<ModelLookup> &p) { return std::string(p.param.name); });

// Initialization points every field of the three lookups where it belongs.
TEST(SplinePreparation, WorkRecordsPointIntoTheirOwnCellsAndTables) {
  ostrel::Controller c;
  c.initialize();
  expect_work_records_point_into(c.states(), c.parameters().tables);
}

}  // namespace
