// One controller of the control law on a parameter set, owning its records
// and a copy of its set: as many as a host wants in one process, each
// independent of the others and of the exported library's records. On the
// built-in set (Controller()), the same law and the same bits as Ostrel_step.
//
//   ostrel::Controller c;                    // or Controller(set), set from a file
//   c.initialize();
//   for (;;) {  // every Period s (0.01 s in the built-in set)
//     const ostrel::StepResult r = c.step(rotorSpeedRpm, windSpeedMps);
//     apply(r.commands.pitchDeg, r.commands.torqueNm);
//   }
//
// Floating-point environment: every call that computes (initialize, step,
// start_at, restore) runs in the IEEE default environment (round to nearest,
// no flush-to-zero, no denormals-are-zero) and gives the host's back, so a
// host built with fast-math options gets the same bits. A host that holds the
// default environment itself around a loop may skip the per-step switch:
//
//   {
//     const ostrel::IeeeEnvironment ieee;    // sets it, gives the host's back at the end
//     for (...) c.step_unguarded(rpm, mps);
//   }
#pragma once

#include <cstdint>

#include "Ostrel.h"
#include "ostrel/ieee_environment.hpp"
#include "ostrel/law_step.hpp"
#include "ostrel/operating_point.hpp"
#include "ostrel/parameter_set.hpp"
#include "ostrel/step_result.hpp"

namespace ostrel {

// The whole state of a controller, records by value. The spline work records
// inside point into the controller that took it; restore() re-aims them.
struct Snapshot {
  Ostrel_Inputs inputs;
  Ostrel_Outputs outputs;
  Ostrel_States states;
  // Whether the controller had been initialized. restore() then prepares the
  // work records again, so that states read back without their pointers (from
  // a file, say) restore too. A snapshot whose work records are set counts as
  // initialized whatever this says.
  bool initialized = false;
};

class Controller {
 public:
  // On the built-in set, as a freshly loaded library: every record all-zero bits.
  Controller() noexcept;
  // On a copy of `set` (a set the reader checked), every record all-zero bits.
  explicit Controller(const ParameterSet &set) noexcept;
  // The work records point into the instance's own state: copy through
  // snapshot() and restore(), never bitwise.
  Controller(const Controller &) = delete;
  Controller &operator=(const Controller &) = delete;

  // Prepares the spline lookups and sets the five initial states; everything
  // else (pitch command, notch states, stored pitch error, index cells) carries over.
  void initialize() noexcept;

  // One control period on these measurements (rpm, m/s).
  StepResult step(double rotorSpeedRpm, double windSpeedMps) noexcept;
  // One control period on the measurements already in inputs().
  StepResult step() noexcept;
  // The same steps without switching the floating-point environment: the
  // caller holds the IEEE default one (an IeeeEnvironment in scope). Inline:
  // the call goes straight to the law's step, which does every operation.
  StepResult step_unguarded(double rotorSpeedRpm, double windSpeedMps) noexcept {
    u_.RotorSpeed = rotorSpeedRpm;
    u_.WindSpeed = windSpeedMps;
    return step_unguarded();
  }
  StepResult step_unguarded() noexcept {
    StepResult r;
    ostrel::step(set_, set_.tables, u_, y_, dw_, &r.signals);
    r.commands.pitchDeg = y_.PitchCmd;
    r.commands.torqueNm = y_.TorqueCmd;
    return r;
  }

  // Puts an initialized controller at rest at a host's operating point,
  // without stepping it: its commands are the point's pitch and torque, and
  // its next step is the first from there.
  OperatingPointStart start_at(const OperatingPoint &p) noexcept;

  // Back to the freshly loaded state.
  void reset() noexcept;

  Snapshot snapshot() const noexcept;
  // Takes over a snapshot's state; the work records point into this
  // controller's tables. The snapshot must come from a controller on a set of
  // the same fingerprint (the state codec, ostrel/state_codec.hpp, checks it).
  void restore(const Snapshot &s) noexcept;

  // The controller's set (its tables are those the work records point at).
  const ParameterSet &parameters() const noexcept { return set_; }
  // fingerprint(parameters()), computed once.
  uint64_t fingerprint() const noexcept { return fingerprint_; }

  // The records, read as a host reads the exported ones. A host may write the
  // inputs and, as hosts of the exported library may, the pitch command (the
  // pitch loop's integrator) and the states.
  const Ostrel_Inputs &inputs() const noexcept { return u_; }
  const Ostrel_Outputs &outputs() const noexcept { return y_; }
  const Ostrel_States &states() const noexcept { return dw_; }
  Ostrel_Inputs &inputs() noexcept { return u_; }
  Ostrel_Outputs &outputs() noexcept { return y_; }
  Ostrel_States &states() noexcept { return dw_; }

 private:
  ParameterSet set_;
  uint64_t fingerprint_;
  Ostrel_Inputs u_;
  Ostrel_Outputs y_;
  Ostrel_States dw_;
};

}  // namespace ostrel
