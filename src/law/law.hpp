// The control law over records passed in: the exported entry points run it on
// the library's own records, ostrel::Controller on records of its own.
#pragma once

#include "Ostrel.h"

namespace ostrel {

// Prepares the spline lookups, then sets the five initial states. Touches
// nothing else: the pitch command, the notch states, the stored pitch error
// and every index cell carry over.
void initialize(Ostrel_States &dw);

// One control period of 0.01 s: conditioning, pitch, torque, write-back. If
// the spline records are still empty (no initialization yet) it initializes
// first.
void step(const Ostrel_Inputs &u, Ostrel_Outputs &y, Ostrel_States &dw);

}  // namespace ostrel
