// The control law over records passed in, compiled once in the core: the
// exported entry points run it on the library's records and parameter
// record, ostrel::Controller on records of its own.
#pragma once

#include "Ostrel.h"
#include "ostrel/step_result.hpp"

namespace ostrel {

// Prepares the spline lookups on the tables of `par`, then sets the five
// initial states. Touches nothing else: the pitch command, the notch states,
// the stored pitch error and every index cell carry over.
void initialize(const Ostrel_Parameters &par, Ostrel_States &dw);

// One control period of 0.01 s: conditioning, pitch loop, torque loop, rate
// limiter, write-back. If the spline records are still empty (no
// initialization yet) it initializes first.
void step(const Ostrel_Parameters &par, const Ostrel_Inputs &u, Ostrel_Outputs &y, Ostrel_States &dw,
          StepSignals &signals);

// The same step for a host that reads only the commands: the signals are not
// formed at all.
void step(const Ostrel_Parameters &par, const Ostrel_Inputs &u, Ostrel_Outputs &y, Ostrel_States &dw);

}  // namespace ostrel
