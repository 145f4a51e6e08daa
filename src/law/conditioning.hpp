// Measurement conditioning: the notch cascade on the rotor speed and the
// low-pass on the wind speed.
//
// Notch sections in direct form II, intermediate value w and output y:
//   section A: wA = (a1 A1 + g rotorSpeed) - a2 A2,   yA = (m A1 + wA) + A2
//   section B: wB = (b1 B1 + g yA) - b2 B2,           yB = (m B1 + wB) + B2
// where A1, A2 (B1, B2) are NotchA_states[0], [1] (NotchB_states) at entry;
// yB, in rpm, is the filtered rotor speed. Wind low-pass:
//   WindFilter_state = p WindFilter_state + windSpeed,  filtered wind = q WindFilter_state
// (a running sum, not a wind speed; unit gain at zero frequency). The
// coefficients are the parameter set's (NotchGain, SectionA1, ...).
#pragma once

#include "Ostrel.h"
#include "ostrel/parameter_set.hpp"

namespace ostrel {

namespace conditioning {

// What one step's conditioning hands to the loops and to the write-back.
struct Conditioned {
  double notchA;              // wA: section A's new intermediate value
  double notchB;              // wB: section B's new intermediate value
  double notchAEntry;         // A1, shifted to NotchA_states[1] by the write-back
  double notchBEntry;         // B1
  double filteredRotorSpeed;  // rpm, yB; used by the pitch loop only
  double filteredWindSpeed;   // m/s; never stored
};

// Runs both filters. Updates the wind filter state in place and leaves the
// notch states as they are: the write-back shifts them at the end of the step.
inline Conditioned condition(const LawScalars &k, double rotorSpeed, double windSpeed, const double (&notchA)[2],
                             const double (&notchB)[2], double &windFilterState) {
  const double a1 = notchA[0];
  const double a2 = notchA[1];
  const double b1 = notchB[0];
  const double b2 = notchB[1];

  Conditioned c;
  c.notchAEntry = a1;
  c.notchBEntry = b1;
  c.notchA = ((k.SectionA1 * a1) + (k.NotchGain * rotorSpeed)) - (k.SectionA2 * a2);
  const double sectionAOut = ((k.NotchMiddle * a1) + c.notchA) + a2;
  c.notchB = ((k.SectionB1 * b1) + (k.NotchGain * sectionAOut)) - (k.SectionB2 * b2);

  const double windState = (k.WindPole * windFilterState) + windSpeed;
  windFilterState = windState;
  c.filteredWindSpeed = k.WindGain * windState;

  c.filteredRotorSpeed = ((k.NotchMiddle * b1) + c.notchB) + b2;
  return c;
}

// Shifts the notch states: the write-back's first four stores.
inline void commit_notch(const Conditioned &c, double (&notchA)[2], double (&notchB)[2]) {
  notchA[0] = c.notchA;
  notchA[1] = c.notchAEntry;
  notchB[0] = c.notchB;
  notchB[1] = c.notchBEntry;
}

}  // namespace conditioning

using conditioning::commit_notch;
using conditioning::condition;
using conditioning::Conditioned;

}  // namespace ostrel
