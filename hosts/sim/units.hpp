// The simulator's one pi and its unit conversions between the controller's
// units (rpm, degrees) and the plant's (rad/s, rad).
#pragma once

namespace ostrel::sim {

constexpr double kPi = 3.14159265358979323846;

constexpr double rpm_to_rad_per_s(double rpm) { return rpm * (kPi / 30.0); }
constexpr double rad_per_s_to_rpm(double omega) { return omega * (30.0 / kPi); }

}  // namespace ostrel::sim
