// Blade pitch actuator: a first-order lag behind the command with a rate
// limit, d(beta)/dt = clamp((beta_cmd - beta) / tau, -rate, +rate).
#pragma once

namespace ostrel::sim {

struct PitchActuator {
  double timeConstant;  // s
  double rateLimit;     // degrees per second

  double rate(double pitchDeg, double commandDeg) const;
};

}  // namespace ostrel::sim
