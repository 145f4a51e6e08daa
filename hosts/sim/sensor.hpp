// Measured-signal path: a first-order lag of time constant tau, discretised
// exactly for a held input over one step, y += (1 - exp(-h / tau)) (x - y).
// tau = 0 passes the signal unchanged. The lag starts at its first input.
#pragma once

#include <cmath>

namespace ostrel::sim {

class SensorLag {
 public:
  SensorLag(double timeConstant, double step)
      : weight_(timeConstant > 0.0 ? 1.0 - std::exp(-step / timeConstant) : 1.0) {}

  double measure(double value) {
    output_ = started_ ? output_ + weight_ * (value - output_) : value;
    started_ = true;
    return output_;
  }

 private:
  double weight_;
  double output_ = 0.0;
  bool started_ = false;
};

}  // namespace ostrel::sim
