// Clipped linear table lookup: interpolation inside, the nearer end value
// outside, through the same formula at both ends.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Ostrel.h"
#include "tests/kit/bit_assertions.hpp"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A breakpoint inside the table belongs to the interval on its right, while the upper end is
// clipped: 1.0 gives cell 1 at fraction 0.0, and 2.0 gives cell 1 at fraction 1.0, so 10 * 1.0 +
// 10 = 20.
TEST(LinearLookup, ThreePointTable) {
  const double bp[] = {0.0, 1.0, 2.0};
  const double table[] = {0.0, 10.0, 20.0};
  struct Case {
    double x;
    double value;
    uint32_t cell;
  } cases[] = {
      {0.5, 5.0, 0}, {1.0, 10.0, 1}, {-3.0, 0.0, 0}, {2.0, 20.0, 1}, {7.0, 20.0, 1}, {kNaN, 20.0, 1},
      {-kInf, 0.0, 0}, {kInf, 20.0, 1}, {1.25, 12.5, 1},
  };
  for (const auto &c : cases) {
    // Start 2 names the last breakpoint, which has no interval above it. An x below 2.0 fails the
    // probe's first comparison there, so bp[3] is not read.
    for (uint32_t start = 0; start <= 2; ++start) {
      uint32_t cell = start;
      EXPECT_BITS(look1_pbinlcpw(c.x, bp, table, &cell, 2U), c.value) << "x = " << c.x << ", start " << start;
      EXPECT_EQ(cell, c.cell) << "x = " << c.x;
    }
  }
}

// The clipped upper end goes through ((t[L] - t[L-1]) x 1.0) + t[L-1], which
// need not reproduce t[L] itself.
TEST(LinearLookup, UpperEndIsComputedNotCopied) {
  const double bp[] = {0.0, 1.0};
  const double table[] = {1.0, 0.1};
  uint32_t cell = 0;
  const double upper = look1_pbinlcpw(2.0, bp, table, &cell, 1U);
  EXPECT_BITS(upper, (0.1 - 1.0) * 1.0 + 1.0);
  // Bit patterns of positive doubles are ordered like their values, so the difference counts
  // representable steps. The loss comes from 0.1 - 1.0, rounded to the coarser spacing near 0.9.
  EXPECT_EQ(ostrel::testing::bits_of(0.1) - ostrel::testing::bits_of(upper), 2U)
      << "two units in the last place below 0.1";
}

TEST(LinearLookup, NonFiniteTableValuesPassThrough) {
  const double bp[] = {0.0, 1.0, 2.0};
  const double table[] = {0.0, kInf, 1.0};
  uint32_t cell = 0;
  EXPECT_TRUE(std::isnan(look1_pbinlcpw(1.5, bp, table, &cell, 2U)));  // (1 - inf) x 0.5 + inf
  EXPECT_BITS(look1_pbinlcpw(-1.0, bp, table, &cell, 2U), kInf * 0.0 + 0.0);  // NaN: inf x 0.0
}

TEST(LinearLookup, SpeedReferenceEndsAreTheTableEnds) {
  const auto &p = Ostrel_ConstP;
  for (double fw : {-kInf, 0.0, 10.1, 10.2}) {
    uint32_t cell = 77;
    EXPECT_BITS(look1_pbinlcpw(fw, p.SpeedRef_bp, p.SpeedRef_table, &cell, 148U), 5.38244527112257) << fw;
  }
  for (double fw : {25.0, 30.0, kInf, kNaN}) {
    uint32_t cell = 3;
    EXPECT_BITS(look1_pbinlcpw(fw, p.SpeedRef_bp, p.SpeedRef_table, &cell, 148U), 4.0837397944846) << fw;
    // With last index 148, clipping selects interval 147 at fraction 1.0; NaN gets there because
    // it fails both range comparisons.
    EXPECT_EQ(cell, 147U);
  }
}

TEST(LinearLookup, ResultDoesNotDependOnTheStartingCell) {
  const auto &p = Ostrel_ConstP;
  for (double fw = 9.95; fw < 25.2; fw += 0.037) {
    uint32_t first = 0;
    const double reference = look1_pbinlcpw(fw, p.SpeedRef_bp, p.SpeedRef_table, &first, 148U);
    // The starts run 0, 7, ..., 147, on both sides of the interval that holds fw.
    for (uint32_t start = 0; start <= 148; start += 7) {
      uint32_t cell = start;
      ASSERT_BITS(look1_pbinlcpw(fw, p.SpeedRef_bp, p.SpeedRef_table, &cell, 148U), reference) << fw;
      // The cell must agree too, since the next lookup starts its search from it.
      ASSERT_EQ(cell, first);
    }
  }
}

}  // namespace
