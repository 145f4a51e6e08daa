// The rotor model: at constant speed the air's power is the generator's
// power, and the integration keeps such a balance exactly.
#include <gtest/gtest.h>

#include <cmath>

#include "ostrel/pi.hpp"
#include "plant.hpp"
#include "rotor.hpp"
#include "simulation.hpp"
#include "turbine.hpp"

namespace ostrel::sim {
namespace {

const Turbine turbine = make_turbine(TurbineChoices{});

struct OperatingPoint {
  double wind, rpm, pitch;
};

// Below rated, at rated and in strong wind.
const OperatingPoint points[] = {{5.0, 3.0, -1.0}, {8.0, 4.35, 1.4}, {13.0, 5.38, 14.8}, {22.0, 4.5, 35.4}};

TEST(Rotor, BalancedTorquesMeanEqualPowersAndNoAcceleration) {
  for (const OperatingPoint &p : points) {
    const double omega = rpm_to_rad_per_s(p.rpm);
    const Aerodynamics aero = aerodynamics(turbine, omega, p.wind, p.pitch);
    const double generatorTorque = aero.torque;  // what holds the speed constant
    EXPECT_EQ(rotor_acceleration(turbine, omega, p.wind, p.pitch, generatorTorque), 0.0) << p.wind;
    EXPECT_NEAR(aero.power / (generatorTorque * omega), 1.0, 1e-14) << p.wind;
    // P = 0.5 rho pi R^2 Cp v^3, the power form of the torque
    constexpr double pi = ostrel::kPi;
    const double power = 0.5 * turbine.airDensity * pi * turbine.radius * turbine.radius * aero.powerCoefficient *
                         p.wind * p.wind * p.wind;
    EXPECT_NEAR(aero.power / power, 1.0, 1e-12) << p.wind;
  }
}

TEST(Rotor, IntegrationHoldsABalancedRotorAtItsSpeed) {
  for (const OperatingPoint &p : points) {
    const PlantState start{rpm_to_rad_per_s(p.rpm), p.pitch};
    const Commands commands{p.pitch, aerodynamics(turbine, start.omega, p.wind, p.pitch).torque};
    PlantState s = start;
    for (int i = 0; i < 1000; ++i) s = advance(turbine, constant_wind(p.wind), i * 0.01, 0.01, s, commands);
    EXPECT_EQ(s.omega, start.omega) << p.wind;
    EXPECT_EQ(s.pitchDeg, start.pitchDeg) << p.wind;
  }
}

TEST(Rotor, SurplusTorqueAcceleratesAtItsRate) {
  const double omega = rpm_to_rad_per_s(4.0);
  const double aero = aerodynamics(turbine, omega, 8.0, 0.0).torque;
  EXPECT_NEAR(rotor_acceleration(turbine, omega, 8.0, 0.0, aero - 3.5e6), 3.5e6 / turbine.inertia, 1e-15);
}

TEST(Rotor, GeneratorBrakesToAStopButNeverReverses) {
  PlantState s{rpm_to_rad_per_s(0.5), 30.0};
  const Commands brake{30.0, 26.6e6};
  for (int i = 0; i < 2000; ++i) s = advance(turbine, constant_wind(3.0), i * 0.01, 0.01, s, brake);
  EXPECT_EQ(s.omega, 0.0);
}

TEST(Rotor, ClosedLoopSteadyStateBalancesPowers) {
  // Under the controller at constant wind the rotor settles; then the mean
  // aerodynamic and electrical powers agree.
  for (double wind : {5.0, 8.0, 14.0}) {
    SimulationSettings settings{400.0, default_initial_rotor_speed(turbine, wind), 3.0};
    double aero = 0.0, electrical = 0.0;
    simulate(turbine, constant_wind(wind), settings, [&](const Sample &s) {
      if (s.time >= 350.0) {
        aero += s.aeroPower;
        electrical += s.electricalPower;
      }
    });
    EXPECT_NEAR(aero / electrical, 1.0, 1e-4) << wind << " m/s";
  }
}

}  // namespace
}  // namespace ostrel::sim
