// One-degree-of-freedom rotor: J d(omega)/dt = Q_aero - Q_gen.
//
// Q_aero = P_aero / omega with P_aero = 0.5 rho pi R^2 Cp(lambda, beta) v^3
// and lambda = omega R / v, written as 0.5 rho pi R^3 v^2 Cp / lambda so that
// it stays finite as omega approaches zero.
#pragma once

#include "turbine.hpp"

namespace ostrel::sim {

struct Aerodynamics {
  double tipSpeedRatio;
  double powerCoefficient;
  double torque;  // N m
  double power;   // W
};

// omega in rad/s, wind in m/s, pitch in degrees. No wind or a rotor at rest
// or turning backwards gives no aerodynamic torque.
Aerodynamics aerodynamics(const Turbine &turbine, double omega, double wind, double pitchDeg);

// d(omega)/dt in rad/s^2 for a generator torque in N m. A stopped rotor
// stays stopped rather than turn backwards under the generator torque.
double rotor_acceleration(const Turbine &turbine, double omega, double wind, double pitchDeg,
                          double generatorTorque);

// The same from an aerodynamic torque already known at (omega, wind, pitch).
double rotor_acceleration_under(const Turbine &turbine, double omega, double aeroTorque, double generatorTorque);

}  // namespace ostrel::sim
