// The library's exported face: the controller's records and the three entry
// points, which run the control law on those records, the built-in set and
// Ostrel_ConstP (the spline work records point at Ostrel_ConstP's tables).
//
// Precondition of every exported routine: the IEEE default floating-point
// environment (round to nearest, no flush-to-zero, no denormals-are-zero), as
// the host's own code normally runs; the exported face sets none itself.
#include "Ostrel.h"

#include "law/step.hpp"
#include "parameters/builtin_set.hpp"

extern "C" {

// All-zero at load: every real +0.0, every index 0, every pointer null.
Ostrel_Inputs Ostrel_U;
Ostrel_Outputs Ostrel_Y;
Ostrel_States Ostrel_DW;
Ostrel_ModelRecord Ostrel_M_;
extern Ostrel_ModelRecord *const Ostrel_M = &Ostrel_M_;

void Ostrel_initialize(void) { ostrel::initialize(ostrel::parameters::kBuiltinSet, Ostrel_ConstP, Ostrel_DW); }

// The core's one step; the exported face reports the commands only, so it
// asks for no signals.
void Ostrel_step(void) {
  ostrel::step(ostrel::parameters::kBuiltinSet, Ostrel_ConstP, Ostrel_U, Ostrel_Y, Ostrel_DW, nullptr);
}

void Ostrel_terminate(void) {}

}  // extern "C"
