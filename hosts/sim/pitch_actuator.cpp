/*
 * Gives the pitch rate toward the command; rateLimit must not be negative for std::clamp.
 */
#include "pitch_actuator.hpp"

#include <algorithm>

namespace ostrel::sim {

double PitchActuator::rate(double pitchDeg, double commandDeg) const {
  const double lagRate = (commandDeg - pitchDeg) / timeConstant;
  return std::clamp(lagRate, -rateLimit, rateLimit);
}

}  // namespace ostrel::sim
