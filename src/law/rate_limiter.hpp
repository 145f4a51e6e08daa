// Rate limiter of the torque command: the state moves toward the torque
// loop's output by at most 15000 N m per step (1.5 MN m/s), and is the command.
//   change = target - state
//   state  = change > 15000 ? 15000 + state : (-15000 > change ? state - 15000 : target)
#pragma once

#include "ostrel/tuning.hpp"

namespace ostrel {

namespace rate_limiter {

// Moves the state (N m) toward the target and returns it: the torque command.
inline double limit_rate(double target, double &state) {
  const double previous = state;
  const double change = target - previous;
  double next = target;
  if (change > tuning::kMaxTorqueRate) {
    next = tuning::kMaxTorqueRate + previous;
  } else if (tuning::kMinTorqueRate > change) {
    next = previous - tuning::kMaxTorqueRate;
  }
  state = next;
  return next;
}

}  // namespace rate_limiter

using rate_limiter::limit_rate;

}  // namespace ostrel
