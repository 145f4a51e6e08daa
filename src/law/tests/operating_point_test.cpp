// The start from a host's operating point: the conditioning filters' rest
// states, which steps at the same constant inputs leave in place, and the
// commands start_at leaves, the operating point's pitch and torque.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "ostrel/controller.hpp"
#include "ostrel/operating_point.hpp"
#include "tests/kit/bit_assertions.hpp"

namespace {

// The notch cascade's gain at zero frequency, from its coefficients:
// 1 + 1.38e-11. At rest the filtered rotor speed is the input times this.
constexpr double kCascadeGainExcess = 1.3835366056209569e-11;

struct SteadyCase {
  const char *name;
  double rpm;
  double wind;
};

void PrintTo(const SteadyCase &c, std::ostream *os) { *os << c.name; }

class OperatingPointFilters : public ::testing::TestWithParam<SteadyCase> {};

// The rule, at a constant input for 300 s of steps from the start: the
// filtered wind equals the input bit for bit; the filtered rotor speed equals
// the input times the cascade's gain, 1 + 1.38e-11, to within 1e-13 of the
// input (the rounding of the two sections' rest states, each divided by a
// difference 1 - c1 + c2 of about 0.013); the notch states stay within 1e-13
// of their start.
constexpr double kRelativeRounding = 1.0e-13;

bool within(double value, double expected, double scale) {
  return std::fabs(value - expected) <= kRelativeRounding * std::fabs(scale);
}

TEST_P(OperatingPointFilters, StayAtTheInputUnderAConstantInput) {
  const SteadyCase &c = GetParam();
  ostrel::Controller controller;
  controller.initialize();
  const ostrel::OperatingPointStart start = controller.start_at({c.rpm, c.wind, 10.0, 0.0});
  const ostrel::FilterRestStates rest = ostrel::filter_rest_states(c.rpm, c.wind);
  const double expectedRotor = c.rpm + c.rpm * kCascadeGainExcess;
  EXPECT_TRUE(within(start.signals.filteredRotorSpeedRpm, expectedRotor, c.rpm)) << start.signals.filteredRotorSpeedRpm;
  EXPECT_BITS(start.signals.filteredWindSpeedMps, c.wind);
  for (int k = 1; k <= 30000; ++k) {
    const ostrel::StepResult r = controller.step(c.rpm, c.wind);
    ASSERT_TRUE(within(r.signals.filteredRotorSpeedRpm, expectedRotor, c.rpm))
        << "step " << k << ": " << r.signals.filteredRotorSpeedRpm << " for " << c.rpm;
    ASSERT_BITS(r.signals.filteredWindSpeedMps, c.wind) << "step " << k;
    const Ostrel_States &dw = controller.states();
    for (const double state : {dw.NotchA_states[0], dw.NotchA_states[1]}) {
      ASSERT_TRUE(within(state, rest.notchA, rest.notchA)) << "step " << k;
    }
    for (const double state : {dw.NotchB_states[0], dw.NotchB_states[1]}) {
      ASSERT_TRUE(within(state, rest.notchB, rest.notchB)) << "step " << k;
    }
  }
}

const SteadyCase kSteady[] = {
    {"rated_iea15", 7.55, 18.0},      {"rated_law", 5.38244527112257, 11.4}, {"low_wind", 3.1, 4.2},
    {"cut_out", 6.0, 25.0},           {"slow_rotor", 0.4, 3.0},              {"fast_rotor", 12.7, 9.5},
    {"odd_values", 4.123456789, 13.000000001}, {"creeping", 1e-3, 0.5},    {"far_beyond", 250.0, 60.0},
};

INSTANTIATE_TEST_SUITE_P(Inputs, OperatingPointFilters, ::testing::ValuesIn(kSteady),
                         [](const ::testing::TestParamInfo<SteadyCase> &p) { return std::string(p.param.name); });

TEST(OperatingPointFilterRest, ZeroInputsGiveZeroStates) {
  const ostrel::FilterRestStates rest = ostrel::filter_rest_states(0.0, 0.0);
  EXPECT_BITS(rest.notchA, 0.0);
  EXPECT_BITS(rest.notchB, 0.0);
  EXPECT_BITS(rest.windFilter, 0.0);
}

// --- the commands of the start ---------------------------------------------------

struct StartCase {
  const char *name;
  ostrel::OperatingPoint point;
  bool torqueMeasured;  // false: the law's least torque at the point
};

void PrintTo(const StartCase &c, std::ostream *os) { *os << c.name; }

class OperatingPointStartCommands : public ::testing::TestWithParam<StartCase> {};

// start_at leaves the operating point's pitch and torque (or the law's least
// torque there) as the commands, bit for bit; the first step from there sees
// the filters at rest, so its filtered wind is the input, and so are those of
// the steps after it at the same inputs. The first step's signals are those
// start_at reported.
TEST_P(OperatingPointStartCommands, CommandsAreThePointsAndTheWindStaysTheInput) {
  const StartCase &c = GetParam();
  const ostrel::OperatingPoint &p = c.point;
  ostrel::Controller controller;
  controller.initialize();
  const ostrel::OperatingPointStart start = controller.start_at(p);

  EXPECT_EQ(start.torqueMeasured, c.torqueMeasured);
  const double torque = c.torqueMeasured ? p.torqueNm : start.signals.torqueLowerLimitNm;
  EXPECT_BITS(start.torqueNm, torque);
  EXPECT_BITS(controller.outputs().PitchCmd, p.pitchDeg);
  EXPECT_BITS(controller.outputs().TorqueCmd, torque);
  EXPECT_BITS(start.signals.filteredWindSpeedMps, p.windSpeedMps);

  const ostrel::StepResult first = controller.step(p.rotorSpeedRpm, p.windSpeedMps);
  EXPECT_BITS(first.signals.filteredRotorSpeedRpm, start.signals.filteredRotorSpeedRpm);
  EXPECT_BITS(first.signals.filteredWindSpeedMps, start.signals.filteredWindSpeedMps);
  EXPECT_BITS(first.signals.speedReferenceRpm, start.signals.speedReferenceRpm);
  EXPECT_BITS(first.signals.pitchErrorRpm, start.signals.pitchErrorRpm);
  EXPECT_BITS(first.signals.torqueLowerLimitNm, start.signals.torqueLowerLimitNm);
  EXPECT_BITS(first.signals.torqueUpperLimitNm, start.signals.torqueUpperLimitNm);
  EXPECT_BITS(first.signals.speedSetpointRpm, start.signals.speedSetpointRpm);
  EXPECT_EQ(first.signals.limitRegion, start.signals.limitRegion);
  EXPECT_EQ(first.signals.setpointRegion, start.signals.setpointRegion);
  EXPECT_BITS(first.signals.filteredWindSpeedMps, p.windSpeedMps);
  for (int k = 2; k <= 6000; ++k) {
    const ostrel::StepResult r = controller.step(p.rotorSpeedRpm, p.windSpeedMps);
    ASSERT_BITS(r.signals.filteredWindSpeedMps, p.windSpeedMps) << "step " << k;
  }
}

const StartCase kStarts[] = {
    {"strong_wind_measured_torque", {7.55, 18.0, 15.0, 123456.5 * 97.0}, true},
    {"strong_wind_unknown_torque", {7.55, 18.0, 15.0, 0.0}, false},
    {"unknown_torque_negative_zero", {7.55, 18.0, 15.0, -0.0}, false},
    {"rated", {5.38244527112257, 11.4, 0.5, 2.55e7}, true},
    {"region_2", {4.2, 8.0, -1.0, 1.4e7}, true},
    {"region_2_unknown_torque", {4.2, 8.0, -1.0, 0.0}, false},
    {"low_wind", {3.1, 4.2, -1.0, 3.0e6}, true},
    {"negative_torque", {4.123456789, 13.000000001, 2.345678901, -1.0e5}, true},
    {"standstill", {0.0, 0.0, 90.0, 0.0}, false},
};

INSTANTIATE_TEST_SUITE_P(Points, OperatingPointStartCommands, ::testing::ValuesIn(kStarts),
                         [](const ::testing::TestParamInfo<StartCase> &p) { return std::string(p.param.name); });

}  // namespace
