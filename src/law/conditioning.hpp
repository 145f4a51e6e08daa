// Measurement conditioning: the notch cascade on the rotor speed and the
// low-pass on the wind speed.
#pragma once

#include "Ostrel.h"

namespace ostrel {

// What one step's conditioning hands to the loops and to the commit.
struct Conditioned {
  double notchA;            // a: section A's new intermediate value
  double notchB;            // b: section B's new intermediate value
  double notchAEntry;       // A1: NotchA_states[0] at entry, shifted to [1] by the commit
  double notchBEntry;       // B1: NotchB_states[0] at entry
  double filteredRotorSpeed;  // rpm, output of section B; used by the pitch loop only
  double filteredWindSpeed;   // m/s; never stored
};

// Runs both filters; updates WindFilter_state in place, leaves the notch
// states as they were (the commit shifts them at the end of the step).
Conditioned condition(double rotorSpeed, double windSpeed, Ostrel_States &dw);

// Shifts the notch states: the last write-back of the step but one.
void commit_notch(const Conditioned &c, Ostrel_States &dw);

}  // namespace ostrel
