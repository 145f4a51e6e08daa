// The C++ controller: the control law on records and a parameter set of its own.
#include "ostrel/controller.hpp"

#include <new>

#include "guard/floating_point_environment.hpp"
#include "law/step.hpp"
#include "law/spline_preparation.hpp"
#include "parameters/builtin_fingerprint.hpp"

namespace ostrel {

Controller::Controller() noexcept
    : set_(parameters::kBuiltinSet), fingerprint_(parameters::kBuiltinFingerprint), u_{}, y_{}, dw_{} {}

Controller::Controller(const ParameterSet &set) noexcept
    : set_(set), fingerprint_(ostrel::fingerprint(set)), u_{}, y_{}, dw_{} {}

void Controller::initialize() noexcept {
  const FloatingPointEnvironmentGuard ieee;
  ostrel::initialize(set_, set_.tables, dw_);
}

StepResult Controller::step(double rotorSpeedRpm, double windSpeedMps) noexcept {
  u_.RotorSpeed = rotorSpeedRpm;
  u_.WindSpeed = windSpeedMps;
  return step();
}

StepResult Controller::step() noexcept {
  const FloatingPointEnvironmentGuard ieee;
  return step_unguarded();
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
    const FloatingPointEnvironmentGuard ieee;
    prepare_splines(set_.tables, dw_);  // aims the work records at this controller; same derivative bits
  } else {
    // never initialized: no work records to aim, none that point elsewhere
    clear_spline_addresses(dw_);
  }
}

static_assert(sizeof(FloatingPointEnvironmentGuard) <= 64 && alignof(FloatingPointEnvironmentGuard) <= 8,
              "IeeeEnvironment holds the guard in place");

IeeeEnvironment::IeeeEnvironment() noexcept { new (host_) FloatingPointEnvironmentGuard(); }

IeeeEnvironment::~IeeeEnvironment() { reinterpret_cast<FloatingPointEnvironmentGuard *>(host_)->~FloatingPointEnvironmentGuard(); }

}  // namespace ostrel
