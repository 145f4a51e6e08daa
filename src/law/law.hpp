// The control law over records passed in, compiled once in the core: the
// exported entry points run it on the library's records, the built-in set
// and Ostrel_ConstP; ostrel::Controller on records and a set of its own.
//
// `set` gives every scalar and the pitch-gain schedule; `tables` are the
// tables the step and the spline work records read: the set's own
// (set.tables) or a record equal to them (Ostrel_ConstP for the built-in set).
#pragma once

#include "Ostrel.h"
#include "ostrel/parameter_set.hpp"
#include "ostrel/step_result.hpp"

namespace ostrel {

// Prepares the spline lookups on `tables`, then sets the five initial states.
// Touches nothing else: the pitch command, the notch states, the stored pitch
// error and every index cell carry over.
void initialize(const ParameterSet &set, const Ostrel_Parameters &tables, Ostrel_States &dw);

// One control period of set.scalars.Period s: conditioning, pitch loop,
// torque loop, rate limiter, write-back; the signals of the way go to
// `signals`, unless it is null (the exported step reports the commands only).
// If the spline records are still empty (no initialization yet) it
// initializes first. The one compiled step: the exported step, the controller
// and the instance API all call it.
void step(const ParameterSet &set, const Ostrel_Parameters &tables, const Ostrel_Inputs &u, Ostrel_Outputs &y,
          Ostrel_States &dw, StepSignals *signals);

}  // namespace ostrel
