// Rate limiter of the torque command: the state moves toward the torque
// loop's output by at most MaxTorqueRate up and MinTorqueRate (negative)
// down per step (+-15000 N m, 1.5 MN m/s, in the built-in set), and is the
// command.
//   change = target - state
//   state  = change > Max ? Max + state : (Min > change ? state + Min : target)
#pragma once

#include "ostrel/parameter_set.hpp"

namespace ostrel {

namespace rate_limiter {

// Moves the state (N m) toward the target and returns it: the torque command.
inline double limit_rate(const LawScalars &k, double target, double &state) {
  const double previous = state;
  const double change = target - previous;
  double next = target;
  if (change > k.MaxTorqueRate) {
    next = k.MaxTorqueRate + previous;
  } else if (k.MinTorqueRate > change) {
    next = previous + k.MinTorqueRate;
  }
  state = next;
  return next;
}

}  // namespace rate_limiter

using rate_limiter::limit_rate;

}  // namespace ostrel
