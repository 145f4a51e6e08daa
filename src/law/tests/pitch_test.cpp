// Pitch loop: the first step from initialization, the increment limit, the
// 70-degree bound tested before the minimum pitch, and NaN propagation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ostrel/controller.hpp"
#include "law/pitch_loop.hpp"
#include "tests/kit/bit_assertions.hpp"

namespace {

// The speed error and the pitch loop as the step runs them, on the records of
// a controller; returns the speed error.
double pitch_step(double filteredWind, double filteredRotor, ostrel::Controller &c, ostrel::StepSignals &signals) {
  Ostrel_States &dw = c.states();
  const ostrel::ParameterSet &set = c.parameters();
  const double e = ostrel::speed_reference(set, set.tables, filteredWind, dw.SpeedRef_index) - filteredRotor;
  ostrel::regulate_pitch(set, filteredWind, e, {c.outputs().PitchCmd, dw.PitchErrorPrev, dw.MinPitch_splineWork},
                         &signals);
  return e;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kRated = 5.38244527112257;  // the speed reference below 10.2 m/s

TEST(PitchLoop, FirstStepFromInitializationIsLiftedToTheMinimumPitch) {
  ostrel::Controller c;
  c.initialize();
  c.step(5.0, 10.0);
  // filtered rotor speed from zero notch states: g x (g x 5.0), about 4.93 rpm
  const double filtered = 0.9924755472951293 * (0.9924755472951293 * 5.0);
  const double e = kRated - filtered;  // about 0.46: the increment is limited to -0.03
  EXPECT_NEAR(e, 0.46, 0.01);
  EXPECT_BITS(c.states().PitchErrorPrev, e);
  // -0.03 after integration, then raised to the minimum pitch at a filtered wind
  // far below 3.0 m/s: exactly 3.0
  EXPECT_BITS(c.outputs().PitchCmd, 3.0);
  EXPECT_EQ(c.states().MinPitch_index[0], 0U);
  EXPECT_BITS(c.states().MinPitch_fraction[0], 0.0);
}

// With the filtered rotor speed on its reference (e = 0) the increment is
// -0.0 - (0 - PitchErrorPrev): exactly the stored previous error.
struct IncrementCase {
  double previousError;
  double start;
  double expected;
  bool minPitchEvaluated;
};

class PitchIncrement : public ::testing::TestWithParam<IncrementCase> {};

TEST_P(PitchIncrement, IsLimitedAndBounded) {
  const IncrementCase &t = GetParam();
  ostrel::Controller c;
  ostrel::StepSignals signals{};
  c.initialize();
  c.outputs().PitchCmd = t.start;
  c.states().PitchErrorPrev = t.previousError;
  c.states().MinPitch_index[0] = 33U;
  c.states().MinPitch_fraction[0] = 0.25;
  c.states().MinPitch_outA[0] = -9.0;
  const double e = pitch_step(5.0, kRated, c, signals);  // filtered wind 5 m/s: minimum pitch -1.0
  EXPECT_BITS(e, 0.0);
  EXPECT_BITS(c.outputs().PitchCmd, t.expected);
  if (t.minPitchEvaluated) {
    EXPECT_EQ(c.states().MinPitch_index[0], 20U);
    EXPECT_BITS(c.states().MinPitch_outA[0], -1.0);
  } else {
    EXPECT_EQ(c.states().MinPitch_index[0], 33U) << "above 70 degrees the minimum pitch is not looked up";
    EXPECT_BITS(c.states().MinPitch_fraction[0], 0.25);
    EXPECT_BITS(c.states().MinPitch_outA[0], -9.0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PitchIncrement,
    ::testing::Values(IncrementCase{0.03, 10.0, 10.0 + 0.03, true},        // exactly the limit: unchanged
                      IncrementCase{-0.03, 10.0, 10.0 - 0.03, true},
                      IncrementCase{0.0300000001, 10.0, 10.0 + 0.03, true},  // above: limited
                      IncrementCase{-0.5, 10.0, 10.0 - 0.03, true},
                      IncrementCase{0.0, 70.0, 70.0, true},     // exactly 70 is not bounded; minimum pitch runs
                      IncrementCase{0.03, 69.99, 70.0, false},  // above 70: bounded, no lookup
                      IncrementCase{0.02, 0.0, 0.02, true},     // above the minimum pitch of -1.0
                      IncrementCase{-0.03, -0.98, -1.0, true}   // lifted to the minimum pitch
                      ));

TEST(PitchLoop, NaNFilteredWindTakesTheUpperEndOfBothTables) {
  ostrel::Controller c;
  ostrel::StepSignals signals{};
  c.initialize();
  c.outputs().PitchCmd = 0.0;
  const double e = pitch_step(kNaN, 4.0, c, signals);
  EXPECT_BITS(e, 4.0837397944846 - 4.0);
  EXPECT_BITS(c.outputs().PitchCmd, 6.26751677643611);
}

TEST(PitchLoop, OverspeedClimbsAtThreeDegreesPerSecondToSeventy) {
  ostrel::Controller c;
  c.initialize();
  int firstAtSeventy = -1;
  for (int k = 1; k <= 4000; ++k) {
    c.step(40.0, 8.0);  // error about -35 rpm: every increment hits the 0.03 limit
    ASSERT_LE(c.outputs().PitchCmd, 70.0);
    if (firstAtSeventy < 0 && ostrel::testing::same_bits(c.outputs().PitchCmd, 70.0)) firstAtSeventy = k;
    if (firstAtSeventy > 0) {
      ASSERT_BITS(c.outputs().PitchCmd, 70.0) << "step " << k;
    }
  }
  // from 3 degrees at 0.03 per step at most: not before step 2233
  EXPECT_GE(firstAtSeventy, 2233);
  EXPECT_LT(firstAtSeventy, 2600);
}

TEST(PitchLoop, NaNRotorSpeedMakesThePitchCommandNaNForGood) {
  ostrel::Controller c;
  c.initialize();
  for (int k = 0; k < 100; ++k) c.step(5.0, 10.0);
  c.step(kNaN, 10.0);
  EXPECT_TRUE(std::isnan(c.outputs().PitchCmd));
  EXPECT_TRUE(std::isnan(c.states().PitchErrorPrev));
  for (int k = 0; k < 100; ++k) c.step(5.0, 10.0);
  EXPECT_TRUE(std::isnan(c.outputs().PitchCmd));
  c.initialize();  // resets neither the pitch command nor the notch states
  for (int k = 0; k < 100; ++k) c.step(5.0, 10.0);
  EXPECT_TRUE(std::isnan(c.outputs().PitchCmd));
  EXPECT_FALSE(std::isnan(c.outputs().TorqueCmd)) << "re-initialization repairs the torque loop";
}

}  // namespace
