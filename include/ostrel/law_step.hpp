// The control law's one compiled step (in the core, libostrel_core.a) on
// records passed in. Controller::step_unguarded runs it inline on the
// controller's own records, so that a host's call goes straight to the law;
// the exported Ostrel_step runs it on the library's records.
#pragma once

#include "Ostrel.h"
#include "ostrel/parameter_set.hpp"
#include "ostrel/step_result.hpp"

namespace ostrel {

// One control period of set.scalars.Period s: conditioning, pitch loop,
// torque loop, rate limiter, write-back; the signals of the way go to
// `signals`, unless it is null (the exported step reports the commands only).
// If the spline records are still empty (no initialization yet) it
// initializes first. `tables` are the tables the step and the spline work
// records read: the set's own (set.tables) or a record equal to them
// (Ostrel_ConstP for the built-in set). Runs in the caller's floating-point
// environment, which must be the IEEE default one.
void step(const ParameterSet &set, const Ostrel_Parameters &tables, const Ostrel_Inputs &u, Ostrel_Outputs &y,
          Ostrel_States &dw, StepSignals *signals) noexcept;

}  // namespace ostrel
