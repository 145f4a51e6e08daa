// The parameter record: the grids, the speed-reference rule with its stored
// deviations, and the relations between the tables that the control law
// relies on.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "Ostrel.h"
#include "tests/kit/bit_assertions.hpp"

namespace {

// These tests pin the constant parameter record, mostly down to the bit pattern of each double.
// Expected values come from three sources: rules recomputed here (the wind grids and the
// speed-reference line), literals, and other entries of the same record where two tables must
// agree. Nothing is written to the record, so the tests are independent of one another and can run
// in any order.
const Ostrel_Parameters &P = Ostrel_ConstP;

// Expected values built as digits are parsed from text, so they are rounded to binary64 once.
// Multiplying an integer by 1e-14 would round twice, because 1e-14 is itself inexact, and could
// miss the stored bits.
double decimal(const char *text) { return std::strtod(text, nullptr); }

// The array length is deduced, so a resized table stays fully covered. Equal neighbours fail as
// well as falling ones: the lookups divide by the width bp[i + 1] - bp[i], which must not be zero.
template <std::size_t N>
void expect_strictly_increasing(const double (&v)[N], const char *name) {
  for (std::size_t i = 1; i < N; ++i) {
    EXPECT_LT(v[i - 1], v[i]) << name << " at " << i;
  }
}

TEST(ParameterRecord, BreakpointVectorsAreStrictlyIncreasing) {
  expect_strictly_increasing(P.MinPitch_bp, "MinPitch_bp");
  expect_strictly_increasing(P.SpeedRef_bp, "SpeedRef_bp");
  expect_strictly_increasing(P.Region_bp, "Region_bp");
  expect_strictly_increasing(P.TorqueLow_bp, "TorqueLow_bp");
  expect_strictly_increasing(P.TorqueHigh_bp, "TorqueHigh_bp");
}

TEST(ParameterRecord, WindGridsAreTenthsDividedNotAccumulated) {
  // Both 30.0 + i and 10.0 are exact, so the division is the only rounding and gives the double
  // nearest to the decimal tenth. The grid runs from 3.0 to 10.1, and the next one from 10.2 to
  // 25.0.
  for (int i = 0; i < 72; ++i) {
    EXPECT_BITS(P.MinPitch_bp[i], (30.0 + i) / 10.0) << "MinPitch_bp[" << i << "]";
  }
  for (int i = 0; i < 149; ++i) {
    EXPECT_BITS(P.SpeedRef_bp[i], (102.0 + i) / 10.0) << "SpeedRef_bp[" << i << "]";
  }
  // the grids other constructions would give differ
  EXPECT_BITS(P.MinPitch_bp[23], 5.3);
  // The factor 0.1 is already rounded, and the product and the sum round again, so the result
  // misses 5.3 in its last bits. The running sum on the next line misses 3.3 in the same way.
  EXPECT_FALSE(ostrel::testing::same_bits(P.MinPitch_bp[23], 3.0 + 23 * 0.1));
  EXPECT_FALSE(ostrel::testing::same_bits(P.MinPitch_bp[3], ((3.0 + 0.1) + 0.1) + 0.1));
}

// Entry 48 + k is the decimal nearest to the straight line from the rated speed
// at 15 m/s to 4.0837397944846 rpm at 25 m/s, rounded to 14 decimals (halves
// up), except for seventeen entries stored one unit of the 14th decimal off.
TEST(ParameterRecord, SpeedReferenceFollowsItsLineWithTheStoredDeviations) {
  // Integers keep the line exact: a * 100 is about 5.4e16, beyond the 2^53 up to which a double
  // holds every integer, but far inside int64_t.
  const int64_t a = 538244527112257;  // rated speed x 1e14
  const int64_t b = 408373979448460;  // 4.0837397944846 x 1e14
  const std::map<int, int> deviation = {{65, -1}, {66, -1}, {67, -1}, {68, -1}, {69, -1}, {70, -1},
                                        {72, -1}, {122, 1}, {123, 1}, {124, 1}, {125, 1}, {126, 1},
                                        {127, 1}, {128, 1}, {129, 1}, {130, 1}, {131, 1}};
  // These entries belong to winds of 10.2 to 14.9 m/s, where the reference stays at rated speed.
  // Entry 48, at 15.0 m/s, starts the line with the same value.
  for (int i = 0; i < 48; ++i) {
    EXPECT_BITS(P.SpeedRef_table[i], 5.38244527112257) << "SpeedRef_table[" << i << "]";
  }
  for (int k = 0; k <= 100; ++k) {
    const int entry = 48 + k;
    const int64_t hundredfold = a * 100 - (a - b) * k;  // exact: 100 x the line value x 1e14
    // For entry 65, k is 17 and hundredfold is 51616653400941151, which rounds to 516166534009412.
    // The deviation of -1 makes it 516166534009411, the stored 5.16166534009411.
    int64_t n = (hundredfold + 50) / 100;                // nearest, halves upward (all positive)
    const auto it = deviation.find(entry);
    if (it != deviation.end()) {
      n += it->second;
    }
    char text[40];
    std::snprintf(text, sizeof text, "%" PRId64 "e-14", n);
    EXPECT_BITS(P.SpeedRef_table[entry], decimal(text)) << "SpeedRef_table[" << entry << "]";
  }
}

// Literals guard the record separately from the computed rules, so an error shared by a rule and
// its table would still show at these entries.
TEST(ParameterRecord, TellingValues) {
  struct Case {
    const char *name;
    double stored;
    double expected;
  } cases[] = {
      {"SpeedRef_table[48]", P.SpeedRef_table[48], 5.38244527112257},
      {"SpeedRef_table[49]", P.SpeedRef_table[49], 5.36945821635619},
      {"SpeedRef_table[50]", P.SpeedRef_table[50], 5.35647116158981},
      {"SpeedRef_table[65]", P.SpeedRef_table[65], 5.16166534009411},
      {"SpeedRef_table[98]", P.SpeedRef_table[98], 4.73309253280359},
      {"SpeedRef_table[131]", P.SpeedRef_table[131], 4.30451972551306},
      {"SpeedRef_table[147]", P.SpeedRef_table[147], 4.09672684925098},
      {"SpeedRef_table[148]", P.SpeedRef_table[148], 4.0837397944846},
      {"MinPitch_table[0]", P.MinPitch_table[0], 3.0},
      {"MinPitch_table[1]", P.MinPitch_table[1], 2.83333333333333},
      {"MinPitch_table[10]", P.MinPitch_table[10], 0.0},
      {"MinPitch_table[37]", P.MinPitch_table[37], -0.854643097362855},
      {"MinPitch_table[71]", P.MinPitch_table[71], 6.26751677643611},
      {"TorqueLow_table[0]", P.TorqueLow_table[0], 6412739.028075088},
      {"TorqueLow_table[25]", P.TorqueLow_table[25], 16038079.425820347},
      {"TorqueHigh_table[0]", P.TorqueHigh_table[0], 24017112.780183382},
      {"TorqueHigh_table[19]", P.TorqueHigh_table[19], 26612337.24961435},
      {"TorqueLow_bp[1]", P.TorqueLow_bp[1], 2.83780338913216},
      {"TorqueHigh_bp[1]", P.TorqueHigh_bp[1], 4.43260198798329},
      {"Region_bp[0]", P.Region_bp[0], 0.0},
      {"Region_bp[1]", P.Region_bp[1], 3.585365232343625},
      {"Region_bp[2]", P.Region_bp[2], 4.862540927897101},
      {"Region_table[0]", P.Region_table[0], 1.0},
      {"Region_table[1]", P.Region_table[1], 2.0},
      {"Region_table[2]", P.Region_table[2], 3.0},
      {"SpeedSetpoint_table[0]", P.SpeedSetpoint_table[0], 2.78503431784664},
      {"SpeedSetpoint_table[1]", P.SpeedSetpoint_table[1], 4.38569614684061},
      {"SpeedSetpoint_table[2]", P.SpeedSetpoint_table[2], 5.33938570895359},
  };
  for (const auto &c : cases) {
    EXPECT_BITS(c.stored, c.expected) << c.name;
  }
}

TEST(ParameterRecord, MinimumPitchHoldsMinusOneOverExactlyTwentyThreeEntries) {
  for (int i = 0; i < 72; ++i) {
    // Comparing two booleans tests both directions: entries 14 to 36 (4.4 to 6.6 m/s) must be
    // exactly -1.0, and an entry outside them must not be.
    EXPECT_EQ(ostrel::testing::same_bits(P.MinPitch_table[i], -1.0), i >= 14 && i <= 36)
        << "MinPitch_table[" << i << "]";
  }
  // The sign of zero counts here: -0.0 would pass an ordinary == but has other bits.
  EXPECT_BITS(P.MinPitch_table[10], +0.0);
}

// The low curve must end at the speed where the high curve begins, and the high curve at the rated
// speed. The region breakpoints are midpoints of neighbouring set speeds, so changing one set
// speed means changing these entries too.
TEST(ParameterRecord, TablesMeetWhereTheControlLawNeedsThem) {
  const double *set = P.SpeedSetpoint_table;
  EXPECT_BITS(P.TorqueLow_bp[0], set[0]);
  EXPECT_BITS(P.TorqueLow_bp[25], set[1]);
  EXPECT_BITS(P.TorqueHigh_bp[0], set[1]);
  EXPECT_BITS(P.TorqueHigh_bp[19], P.SpeedRef_table[0]);
  EXPECT_BITS(set[2], 0.992 * 5.38244527112257);
  EXPECT_BITS(P.Region_bp[1], (set[0] + set[1]) / 2.0);
  EXPECT_BITS(P.Region_bp[2], (set[1] + set[2]) / 2.0);
  // the high curve ends 37 binary64 steps below the torque ceiling
  uint64_t top = ostrel::testing::bits_of(26612337.24961449);
  // For positive doubles the bit patterns count up in value order, so their difference is a number
  // of representable steps. A table entry above the ceiling would wrap to a huge unsigned number
  // and fail.
  EXPECT_EQ(top - ostrel::testing::bits_of(P.TorqueHigh_table[19]), 37U);
}

TEST(ParameterRecord, IndexCellsOfTheSplineRecords) {
  // A last index is the number of points less one, here 71 for 72 breakpoints. The lookups take it
  // as their upper end, so it must change together with the table length.
  EXPECT_EQ(P.MinPitch_lastIndex, 71U);
  EXPECT_EQ(P.Spline_dimConst, 1U);
  EXPECT_EQ(P.Spline_elementCounts[0], 1U);
  EXPECT_EQ(P.Spline_elementCounts[1], 0U);
  EXPECT_EQ(P.TorqueLow_lastIndex, 25U);
  EXPECT_EQ(P.TorqueHigh_lastIndex, 19U);
}

// Entries 1 to 23 of the low curve lie on one K x speed^2 curve.
TEST(ParameterRecord, LowTorqueCurveIsQuadraticInSpeed) {
  // Entry 1 supplies the constant and the others are compared as ratios, which keeps the tolerance
  // relative while the torque grows along the curve.
  const double k = P.TorqueLow_table[1] / (P.TorqueLow_bp[1] * P.TorqueLow_bp[1]);
  EXPECT_NEAR(k, 8.39e5, 0.01e5);
  for (int i = 1; i <= 23; ++i) {
    const double ki = P.TorqueLow_table[i] / (P.TorqueLow_bp[i] * P.TorqueLow_bp[i]);
    EXPECT_NEAR(ki / k, 1.0, 1e-12) << i;
  }
  // The last entry is off the quadratic, and must lie below it.
  EXPECT_LT(P.TorqueLow_table[25], k * P.TorqueLow_bp[25] * P.TorqueLow_bp[25]);
}

}  // namespace
