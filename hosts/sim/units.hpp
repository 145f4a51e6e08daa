// The simulator's unit conversions between the controller's units (rpm,
// degrees) and the plant's (rad/s, rad), on the core's pi.
#pragma once

#include "ostrel/pi.hpp"

namespace ostrel::sim {

constexpr double rpm_to_rad_per_s(double rpm) { return rpm * (kPi / 30.0); }
constexpr double rad_per_s_to_rpm(double omega) { return omega * (30.0 / kPi); }

}  // namespace ostrel::sim
