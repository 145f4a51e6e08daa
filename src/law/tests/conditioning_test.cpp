// Measurement conditioning: the notch cascade on the rotor speed and the wind
// low-pass, run as one step runs them (condition, then commit at the end).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "law/conditioning.hpp"
#include "tests/kit/bit_assertions.hpp"

namespace {

// One step's conditioning and commit on a state record of its own.
class Filters {
 public:
  // The new wind state is stored by condition itself, whereas the notch states change only in
  // commit_notch. A step can therefore still read the entry values of the notch in between.
  ostrel::Conditioned run(double rotorSpeed, double windSpeed) {
    const ostrel::Conditioned c =
        ostrel::condition(ostrel::builtin_parameters().scalars, rotorSpeed, windSpeed, dw.NotchA_states, dw.NotchB_states, dw.WindFilter_state);
    ostrel::commit_notch(c, dw.NotchA_states, dw.NotchB_states);
    return c;
  }
  Ostrel_States dw{};
};

TEST(WindLowPass, FirstStepAfterInitializationStartsFromTheStateTen) {
  Filters f;
  f.dw.WindFilter_state = 10.0;
  const auto c = f.run(0.0, 10.0);
  // The new state is about 19.98, and the output is that state times the gain, about 0.0399 m/s:
  // the filtered wind starts near zero although the measured wind is 10.
  EXPECT_BITS(f.dw.WindFilter_state, (0.9980019986673331 * 10.0) + 10.0);
  EXPECT_BITS(c.filteredWindSpeed, 0.001998001332666921 * ((0.9980019986673331 * 10.0) + 10.0));
}

TEST(WindLowPass, RisesWithAFiveSecondTimeConstant) {
  Filters f;
  f.dw.WindFilter_state = 10.0;
  ostrel::Conditioned c{};
  // 500 steps of 0.01 s are one time constant. The initial state of ten lifts the result from
  // 6.321 to 6.329, so a start from zero would miss the tolerance.
  for (int k = 0; k < 500; ++k) c = f.run(0.0, 10.0);
  EXPECT_NEAR(c.filteredWindSpeed, 6.33, 0.005);
  for (int k = 0; k < 10000; ++k) c = f.run(0.0, 10.0);
  EXPECT_NEAR(c.filteredWindSpeed, 10.0, 1e-7) << "unit gain at zero frequency";
}

TEST(WindLowPass, NonFiniteWindStaysInTheState) {
  Filters f;
  f.dw.WindFilter_state = 10.0;
  // The state is a running sum, so an infinity stays in it after the wind is finite again, and a
  // later NaN replaces it for good.
  f.run(0.0, std::numeric_limits<double>::infinity());
  const auto c = f.run(0.0, 10.0);
  EXPECT_BITS(c.filteredWindSpeed, std::numeric_limits<double>::infinity());
  f.run(0.0, std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(std::isnan(f.run(0.0, 10.0).filteredWindSpeed));
}

TEST(NotchCascade, FirstTwoStepsOfAUnitInput) {
  Filters f;
  const auto first = f.run(1.0, 0.0);
  EXPECT_BITS(first.notchA, 0.9924755472951293);
  EXPECT_BITS(first.notchB, 0.9924755472951293 * 0.9924755472951293);
  EXPECT_BITS(first.filteredRotorSpeed, 0.9924755472951293 * 0.9924755472951293);
  const auto second = f.run(1.0, 0.0);
  EXPECT_NEAR(second.filteredRotorSpeed, 0.96, 0.01);
}

TEST(NotchCascade, CommitShiftsTheEntryValues) {
  Filters f;
  // Four different entry values, so that a swapped index or section changes a result.
  f.dw.NotchA_states[0] = 0.25;
  f.dw.NotchA_states[1] = 0.5;
  f.dw.NotchB_states[0] = 0.75;
  f.dw.NotchB_states[1] = 1.5;
  const auto c = f.run(4.0, 0.0);
  EXPECT_BITS(f.dw.NotchA_states[0], c.notchA);
  EXPECT_BITS(f.dw.NotchA_states[1], 0.25);
  EXPECT_BITS(f.dw.NotchB_states[0], c.notchB);
  EXPECT_BITS(f.dw.NotchB_states[1], 0.75);
  EXPECT_BITS(c.notchA, ((1.971185180783638 * 0.25) + (0.9924755472951293 * 4.0)) - (0.98394845400218 * 0.5));
  // Section A's output uses its entry states, not the committed ones: notchA is about 3.9707, and
  // -0.4972 + 3.9707 + 0.5 gives about 3.9735 as the input of section B.
  const double yA = ((-1.988848615181377 * 0.25) + c.notchA) + 0.5;
  EXPECT_BITS(c.notchB, ((1.9764711302894842 * 0.75) + (0.9924755472951293 * yA)) - (0.9860681231246319 * 1.5));
  EXPECT_BITS(c.filteredRotorSpeed, ((-1.988848615181377 * 0.75) + c.notchB) + 1.5);
}

TEST(NotchCascade, PassesAConstantSpeed) {
  Filters f;
  ostrel::Conditioned c{};
  // Section A alone settles at about 0.867 times its input and section B at about 1.153 times;
  // only the product is 1.
  for (int k = 0; k < 20000; ++k) c = f.run(5.0, 0.0);  // 200 s
  EXPECT_NEAR(c.filteredRotorSpeed, 5.0, 1e-10);
}

// Largest filtered amplitude over the last 20 s of a 300 s unit sinusoid.
double residual_amplitude(double radiansPerStep) {
  Filters f;
  double peak = 0.0;
  for (int k = 0; k < 30000; ++k) {
    const auto c = f.run(std::sin(radiansPerStep * k), 0.0);
    if (k >= 28000) peak = std::fmax(peak, std::fabs(c.filteredRotorSpeed));
  }
  return peak;
}

TEST(NotchCascade, RemovesItsNotchFrequencyAndPassesLowerOnes) {
  // A section's output is zero at the angle whose doubled cosine equals the middle coefficient's
  // magnitude, here about 0.1056 rad per step. The 0.05 used below is about 0.8 Hz.
  const double notchAngle = std::acos(1.988848615181377 / 2.0);  // 1.68 Hz at 0.01 s
  EXPECT_LT(residual_amplitude(notchAngle), 1e-11);
  EXPECT_GT(residual_amplitude(0.05), 0.99);
}

}  // namespace
