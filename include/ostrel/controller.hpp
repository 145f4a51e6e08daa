// One controller of the 15 MW turbine's control law, owning its records: as
// many as a host wants in one process, each independent of the others and of
// the exported library's records. Same law, same bits as Ostrel_step.
//
//   ostrel::Controller c;
//   c.initialize();
//   for (;;) {  // every 0.01 s
//     const ostrel::StepResult r = c.step(rotorSpeedRpm, windSpeedMps);
//     apply(r.commands.pitchDeg, r.commands.torqueNm);
//   }
#pragma once

#include "Ostrel.h"
#include "ostrel/operating_point.hpp"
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
  // As a freshly loaded library: every record all-zero bits.
  Controller() noexcept;
  // The work records point into the instance's own state: copy through
  // snapshot() and restore(), never bitwise.
  Controller(const Controller &) = delete;
  Controller &operator=(const Controller &) = delete;

  // Prepares the spline lookups and sets the five initial states; everything
  // else (pitch command, notch states, stored pitch error, index cells) carries over.
  void initialize() noexcept;

  // One control period of 0.01 s on these measurements (rpm, m/s).
  StepResult step(double rotorSpeedRpm, double windSpeedMps) noexcept;
  // One control period on the measurements already in inputs().
  StepResult step() noexcept;

  // Puts an initialized controller at rest at a host's operating point,
  // without stepping it: its commands are the point's pitch and torque, and
  // its next step is the first from there.
  OperatingPointStart start_at(const OperatingPoint &p) noexcept;

  // Back to the freshly loaded state.
  void reset() noexcept;

  Snapshot snapshot() const noexcept;
  // Takes over a snapshot's state; the work records point into this controller.
  void restore(const Snapshot &s) noexcept;

  // The tables every controller runs on: the same values, bit for bit, as the
  // exported Ostrel_ConstP (the work records of a controller point into this
  // record, not into Ostrel_ConstP). The scalars are in ostrel/tuning.hpp.
  static const Ostrel_Parameters &parameters() noexcept;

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
  Ostrel_Inputs u_;
  Ostrel_Outputs y_;
  Ostrel_States dw_;
};

}  // namespace ostrel
