// The supervisor in the closed loop: a wind step from 8 to 20 m/s overspeeds
// the built-in rotor (its pitch loop is slow against it), the supervisor
// trips and shuts the turbine down at the set's rate limits; until then the
// plant gets the law's commands bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ostrel/supervisor.hpp"
#include "scenario.hpp"
#include "simulation.hpp"
#include "tests/kit/bit_assertions.hpp"
#include "turbine.hpp"

namespace ostrel::sim {
namespace {

std::vector<Sample> run(bool supervised) {
  WindChoice choice;
  choice.steps = "0:8,120:20";
  const Scenario scenario = make_scenario(choice);
  const Turbine turbine = make_turbine(TurbineChoices{});
  SimulationSettings settings{scenario.duration, default_initial_rotor_speed(turbine, 8.0), turbine.finePitchDeg};
  settings.supervised = supervised;
  std::vector<Sample> samples;
  simulate(turbine, scenario.wind, settings, [&](const Sample &s) { samples.push_back(s); });
  return samples;
}

std::size_t first_trip(const std::vector<Sample> &samples) {
  const auto found = std::find_if(samples.begin(), samples.end(), [](const Sample &s) { return s.trip != 0; });
  return static_cast<std::size_t>(found - samples.begin());
}

TEST(SupervisedRun, AWindStepOverspeedsTheRotorAndTheSupervisorShutsItDown) {
  const std::vector<Sample> supervised = run(true);
  const std::size_t trip = first_trip(supervised);
  ASSERT_LT(trip, supervised.size());
  EXPECT_EQ(supervised[trip].trip, static_cast<std::uint32_t>(ostrel::Trip::Overspeed));
  EXPECT_GT(supervised[trip].time, 120.0);
  EXPECT_LT(supervised[trip].time, 125.0);
  const ostrel::SupervisorLimits limits = ostrel::default_supervisor_limits(ostrel::builtin_parameters());
  EXPECT_GT(supervised[trip].rotorSpeedRpm, limits.overspeedFactor * limits.ratedRotorSpeedRpm);

  // From the trip on: pitch towards feather and torque towards zero, each by
  // its rate per step from the last demands, the torque dropping to 0 at
  // once when the generator disconnects at low speed.
  const double disconnectRpm = limits.disconnectSpeedFraction * limits.minimumRotorSpeedRpm;
  for (std::size_t n = trip; n < supervised.size(); ++n) {
    SCOPED_TRACE(supervised[n].time);
    ASSERT_EQ(supervised[n].trip, supervised[trip].trip);
    const Sample &before = supervised[n - 1];
    EXPECT_BITS(supervised[n].pitchCmdDeg,
                std::min(before.pitchCmdDeg + limits.pitchRateDegPerStep, limits.featherPitchDeg));
    if (supervised[n].rotorSpeedRpm >= disconnectRpm) {
      EXPECT_BITS(supervised[n].torqueCmd, std::max(before.torqueCmd - limits.torqueRateNmPerStep, 0.0));
    } else {
      EXPECT_BITS(supervised[n].torqueCmd, 0.0);
    }
  }
  EXPECT_BITS(supervised.back().pitchCmdDeg, limits.featherPitchDeg);
  EXPECT_LT(supervised.back().rotorSpeedRpm, 0.1);  // feathered, the rotor comes to rest
  EXPECT_GE(supervised.back().rotorSpeedRpm, 0.0);  // never backwards

  // Before the trip the supervised run is the bare law's run, bit for bit.
  const std::vector<Sample> bare = run(false);
  ASSERT_EQ(bare.size(), supervised.size());
  for (std::size_t n = 0; n < trip; ++n) {
    SCOPED_TRACE(bare[n].time);
    ASSERT_BITS(supervised[n].pitchCmdDeg, bare[n].pitchCmdDeg);
    ASSERT_BITS(supervised[n].torqueCmd, bare[n].torqueCmd);
    ASSERT_BITS(supervised[n].rotorSpeedRpm, bare[n].rotorSpeedRpm);
    ASSERT_EQ(bare[n].trip, 0U);
  }
  // Unsupervised, the rotor keeps spinning and never trips.
  EXPECT_EQ(first_trip(bare), bare.size());
  EXPECT_GT(bare.back().rotorSpeedRpm, 3.0);
}

// In 18 m/s with the blades at 28 deg, the law's start-up state (its pitch
// command at fine pitch) overspeeds the rotor within seconds; started at
// rest at that operating point, it holds the speed and nothing trips.
TEST(SupervisedRun, AStartAtTheOperatingPointRidesOnWhereTheStartUpStateTrips) {
  const Turbine turbine = make_turbine(TurbineChoices{});
  WindChoice choice;
  choice.constant = 18.0;
  choice.duration = 60.0;
  const Scenario scenario = make_scenario(choice);
  for (bool atOperatingPoint : {false, true}) {
    SCOPED_TRACE(atOperatingPoint);
    SimulationSettings settings{60.0, turbine.ratedRotorSpeedRpm, 28.0};
    settings.supervised = true;
    settings.startAtOperatingPoint = atOperatingPoint;
    std::vector<Sample> samples;
    simulate(turbine, scenario.wind, settings, [&](const Sample &s) { samples.push_back(s); });
    if (atOperatingPoint) {
      EXPECT_EQ(first_trip(samples), samples.size());
      // the first step moves the pitch command on from the point's pitch by at most one increment
      const double increment = ostrel::builtin_parameters().scalars.MaxPitchIncrement;
      EXPECT_LE(std::fabs(samples.front().pitchCmdDeg - 28.0), increment * (1.0 + 1e-12));
      EXPECT_NEAR(samples.back().rotorSpeedRpm, samples.back().pitchReferenceRpm, 0.1);
    } else {
      ASSERT_LT(first_trip(samples), samples.size());
      EXPECT_EQ(samples[first_trip(samples)].trip, static_cast<std::uint32_t>(ostrel::Trip::Overspeed));
      EXPECT_LT(samples[first_trip(samples)].time, 5.0);
    }
  }
}

}  // namespace
}  // namespace ostrel::sim
