// A controller instance of its own, for tests, the simulator and the adapter:
// the same control law as the library's exported records, on private records.
#pragma once

#include "Ostrel.h"
#include "law.hpp"

namespace ostrel {

class Controller {
 public:
  Controller() = default;
  // The spline work records point into the instance's own state: no copies.
  Controller(const Controller &) = delete;
  Controller &operator=(const Controller &) = delete;

  void initialize() { ostrel::initialize(dw); }
  void step() { ostrel::step(u, y, dw); }
  void terminate() {}

  // Convenience for hosts: set the measurements, step, return nothing.
  void step(double rotorSpeedRpm, double windSpeedMps) {
    u.RotorSpeed = rotorSpeedRpm;
    u.WindSpeed = windSpeedMps;
    step();
  }

  Ostrel_Inputs u{};
  Ostrel_Outputs y{};
  Ostrel_States dw{};
};

}  // namespace ostrel
