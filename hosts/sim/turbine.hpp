// Parameters of the simulated turbine, matched to the controller's tables.
//
// The region-2 torque curve of the controller, Q = K n^2 (n in rpm), is the
// optimal-tip-speed-ratio curve of the rotor: with omega = (pi/30) n and
// v = omega R / lambdaOpt,
//   Q = P / omega = 0.5 rho pi R^2 CpMax v^3 / omega
//     = [0.5 rho pi R^5 CpMax / lambdaOpt^3 (pi/30)^2] n^2,
// so K fixes R once lambdaOpt and CpMax are chosen:
//   R = (K lambdaOpt^3 / (0.5 rho pi CpMax (pi/30)^2))^(1/5).
#pragma once

#include <memory>
#include <string>

#include "performance_table.hpp"
#include "power_coefficient.hpp"

namespace ostrel::sim {

// A turbine's own rotor (ostrel-sim --turbine): its C_p table and where its
// data came from.
struct OwnRotor {
  std::string turbineFile;
  std::string name;
  std::string elastodynFile;
  std::string performanceFile;
  double gearboxRatio;
  double bladeInertia;  // kg m^2, one blade about the shaft
  int blades;
  PerformanceTable table;
};

struct Turbine {
  double airDensity;          // kg/m^3
  double inertia;             // rotor, drive train and generator about the shaft, kg m^2
  double torqueCurveGain;     // K of the controller's region-2 curve, N m per rpm^2
  double radius;              // m, from K
  CpSurface cp;
  double pitchTimeConstant;   // s, first-order lag of the pitch actuator
  double pitchRateLimit;      // degrees per second
  double generatorEfficiency; // electrical power = efficiency x torque x omega
  double minimumRotorSpeedRpm;  // lowest operating speed, the controller's region-1 set point
  double ratedRotorSpeedRpm;    // the controller's reference in moderate wind
  double finePitchDeg;          // blade pitch at start-up, the controller's minimum pitch in light wind
  // null: the built-in rotor, cp its surface; else cp holds the table's peak
  // (lambdaOpt, cpMax, pitchOptDeg) and the table gives C_p.
  std::shared_ptr<const OwnRotor> own;
};

struct TurbineChoices {
  double airDensity = 1.225;
  double inertia = 3.5e8;
  double lambdaOpt = 9.0;
  double cpMax = 0.48;
  double pitchOptDeg = -1.0;
  double pitchTimeConstant = 0.2;
  double pitchRateLimit = 8.0;
  double minimumRotorSpeedRpm = 2.78503431784664;
  double ratedRotorSpeedRpm = 5.38244527112257;
  double finePitchDeg = 3.0;
};

// K read from the controller's TorqueLow table (its entries 1 to 23 lie on K n^2).
double controller_torque_curve_gain();

double radius_for_torque_curve(double gain, double airDensity, double lambdaOpt, double cpMax);

Turbine make_turbine(const TurbineChoices &choices);

constexpr double rpm_to_rad_per_s(double rpm) { return rpm * (3.14159265358979323846 / 30.0); }
constexpr double rad_per_s_to_rpm(double omega) { return omega * (30.0 / 3.14159265358979323846); }

}  // namespace ostrel::sim
