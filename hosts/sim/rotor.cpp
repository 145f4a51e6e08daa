/*
 * Turns rotor speed, wind and pitch into aerodynamic torque and, less the generator torque, into
 * acceleration, with one standstill rule shared by both acceleration functions.
 */
#include "rotor.hpp"

namespace ostrel::sim {

namespace {
constexpr double pi = 3.14159265358979323846;
}

Aerodynamics aerodynamics(const Turbine &t, double omega, double wind, double pitchDeg) {
  // Keeps wind and lambda, both divisors below, above zero; the negated tests also catch NaN.
  if (!(wind > 0.0) || !(omega > 0.0)) return Aerodynamics{0.0, 0.0, 0.0, 0.0};
  const double lambda = omega * t.radius / wind;
  // A turbine with its own table uses it in place of the analytic surface.
  const double cp = t.own ? table_power_coefficient(t.own->table, lambda, pitchDeg)
                         : power_coefficient(t.cp, lambda, pitchDeg);
  const double r = t.radius;
  const double torque = 0.5 * t.airDensity * pi * r * r * r * wind * wind * cp / lambda;
  return Aerodynamics{lambda, cp, torque, torque * omega};
}

double rotor_acceleration(const Turbine &t, double omega, double wind, double pitchDeg,
                          double generatorTorque) {
  return rotor_acceleration_under(t, omega, aerodynamics(t, omega, wind, pitchDeg).torque, generatorTorque);
}

double rotor_acceleration_under(const Turbine &t, double omega, double aeroTorque, double generatorTorque) {
  const double netTorque = aeroTorque - generatorTorque;
  if (!(omega > 0.0) && netTorque < 0.0) return 0.0;  // the generator brakes a stopped rotor, never reverses it
  return netTorque / t.inertia;
}

}  // namespace ostrel::sim
