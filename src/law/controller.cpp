// The C++ controller: the control law on records of its own and the tables
// every controller shares.
#include "ostrel/controller.hpp"

#include "law/law.hpp"
#include "law/parameter_record.hpp"
#include "law/spline_preparation.hpp"

namespace ostrel {

Controller::Controller() noexcept : u_{}, y_{}, dw_{} {}

const Ostrel_Parameters &Controller::parameters() noexcept { return kParameterRecord; }

void Controller::initialize() noexcept { ostrel::initialize(kParameterRecord, dw_); }

StepResult Controller::step(double rotorSpeedRpm, double windSpeedMps) noexcept {
  u_.RotorSpeed = rotorSpeedRpm;
  u_.WindSpeed = windSpeedMps;
  return step();
}

StepResult Controller::step() noexcept {
  StepResult r{};
  ostrel::step(kParameterRecord, u_, y_, dw_, r.signals);
  r.commands.pitchDeg = y_.PitchCmd;
  r.commands.torqueNm = y_.TorqueCmd;
  return r;
}

void Controller::reset() noexcept {
  u_ = Ostrel_Inputs{};
  y_ = Ostrel_Outputs{};
  dw_ = Ostrel_States{};
}

Snapshot Controller::snapshot() const noexcept { return Snapshot{u_, y_, dw_, splines_prepared(dw_)}; }

void Controller::restore(const Snapshot &s) noexcept {
  const bool prepared = s.initialized || splines_prepared(s.states);
  u_ = s.inputs;
  y_ = s.outputs;
  dw_ = s.states;
  if (prepared) {
    prepare_splines(kParameterRecord, dw_);  // aims the work records at this controller; same derivative bits
  } else {
    // never initialized: no work records to aim, none that point elsewhere
    clear_spline_addresses(dw_);
  }
}

}  // namespace ostrel
