// The IEA-15's own rotor (--turbine hosts/tune/turbines/iea15.toml) under
// its tuned set (docs/tuning-iea15/parameters.toml, what
// `ostrel-tune hosts/tune/turbines/iea15.toml --out DIR` writes): the
// simulator's steady operating points agree with OpenFAST's within 3 %.
//
// OpenFAST's figures: the same set through the DISCON adapter (ParameterSet,
// Supervisor off), steady wind, means over the last 30 s, from
//   hosts/sim/tools/openfast_steady_points.py
//     --library build/gcc-release/lib/libOstrel_discon.so
//     --parameters docs/tuning-iea15/parameters.toml --seconds 300
// (one command line)
// The case's files come from ../shared/openfast/case or $OSTREL_OPENFAST/case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ostrel/parameter_file.hpp"
#include "scenario.hpp"
#include "simulation.hpp"
#include "turbine_file.hpp"

namespace ostrel::sim {
namespace {

namespace fs = std::filesystem;

struct SteadyPoint {
  double wind;      // m/s
  double rpm;       // rotor speed
  double pitchDeg;  // blade pitch
  double powerKw;   // electrical
};

// OpenFAST v4.1.2, the IEA-15-240-RWT-Monopile case.
constexpr SteadyPoint openfast[] = {
    {5.0, 5.0000, 2.5300, 1436.6},   {6.0, 5.0001, 1.1200, 2688.5},   {8.0, 5.6936, 0.0000, 6512.4},
    {10.0, 7.0854, 0.0000, 12550.5},   {11.0, 7.5499, 3.3665, 14999.4},   {12.0, 7.5500, 6.3509, 14999.5},
    {14.0, 7.5500, 10.0840, 15000.0},   {18.0, 7.5501, 15.4252, 15000.2},   {22.0, 7.5501, 19.7216, 15000.3},
    {25.0, 7.5501, 22.5762, 15000.3},
};

// Relative agreement of rotor speed and power. At 5 and 6 m/s the rotor is
// held at its minimum speed, far above its optimal tip-speed ratio (lambda
// 12.7 and 10.6), where the performance table's C_p lies 4.5 % and 2.9 %
// below what OpenFAST's aerodynamics give at the same speed and pitch: there
// the power agrees within 5 %.
constexpr double agreement = 0.03;
double power_agreement(double wind) { return wind < 7.0 ? 0.05 : agreement; }
// The pitch: 3 %, or 0.3 deg near the set's minimum pitch, where a
// percentage of an angle near 0 means little.
double pitch_agreement(double pitchDeg) { return std::max(agreement * std::fabs(pitchDeg), 0.3); }

std::string case_folder() {
  const char *root = std::getenv("OSTREL_OPENFAST");
  const fs::path folder = root ? fs::path(root) / "case" : fs::path(OSTREL_SOURCE_DIR) / ".." / "shared" / "openfast" / "case";
  return fs::exists(folder / "IEA-15-240-RWT" / "Cp_Ct_Cq.IEA15MW.txt") ? folder.string() : std::string();
}

// The means over the last 30 s of a steady run.
SteadyPoint simulated(const Turbine &turbine, const ostrel::ParameterSet &set, double wind, double seconds) {
  WindChoice choice;
  choice.constant = wind;
  choice.duration = seconds;
  const Scenario scenario = make_scenario(choice);
  SimulationSettings settings{seconds, default_initial_rotor_speed(turbine, wind), turbine.finePitchDeg};
  settings.parameters = &set;
  double rpm = 0.0, pitch = 0.0, power = 0.0;
  int n = 0;
  simulate(turbine, scenario.wind, settings, [&](const Sample &s) {
    if (s.time < seconds - 30.0) return;
    rpm += s.rotorSpeedRpm;
    pitch += s.pitchDeg;
    power += s.electricalPower;
    ++n;
  });
  return SteadyPoint{wind, rpm / n, pitch / n, power / n / 1000.0};
}

TEST(Iea15Steady, OperatingPointsAgreeWithOpenFast) {
  const std::string folder = case_folder();
  if (folder.empty()) GTEST_SKIP() << "no OpenFAST case at ../shared/openfast or $OSTREL_OPENFAST";
  TurbineOverrides overrides;
  overrides.caseFolder = folder;
  const Turbine turbine = read_turbine_file(OSTREL_SOURCE_DIR "/hosts/tune/turbines/iea15.toml", overrides);
  ostrel::ParameterSet set{};
  std::string error;
  ASSERT_TRUE(ostrel::read_parameter_set(OSTREL_SOURCE_DIR "/docs/tuning-iea15/parameters.toml", set, error)) << error;
  for (const SteadyPoint &expected : openfast) {
    const SteadyPoint got = simulated(turbine, set, expected.wind, 300.0);
    SCOPED_TRACE(expected.wind);
    std::printf("%5.1f m/s  rpm %8.4f %8.4f  pitch %8.4f %8.4f  power %9.1f %9.1f kW\n", expected.wind, got.rpm,
                expected.rpm, got.pitchDeg, expected.pitchDeg, got.powerKw, expected.powerKw);
    EXPECT_NEAR(got.rpm, expected.rpm, agreement * expected.rpm);
    EXPECT_NEAR(got.powerKw, expected.powerKw, power_agreement(expected.wind) * expected.powerKw);
    EXPECT_NEAR(got.pitchDeg, expected.pitchDeg, pitch_agreement(expected.pitchDeg));
  }
}

}  // namespace
}  // namespace ostrel::sim
