// Preparation of the controller's three one-dimensional spline lookups.
#pragma once

#include "Ostrel.h"

namespace ostrel {

// Fills the work records of MinPitch, TorqueLow and TorqueHigh (in that order)
// so that they point at the tables of `par` and at buffers of `dw`, and
// precomputes each table's second derivatives. Depends only on the parameter
// record, so repeating it rewrites the same pointers and bits.
void prepare_splines(const Ostrel_Parameters &par, Ostrel_States &dw);

// Sets every field that prepare_splines fills with an address (the work
// records and the breakpoint-vector pointers) back to the zero bits of a
// freshly loaded state; nothing else changes.
void clear_spline_addresses(Ostrel_States &dw);

// True once prepare_splines has filled the records.
inline bool splines_prepared(const Ostrel_States &dw) {
  return dw.MinPitch_splineWork.TableRec != nullptr && dw.TorqueLow_splineWork.TableRec != nullptr &&
         dw.TorqueHigh_splineWork.TableRec != nullptr;
}

}  // namespace ostrel
