// The control law over records passed in, compiled once in the core: the
// exported entry points run it on the library's records, the built-in set
// and Ostrel_ConstP; ostrel::Controller on records and a set of its own.
//
// `set` gives every scalar and the pitch-gain schedule; `tables` are the
// tables the step and the spline work records read: the set's own
// (set.tables) or a record equal to them (Ostrel_ConstP for the built-in set).
// The step is declared in ostrel/law_step.hpp, for the controller's inline
// calls; this header adds the initialization.
#pragma once

#include "Ostrel.h"
#include "ostrel/law_step.hpp"
#include "ostrel/parameter_set.hpp"

namespace ostrel {

// Prepares the spline lookups on `tables`, then sets the five initial states.
// Touches nothing else: the pitch command, the notch states, the stored pitch
// error and every index cell carry over.
void initialize(const ParameterSet &set, const Ostrel_Parameters &tables, Ostrel_States &dw);

}  // namespace ostrel
