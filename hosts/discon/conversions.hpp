// Unit conversions between the swap array's SI records (single precision) and
// the controller's inputs and commands (binary64, rpm and degrees). Each is
// one fixed sequence of binary64 operations, so the demands are the same bit
// for bit on every build.
#pragma once

#include "ostrel/pi.hpp"

namespace ostrel::discon {

using ostrel::kPi;
constexpr double kRpmPerRadPerS = 30.0 / kPi;  // one correctly rounded division
constexpr double kRadPerDegree = kPi / 180.0;  // one correctly rounded division

// rpm = omega * (30.0 / pi), omega in rad/s
inline double rpm_from_rad_per_s(double omega) { return omega * kRpmPerRadPerS; }

// Rotor speed from the generator speed: omega_rotor = omega_generator / ratio.
inline double rotor_from_generator_speed(float generatorSpeed, double gearboxRatio) {
  return static_cast<double>(generatorSpeed) / gearboxRatio;
}

// Pitch demand record: float32(pitch * (pi / 180.0)), pitch in degrees.
inline float pitch_demand_rad(double pitchDeg) { return static_cast<float>(pitchDeg * kRadPerDegree); }

// Measured pitch: radians to degrees by the inverse of the demand's
// conversion, so that a demand of this pitch gives back the same record.
inline double pitch_deg_from_rad(double pitchRad) { return pitchRad / kRadPerDegree; }

// Rotor-side torque from the measured generator torque, N m.
inline double rotor_torque(float generatorTorque, double gearboxRatio) {
  return static_cast<double>(generatorTorque) * gearboxRatio;
}

// Generator torque demand record: float32(rotor torque / ratio), N m.
inline float generator_torque_demand(double rotorTorque, double gearboxRatio) {
  return static_cast<float>(rotorTorque / gearboxRatio);
}

}  // namespace ostrel::discon
