// Preparation of the controller's three one-dimensional spline lookups.
#pragma once

#include "Ostrel.h"

namespace ostrel {

// Fills the work records of MinPitch, TorqueLow and TorqueHigh (in that order)
// and precomputes each table's second derivatives. Depends only on the
// parameter record, so repeating it rewrites the same pointers and bits.
void prepare_splines(Ostrel_States &dw);

// True once prepare_splines has filled the records.
inline bool splines_prepared(const Ostrel_States &dw) {
  return dw.MinPitch_splineWork.TableRec != nullptr && dw.TorqueLow_splineWork.TableRec != nullptr &&
         dw.TorqueHigh_splineWork.TableRec != nullptr;
}

}  // namespace ostrel
