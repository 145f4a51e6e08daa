// Torque loop: the first steps from initialization, the strong-wind ceiling,
// the limits by region at and beside the breakpoints, the hold rule, the rate
// limiter, and NaN propagation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ostrel/controller.hpp"
#include "law/rate_limiter.hpp"
#include "law/torque_loop.hpp"
#include "tests/kit/bit_assertions.hpp"

namespace {

// The torque loop and the rate limiter as the step runs them, on the records
// of a controller.
void torque_step(double rotorSpeed, double filteredWind, ostrel::Controller &c, ostrel::StepSignals &signals) {
  Ostrel_States &dw = c.states();
  const double target = ostrel::regulate_torque(
      c.parameters().scalars, c.parameters().tables, rotorSpeed, filteredWind,
      {dw.RegionLimit_index, dw.RegionSetpoint_index, dw.TorqueLow_splineWork, dw.TorqueHigh_splineWork,
       dw.TorqueCandidate, dw.TorqueOut, dw.TorquePI_state},
      &signals);
  c.outputs().TorqueCmd = ostrel::limit_rate(c.parameters().scalars, target, dw.TorqueRate_state);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kTmax = 26612337.24961449;
// The rate limiter's numbers, from the set the controllers run on.
const double kRate = ostrel::builtin_parameters().scalars.MaxTorqueRate;          // 15000 N m per step
const double kFall = ostrel::builtin_parameters().scalars.MinTorqueRate;          // -15000
const double kRateStart = ostrel::builtin_parameters().scalars.InitialTorqueRate;  // 1500000 N m
const double kInitialTorque = 13306168.624807244;

// The torque curves at a rotor speed, from a prepared controller of their own.
double curve(SplineWork Ostrel_States::*work, double rotorSpeed) {
  ostrel::Controller c;
  c.initialize();
  const double in[1] = {rotorSpeed};
  return look_SplNBinCSd(1U, in, &(c.states().*work));
}
double low_curve(double n) { return curve(&Ostrel_States::TorqueLow_splineWork, n); }
double high_curve(double n) { return curve(&Ostrel_States::TorqueHigh_splineWork, n); }

TEST(TorqueLoop, FirstTwoStepsAtFiveRpmSitOnTheHighCurve) {
  ostrel::Controller c;
  c.initialize();
  c.step(5.0, 10.0);
  // region 3: limits [TorqueHigh(5.0), Tmax]
  const double th = high_curve(5.0);
  EXPECT_NEAR(th, 2.59e7, 0.01e7);
  const double e = 5.33938570895359 - 5.0;
  const double p = -5000000.0 * e;  // about -1.70e6
  const double candidate = ((-399.1850587442173 + e) * -33333.333333333336) + p;
  EXPECT_NEAR(candidate, 1.16e7, 0.01e7);
  EXPECT_BITS(c.states().TorqueCandidate, candidate);
  EXPECT_BITS(c.states().TorqueOut, th) << "no hold: the initial output lies on neither limit; saturated to the lower";
  EXPECT_BITS(c.states().TorquePI_state, (-2.9999999999999997e-05 * th) - (150.0 * e));
  EXPECT_BITS(c.outputs().TorqueCmd, kRate + kRateStart);
  EXPECT_BITS(c.states().TorqueRate_state, c.outputs().TorqueCmd);

  const double firstCandidate = c.states().TorqueCandidate;
  const double piState = c.states().TorquePI_state;
  c.step(5.0, 10.0);
  // on the lower limit with P <= 0: the held candidate (1.16e7) is chosen, lies
  // below the limit, and the output stays on the limit
  EXPECT_BITS(c.states().TorqueOut, th);
  EXPECT_BITS(c.states().TorqueCandidate, ((piState + e) * -33333.333333333336) + p);
  EXPECT_LT(c.states().TorqueCandidate, th);
  EXPECT_NEAR(c.states().TorqueCandidate, th, 2e5);
  EXPECT_LT(firstCandidate, th);
  EXPECT_BITS(c.outputs().TorqueCmd, kRate + (kRate + kRateStart));
}

TEST(TorqueLoop, StrongWindPutsBothLimitsOnTheCeiling) {
  // the step in which the filtered wind first exceeds 13 m/s at 20 m/s
  double state = 10.0;
  int firstStrong = 0;
  for (int k = 1; firstStrong == 0; ++k) {
    state = (0.9980019986673331 * state) + 20.0;
    if (0.001998001332666921 * state > 13.0) firstStrong = k;
  }
  ASSERT_EQ(firstStrong, 525);

  ostrel::Controller c;
  c.initialize();
  for (int k = 1; k <= 600; ++k) {
    c.step(5.0, 20.0);
    if (k < 525) {
      ASSERT_FALSE(ostrel::testing::same_bits(c.states().TorqueOut, kTmax)) << "step " << k;
    } else {
      ASSERT_BITS(c.states().TorqueOut, kTmax) << "step " << k;
    }
    if (k == 525) {
      EXPECT_BITS(c.outputs().TorqueCmd, kRateStart + 525 * kRate);
    }
  }
  EXPECT_BITS(c.outputs().TorqueCmd, kRateStart + 600 * kRate) << "still rising by MaxTorqueRate per step";
}

// One torque step from a chosen state: a previous output on neither limit and
// a PI state that drives the candidate far above (+1) or below (-1) both
// limits, so that the new output shows the upper or the lower limit.
double saturated_output(double rotorSpeed, double filteredWind, int direction, uint32_t *setpointRegion = nullptr) {
  ostrel::Controller c;
  ostrel::StepSignals signals{};
  c.initialize();
  c.states().TorqueOut = 1.0;
  c.states().TorquePI_state = direction > 0 ? -1e6 : 1e6;
  torque_step(rotorSpeed, filteredWind, c, signals);
  if (setpointRegion != nullptr) *setpointRegion = c.states().RegionSetpoint_index;
  EXPECT_EQ(c.states().RegionLimit_index, c.states().RegionSetpoint_index);
  return c.states().TorqueOut;
}

TEST(TorqueLoop, LimitsByRegionAtAndBesideTheBreakpoints) {
  const double r2 = 3.585365232343625, r3 = 4.862540927897101;
  struct Case {
    double rotor;
    double filteredWind;
    double upper;
    double lower;
    uint32_t region;
  } cases[] = {
      {-1.0, 8.0, low_curve(-1.0), 0.0, 0},
      {0.0, 8.0, low_curve(0.0), 0.0, 0},
      {2.78503431784664, 8.0, 6412739.028075088, 0.0, 0},
      {std::nextafter(r2, 0.0), 8.0, low_curve(std::nextafter(r2, 0.0)), 0.0, 0},
      {r2, 8.0, high_curve(r2), low_curve(r2), 1},
      {4.0, 8.0, high_curve(4.0), low_curve(4.0), 1},
      {std::nextafter(r3, 0.0), 8.0, high_curve(std::nextafter(r3, 0.0)), low_curve(r3), 1},
      {r3, 8.0, kTmax, high_curve(r3), 2},
      {5.38244527112257, 8.0, kTmax, 26612337.24961435, 2},
      {7.0, 8.0, kTmax, 26612337.24961435, 2},
      {4.0, 13.0, high_curve(4.0), low_curve(4.0), 1},  // exactly 13 m/s keeps the region limits
      {4.0, std::nextafter(13.0, 14.0), kTmax, kTmax, 1},
      {1.0, 20.0, kTmax, kTmax, 0},
      {4.0, kNaN, high_curve(4.0), low_curve(4.0), 1},  // a NaN wind fails the strong-wind test
  };
  for (const auto &c : cases) {
    uint32_t region = 99;
    EXPECT_BITS(saturated_output(c.rotor, c.filteredWind, +1, &region), c.upper)
        << "upper limit at " << c.rotor << " rpm, " << c.filteredWind << " m/s";
    EXPECT_EQ(region, c.region) << c.rotor;
    EXPECT_BITS(saturated_output(c.rotor, c.filteredWind, -1), c.lower)
        << "lower limit at " << c.rotor << " rpm, " << c.filteredWind << " m/s";
  }
}

TEST(TorqueLoop, SpeedErrorUsesTheRegionSetPoint) {
  struct Case {
    double rotor;
    double setpoint;
  } cases[] = {{-2.0, 2.78503431784664}, {0.0, 2.78503431784664}, {3.585365232343625, 4.38569614684061},
               {4.862540927897101, 5.33938570895359}, {kNaN, 5.33938570895359}};
  for (const auto &t : cases) {
    ostrel::Controller c;
    ostrel::StepSignals signals{};
    c.initialize();
    torque_step(t.rotor, 8.0, c, signals);
    const double e = t.setpoint - t.rotor;
    EXPECT_BITS(c.states().TorqueCandidate, ((-399.1850587442173 + e) * -33333.333333333336) + (-5000000.0 * e))
        << t.rotor;
  }
}

// The hold rule, in region 2 around its set point 4.38569614684061 rpm, where
// the limits are the two torque curves.
enum class Previous { Upper, Lower, BelowUpper, AboveLower, Between };

struct HoldCase {
  const char *what;
  double rotor;
  Previous previous;
  bool held;
};

class HoldRule : public ::testing::TestWithParam<HoldCase> {};

TEST_P(HoldRule, ReusesThePreviousCandidateOnlyWhenPushingIntoALimit) {
  const HoldCase &h = GetParam();
  const double lower = low_curve(h.rotor), upper = high_curve(h.rotor);
  double previous = 2.0e7;
  switch (h.previous) {
    case Previous::Upper: previous = upper; break;
    case Previous::Lower: previous = lower; break;
    case Previous::BelowUpper: previous = std::nextafter(upper, 0.0); break;
    case Previous::AboveLower: previous = std::nextafter(lower, kTmax); break;
    case Previous::Between: break;
  }
  ostrel::Controller c;
  ostrel::StepSignals signals{};
  c.initialize();
  const double held = 20000000.0;  // inside both limits: the saturation keeps it
  c.states().TorqueCandidate = held;
  c.states().TorqueOut = previous;
  const double e = 4.38569614684061 - h.rotor;
  c.states().TorquePI_state = (21000000.0 - (-5000000.0 * e)) / -33333.333333333336 - e;  // candidate near 2.1e7
  torque_step(h.rotor, 8.0, c, signals);
  if (h.held) {
    EXPECT_BITS(c.states().TorqueOut, held) << h.what;
  } else {
    EXPECT_BITS(c.states().TorqueOut, c.states().TorqueCandidate) << h.what;
    EXPECT_NEAR(c.states().TorqueOut, 21000000.0, 1.0) << h.what;
  }
}

const double kSetPoint = 4.38569614684061;
const double kAbove = std::nextafter(kSetPoint, 5.0);  // P > 0
const double kBelow = 4.2;                             // P < 0, still region 2
INSTANTIATE_TEST_SUITE_P(
    Cases, HoldRule,
    ::testing::Values(HoldCase{"at the set point P is -0.0, which counts as >= 0 on the upper limit", kSetPoint,
                               Previous::Upper, true},
                      HoldCase{"at the set point P is -0.0, which counts as <= 0 on the lower limit", kSetPoint,
                               Previous::Lower, true},
                      HoldCase{"upper limit, P > 0", kAbove, Previous::Upper, true},
                      HoldCase{"lower limit, P > 0", kAbove, Previous::Lower, false},
                      HoldCase{"upper limit, P < 0", kBelow, Previous::Upper, false},
                      HoldCase{"lower limit, P < 0", kBelow, Previous::Lower, true},
                      HoldCase{"one ulp below the upper limit", kSetPoint, Previous::BelowUpper, false},
                      HoldCase{"one ulp above the lower limit", kSetPoint, Previous::AboveLower, false},
                      HoldCase{"between the limits", kSetPoint, Previous::Between, false}));

TEST(RateLimiter, MovesAtMostFifteenThousandPerStep) {
  // region 1 with the candidate far below zero: the new output is exactly 0.0
  struct Case {
    double rateState;
    double expected;
  } cases[] = {
      {-kFall, 0.0},          // D = -15000 exactly: follows the output
      {-kRate, 0.0},          // D = +15000 exactly
      {-kFall + 0.5, 0.5},    // D below -15000: state + (-15000)
      {-kRate - 0.5, -0.5},   // D above +15000: 15000 + state
      {7.0, 0.0},
  };
  for (const auto &t : cases) {
    ostrel::Controller c;
    ostrel::StepSignals signals{};
    c.initialize();
    c.states().TorqueOut = 1.0;
    c.states().TorquePI_state = 1e6;
    c.states().TorqueRate_state = t.rateState;
    torque_step(1.0, 8.0, c, signals);
    ASSERT_BITS(c.states().TorqueOut, 0.0);
    EXPECT_BITS(c.states().TorqueRate_state, t.expected) << t.rateState;
    EXPECT_BITS(c.outputs().TorqueCmd, t.expected) << t.rateState;
  }
}

TEST(TorqueLoop, NaNRotorSpeedPersistsUntilReinitialization) {
  ostrel::Controller c;
  c.initialize();
  for (int k = 0; k < 200; ++k) c.step(4.0, 8.0);
  c.step(kNaN, 8.0);
  EXPECT_EQ(c.states().RegionLimit_index, 2U);
  EXPECT_BITS(c.states().TorqueLow_outA[0], 16038079.425820347);
  EXPECT_BITS(c.states().TorqueHigh_outA[0], 26612337.24961435);
  for (double v : {c.states().TorqueCandidate, c.states().TorqueOut, c.states().TorquePI_state, c.states().TorqueRate_state, c.outputs().TorqueCmd}) {
    EXPECT_TRUE(std::isnan(v));
  }
  for (int k = 0; k < 50; ++k) c.step(4.0, 8.0);
  EXPECT_TRUE(std::isnan(c.outputs().TorqueCmd)) << "no hold can select a finite value while the output is NaN";
  const uint32_t limitCell = c.states().RegionLimit_index, setpointCell = c.states().RegionSetpoint_index;
  c.initialize();
  EXPECT_EQ(c.states().RegionLimit_index, limitCell);
  EXPECT_EQ(c.states().RegionSetpoint_index, setpointCell);
  EXPECT_BITS(c.states().TorqueOut, kInitialTorque);
  c.step(4.0, 8.0);
  EXPECT_FALSE(std::isnan(c.outputs().TorqueCmd));
  EXPECT_BITS(c.outputs().TorqueCmd, kRateStart + kRate);
}

}  // namespace
