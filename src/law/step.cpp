// The control law: initialization and the core's two steps.
#include "law/step.hpp"

#include "ostrel/tuning.hpp"

namespace ostrel {

namespace {

// A host that never initialized: initialize, then step. Out of line, so that
// the steps themselves call nothing and keep the records' addresses in
// registers.
template <typename... Signals>
__attribute__((noinline, cold)) void initialize_then_step(const Ostrel_Parameters &par, const Ostrel_Inputs &u,
                                                          Ostrel_Outputs &y, Ostrel_States &dw, Signals &...s) {
  initialize(par, dw);
  step(par, u, y, dw, s...);
}

}  // namespace

void initialize(const Ostrel_Parameters &par, Ostrel_States &dw) {
  using namespace tuning;
  prepare_splines(par, dw);
  dw.WindFilter_state = kInitialWindFilterState;
  dw.TorqueOut = kInitialTorque;
  dw.TorqueCandidate = kInitialTorque;
  dw.TorquePI_state = kInitialTorquePIState;
  dw.TorqueRate_state = kInitialTorqueRate;
}

void step(const Ostrel_Parameters &par, const Ostrel_Inputs &u, Ostrel_Outputs &y, Ostrel_States &dw,
          StepSignals &signals) {
  if (!splines_prepared(dw)) {
    initialize_then_step(par, u, y, dw, signals);
    return;
  }
  run_blocks(par, u, y, dw, signals);
}

void step(const Ostrel_Parameters &par, const Ostrel_Inputs &u, Ostrel_Outputs &y, Ostrel_States &dw) {
  if (!splines_prepared(dw)) {
    initialize_then_step(par, u, y, dw);
    return;
  }
  StepSignals unread;  // a local nobody reads: the compiler drops its stores
  run_blocks(par, u, y, dw, unread);
}

}  // namespace ostrel
