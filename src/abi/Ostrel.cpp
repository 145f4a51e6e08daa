// The library's exported face: the controller's records and the three entry
// points, which run the control law on those records and on Ostrel_ConstP.
#include "Ostrel.h"

#include "law/law.hpp"
#include "law/step.hpp"

extern "C" {

// All-zero at load: every real +0.0, every index 0, every pointer null.
Ostrel_Inputs Ostrel_U;
Ostrel_Outputs Ostrel_Y;
Ostrel_States Ostrel_DW;
Ostrel_ModelRecord Ostrel_M_;
extern Ostrel_ModelRecord *const Ostrel_M = &Ostrel_M_;

void Ostrel_initialize(void) { ostrel::initialize(Ostrel_ConstP, Ostrel_DW); }

// The law's step compiled right here on the global records, without a call:
// it reports its commands only, so the signals go to a local nobody reads and
// the compiler drops their stores. A host that never initialized gets the
// core's step, which initializes first (out of line: the step itself calls
// nothing, so it saves no registers).
void Ostrel_step(void) {
  if (!ostrel::splines_prepared(Ostrel_DW)) {
    ostrel::step(Ostrel_ConstP, Ostrel_U, Ostrel_Y, Ostrel_DW);
    return;
  }
  ostrel::StepSignals unread;
  ostrel::run_blocks(Ostrel_ConstP, Ostrel_U, Ostrel_Y, Ostrel_DW, unread);
}

void Ostrel_terminate(void) {}

}  // extern "C"
