// The library's exported face: the controller's records and the three entry
// points, which run the control law on those records.
#include "Ostrel.h"

#include "law/law.hpp"

extern "C" {

// All-zero at load: every real +0.0, every index 0, every pointer null.
Ostrel_Inputs Ostrel_U;
Ostrel_Outputs Ostrel_Y;
Ostrel_States Ostrel_DW;
Ostrel_ModelRecord Ostrel_M_;
extern Ostrel_ModelRecord *const Ostrel_M = &Ostrel_M_;

void Ostrel_initialize(void) { ostrel::initialize(Ostrel_DW); }

void Ostrel_step(void) { ostrel::step(Ostrel_U, Ostrel_Y, Ostrel_DW); }

void Ostrel_terminate(void) {}

}  // extern "C"
