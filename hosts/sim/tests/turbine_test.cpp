// The simulated turbine's speed range and fine pitch are the ones the
// controller works with, as its steps report them.
#include <gtest/gtest.h>

#include "ostrel/controller.hpp"
#include "simulation.hpp"
#include "tests/kit/bit_assertions.hpp"
#include "turbine.hpp"

namespace ostrel::sim {
namespace {

TEST(Turbine, SpeedRangeAndFinePitchAreTheControllers) {
  const Turbine turbine = make_turbine(TurbineChoices{});
  ostrel::Controller controller;
  controller.initialize();
  // Just after start-up the filtered wind is near zero: light-wind reference
  // and minimum pitch; a slow rotor is in region 1.
  const ostrel::StepResult slow = controller.step(2.0, 3.0);
  EXPECT_EQ(slow.signals.setpointRegion, 1);
  EXPECT_BITS(slow.signals.speedSetpointRpm, turbine.minimumRotorSpeedRpm);
  EXPECT_BITS(slow.signals.speedReferenceRpm, turbine.ratedRotorSpeedRpm);
  ASSERT_TRUE(slow.signals.minimumPitchLookedUp);
  EXPECT_BITS(slow.signals.minimumPitchDeg, turbine.finePitchDeg);
}

TEST(Turbine, StartsWithinItsSpeedRange) {
  const Turbine turbine = make_turbine(TurbineChoices{});
  for (double wind : {0.0, 3.0, 8.0, 12.0, 30.0}) {
    SCOPED_TRACE(wind);
    const double rpm = default_initial_rotor_speed(turbine, wind);
    EXPECT_GE(rpm, turbine.minimumRotorSpeedRpm);
    EXPECT_LE(rpm, turbine.ratedRotorSpeedRpm);
  }
}

}  // namespace
}  // namespace ostrel::sim
