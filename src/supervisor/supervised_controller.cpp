/*
 * Runs the control law and the supervisor as one unit: each step feeds the law finite or last
 * finite measurements, then lets the supervisor pass on its commands or replace them.
 */
#include "ostrel/supervised_controller.hpp"

namespace ostrel {

SupervisedStep SupervisedController::step(const SupervisorMeasurements &m) noexcept {
  SupervisedStep s{};
  // Read before supervise, which may trip, so that trippedNow is true on the tripping step alone.
  const bool wasTripped = supervisor_.tripped();
  s.law = controller_.step(supervisor_.rotor_speed_for_law(m.rotorSpeedRpm),
                           supervisor_.wind_speed_for_law(m.windSpeedMps));
  s.demands = supervisor_.supervise(m, s.law.commands);
  s.trip = supervisor_.trip();
  s.trippedNow = !wasTripped && supervisor_.tripped();
  return s;
}

OperatingPointStart SupervisedController::start_at(const OperatingPoint &p) noexcept {
  const OperatingPointStart start = controller_.start_at(p);
  // Makes the start's outputs the last demands sent, from which a trip on the next step would
  // ramp.
  supervisor_.begin_at({controller_.outputs().PitchCmd, controller_.outputs().TorqueCmd});
  return start;
}

void SupervisedController::reset() noexcept {
  controller_.reset();
  supervisor_.reset();
}

void SupervisedController::restore(const SupervisedSnapshot &s) noexcept {
  controller_.restore(s.controller);
  supervisor_.restore(s.supervisor);
}

}  // namespace ostrel
