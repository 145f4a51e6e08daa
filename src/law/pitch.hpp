// Pitch regulation: incremental PI on the filtered rotor speed, integrated in
// the pitch command itself, bounded by 70 degrees and the minimum pitch.
#pragma once

#include "Ostrel.h"

namespace ostrel {

// Updates PitchCmd (degrees) and returns this step's speed error (rpm), which
// the step stores in PitchErrorPrev as its very last write.
double regulate_pitch(double filteredWindSpeed, double filteredRotorSpeed, Ostrel_Outputs &y, Ostrel_States &dw);

}  // namespace ostrel
