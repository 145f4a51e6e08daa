// The default sweep in closed loop: the rotor settles at rated speed and
// power above rated wind, follows the pitch loop's falling speed reference
// above 15 m/s, and tracks the optimal tip-speed ratio in region 2.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "scenario.hpp"
#include "simulation.hpp"
#include "turbine.hpp"

namespace ostrel::sim {
namespace {

constexpr double ratedPower = 15.0e6;      // W
// Read from the built-in set, so the torque checks follow a change of that parameter.
const double torqueCeiling = ostrel::builtin_parameters().scalars.TorqueMax;  // N m
// Only this tail of each hold is averaged, which keeps the transient after each wind step out of
// the means.
constexpr double settledWindow = 10.0;     // s at the end of each hold

// Holds sums while the simulation runs and means once SetUpTestSuite has divided by count.
struct Settled {
  double rpm = 0.0, pitchReference = 0.0, torque = 0.0, electrical = 0.0, aero = 0.0, lambda = 0.0;
  int count = 0;
};

// The sweep is simulated once for the suite, and the tests only read the shared means, so their
// order does not matter.
class DefaultSweep : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const Turbine turbine = make_turbine(TurbineChoices{});
    ratedRotorSpeed = turbine.ratedRotorSpeedRpm;
    const Scenario scenario = default_scenario(1, 340.2);
    // One hold for each of the 24 levels from 2 to 25 m/s. The full qualification is needed
    // because inside the fixture the bare name DefaultSweep means the fixture, which has no
    // holdTime.
    const double sweepEnd = ostrel::sim::DefaultSweep::holdTime * 24;
    SimulationSettings settings{sweepEnd, default_initial_rotor_speed(turbine, scenario.wind.at(0.0)),
                                turbine.finePitchDeg};
    simulate(turbine, scenario.wind, settings, [](const Sample &s) {
      const double hold = ostrel::sim::DefaultSweep::holdTime;
      // Time since the current hold began: 2.5 holds into the run gives half a hold.
      const double intoHold = s.time - hold * std::floor(s.time / hold);
      if (intoHold < hold - settledWindow) return;
      // The wind is rounded to the nearest whole m/s for the key. A new entry starts with zero
      // sums.
      Settled &x = levels[static_cast<int>(std::lround(s.wind))];
      x.rpm += s.rotorSpeedRpm;
      x.pitchReference += s.pitchReferenceRpm;
      x.torque += s.torqueCmd;
      x.electrical += s.electricalPower;
      x.aero += s.aeroPower;
      x.lambda += s.tipSpeedRatio;
      ++x.count;
    });
    // An entry exists only once a sample has reached it, so count is at least 1 here.
    for (auto &[wind, x] : levels) {
      x.rpm /= x.count;
      x.pitchReference /= x.count;
      x.torque /= x.count;
      x.electrical /= x.count;
      x.aero /= x.count;
      x.lambda /= x.count;
    }
  }
  static std::map<int, Settled> levels;
  static double ratedRotorSpeed;
};
std::map<int, Settled> DefaultSweep::levels;
double DefaultSweep::ratedRotorSpeed = 0.0;

TEST_F(DefaultSweep, EveryLevelIsReached) {
  // Keys are distinct whole numbers, so 24 of them running from 2 to 25 leave no level out.
  ASSERT_EQ(levels.size(), 24u);
  EXPECT_EQ(levels.begin()->first, 2);
  EXPECT_EQ(levels.rbegin()->first, 25);
}

TEST_F(DefaultSweep, RatedSpeedAndPowerFromRatedWindTo15) {
  for (int wind = 12; wind <= 15; ++wind) {
    const Settled &x = levels.at(wind);
    EXPECT_NEAR(x.rpm / ratedRotorSpeed, 1.0, 0.01) << wind << " m/s";
    EXPECT_NEAR(x.electrical / ratedPower, 1.0, 0.015) << wind << " m/s";
    EXPECT_NEAR(x.torque / torqueCeiling, 1.0, 1e-9) << wind << " m/s";
  }
}

TEST_F(DefaultSweep, SpeedFollowsTheFallingReferenceAbove15) {
  for (int wind = 16; wind <= 25; ++wind) {
    const Settled &x = levels.at(wind);
    EXPECT_LT(x.pitchReference, ratedRotorSpeed) << wind << " m/s";
    EXPECT_NEAR(x.rpm / x.pitchReference, 1.0, 0.015) << wind << " m/s";
    EXPECT_NEAR(x.torque / torqueCeiling, 1.0, 1e-9) << wind << " m/s";
    // With torque still at its ceiling and the speed reference below rated, power has to fall
    // below rated too.
    EXPECT_LT(x.electrical, ratedPower) << wind << " m/s";
  }
  EXPECT_NEAR(levels.at(25).pitchReference, 4.0837397944846, 1e-9);
}

TEST_F(DefaultSweep, OptimalTipSpeedRatioInRegionTwo) {
  for (int wind : {5, 6}) {
    EXPECT_NEAR(levels.at(wind).lambda, 9.0, 0.01) << wind << " m/s";
  }
}

TEST_F(DefaultSweep, NoPowerBelowCutInAndBalancedPowersEverywhere) {
  EXPECT_EQ(levels.at(2).electrical, 0.0);
  for (const auto &[wind, x] : levels) {
    // The 2 m/s level is left out because its electrical power is zero and would be the divisor.
    if (wind > 2) {
      EXPECT_NEAR(x.aero / x.electrical, 1.0, 0.01) << wind << " m/s";
    }
  }
}

}  // namespace
}  // namespace ostrel::sim
