// A controller with its supervisor: the law steps on the measurements (a
// measurement that is not finite replaced by the last finite one), then the
// supervisor turns the law's commands into the demands. Opt-in: a plain
// Controller stays exactly the law.
//
//   ostrel::SupervisedController c(set);  // the law on `set`, the supervisor's limits from it
//   c.initialize();
//   for (;;) {  // every Period
//     const ostrel::SupervisedStep s = c.step({rpm, wind, measuredPitchDeg, true});
//     apply(s.demands.pitchDeg, s.demands.torqueNm);
//     if (s.trippedNow) report(ostrel::trip_name(s.trip));
//   }
#pragma once

#include "ostrel/controller.hpp"
#include "ostrel/supervisor.hpp"

namespace ostrel {

struct SupervisedStep {
  StepResult law;    // the law's own step: its commands and signals
  Commands demands;  // what the host applies
  Trip trip;         // Trip::None while running
  bool trippedNow;   // this step tripped
};

// The whole state of a supervised controller.
struct SupervisedSnapshot {
  Snapshot controller;
  SupervisorState supervisor;
};

class SupervisedController {
 public:
  // The law on `set`, the supervisor on the set's limits (default_supervisor_limits).
  explicit SupervisedController(const ParameterSet &set) noexcept
      : controller_(set), supervisor_(default_supervisor_limits(set)) {}
  // The law on `set`, the supervisor on limits of the host's own.
  SupervisedController(const ParameterSet &set, const SupervisorLimits &limits) noexcept
      : controller_(set), supervisor_(limits) {}

  void initialize() noexcept { controller_.initialize(); }
  SupervisedStep step(const SupervisorMeasurements &m) noexcept;
  // Starts the law at a host's operating point; its commands are the first demands.
  OperatingPointStart start_at(const OperatingPoint &p) noexcept;
  // Both back to the freshly loaded state, the supervisor running.
  void reset() noexcept;

  SupervisedSnapshot snapshot() const noexcept { return {controller_.snapshot(), supervisor_.state()}; }
  void restore(const SupervisedSnapshot &s) noexcept;

  const Controller &controller() const noexcept { return controller_; }
  Controller &controller() noexcept { return controller_; }
  const Supervisor &supervisor() const noexcept { return supervisor_; }

 private:
  Controller controller_;
  Supervisor supervisor_;
};

}  // namespace ostrel
