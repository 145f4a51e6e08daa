/*
 * Builds the simulator's default turbine around the controller: one K, read from the torque table,
 * goes both into the turbine and into the formula for the rotor radius, so the rotor fits the
 * curve that the controller follows.
 */
#include "turbine.hpp"

#include <cmath>

#include "ostrel/controller.hpp"

namespace ostrel::sim {

namespace {
constexpr double pi = 3.14159265358979323846;
constexpr int torqueCurveEntry = 12;  // any of 1..23 serves; the middle one
}  // namespace

double controller_torque_curve_gain() {
  const Ostrel_Parameters &tables = ostrel::builtin_parameters().tables;
  const double n = tables.TorqueLow_bp[torqueCurveEntry];
  // Solves Q = K n^2 for K at one point of the table, so the speed there must not be zero.
  return tables.TorqueLow_table[torqueCurveEntry] / (n * n);
}

double radius_for_torque_curve(double gain, double airDensity, double lambdaOpt, double cpMax) {
  const double rpmFactor = (pi / 30.0) * (pi / 30.0);
  const double fifthPower = gain * lambdaOpt * lambdaOpt * lambdaOpt / (0.5 * airDensity * pi * cpMax * rpmFactor);
  return std::pow(fifthPower, 0.2);
}

// The initializer is positional and must keep the order of Turbine's fields; 1.0 is the generator
// efficiency, and the null pointer marks the built-in rotor.
Turbine make_turbine(const TurbineChoices &c) {
  const double gain = controller_torque_curve_gain();
  return Turbine{c.airDensity,
                 c.inertia,
                 gain,
                 radius_for_torque_curve(gain, c.airDensity, c.lambdaOpt, c.cpMax),
                 make_cp_surface(c.lambdaOpt, c.cpMax, c.pitchOptDeg),
                 c.pitchTimeConstant,
                 c.pitchRateLimit,
                 1.0,
                 c.minimumRotorSpeedRpm,
                 c.ratedRotorSpeedRpm,
                 c.finePitchDeg,
                 nullptr};
}

}  // namespace ostrel::sim
