// The power-coefficient surface: its peak sits at the design point, and the
// design point together with the rotor radius reproduces the controller's
// region-2 torque curve.
#include <gtest/gtest.h>

#include <cmath>

#include "ostrel/pi.hpp"
#include "power_coefficient.hpp"
#include "turbine.hpp"

namespace ostrel::sim {
namespace {

const Turbine turbine = make_turbine(TurbineChoices{});

TEST(CpSurface, StandardApproximationPeaksNearItsPublishedPoint) {
  EXPECT_NEAR(turbine.cp.rawLambdaOpt, 8.1, 0.01);
  EXPECT_NEAR(turbine.cp.rawCpMax, 0.48, 0.001);
}

TEST(CpSurface, PeakValueAtDesignTipSpeedRatioAndFinePitch) {
  const CpSurface &s = turbine.cp;
  EXPECT_NEAR(power_coefficient(s, 9.0, -1.0), 0.48, 1e-12);
  // Around the peak every neighbour is lower, in lambda and in pitch.
  for (double dl : {-0.5, -0.05, 0.05, 0.5}) {
    EXPECT_LT(power_coefficient(s, 9.0 + dl, -1.0), 0.48) << "lambda offset " << dl;
  }
  for (double pitch : {-0.5, 0.0, 2.0, 10.0}) {
    EXPECT_LT(power_coefficient(s, 9.0, pitch), 0.48) << "pitch " << pitch;
  }
}

TEST(CpSurface, PitchBelowFinePitchIsClampedNotSingular) {
  // The approximation is singular at a shifted pitch of -1: pitches at and
  // below the fine pitch all read the fine-pitch surface.
  const CpSurface &s = turbine.cp;
  for (double pitch : {-1.0, -2.0, -5.0}) {
    const double cp = power_coefficient(s, 7.0, pitch);
    EXPECT_TRUE(std::isfinite(cp));
    EXPECT_EQ(cp, power_coefficient(s, 7.0, -1.0));
  }
}

TEST(CpSurface, NoPowerWithoutRotationAndFiniteAtLargeTipSpeedRatio) {
  const CpSurface &s = turbine.cp;
  EXPECT_EQ(power_coefficient(s, 0.0, 0.0), 0.0);
  EXPECT_EQ(power_coefficient(s, -1.0, 0.0), 0.0);
  EXPECT_TRUE(std::isfinite(power_coefficient(s, 1e6, 0.0)));
  EXPECT_LT(power_coefficient(s, 1e6, 0.0), 0.0);  // a runaway rotor is braked by the air
}

TEST(CpSurface, StandstillTorqueStaysFinite) {
  // Cp / lambda, proportional to the aerodynamic torque, is bounded as the
  // rotor slows to a stop, even at high pitch where the approximation is not.
  const CpSurface &s = turbine.cp;
  for (double pitch : {0.0, 30.0, 70.0}) {
    const double atOne = power_coefficient(s, 1.0, pitch);
    for (double lambda : {0.5, 1e-3, 1e-9}) {
      EXPECT_NEAR(power_coefficient(s, lambda, pitch) / lambda, atOne, 1e-12) << pitch << " " << lambda;
    }
  }
}

TEST(CpSurface, RadiusReproducesTheControllersTorqueCurve) {
  constexpr double pi = ostrel::kPi;
  const double r = turbine.radius;
  const double gain = 0.5 * 1.225 * pi * std::pow(r, 5) * 0.48 / (9.0 * 9.0 * 9.0) * (pi / 30.0) * (pi / 30.0);
  EXPECT_NEAR(gain / turbine.torqueCurveGain, 1.0, 1e-12);
  EXPECT_NEAR(turbine.torqueCurveGain, 8.39e5, 0.01e5);
  EXPECT_NEAR(r, 143.27, 0.01);
}

}  // namespace
}  // namespace ostrel::sim
