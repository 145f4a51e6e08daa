// Measurement conditioning: the notch cascade on the rotor speed and the
// low-pass on the wind speed.
#pragma once

#include "Ostrel.h"

// Notch cascade, two second-order sections sharing the numerator
//   g (1 + m z^-1 + z^-2),  g = 0.9924755472951293, m = -1.988848615181377,
// whose double zero sits at 1.68 Hz at the 0.01 s period, with the poles
//   section A: 1 - 1.971185180783638 z^-1 + 0.98394845400218 z^-2   (~1.80 Hz)
//   section B: 1 - 1.9764711302894842 z^-1 + 0.9860681231246319 z^-2 (~1.56 Hz)
// in direct form II; and the wind low-pass q / (1 - p z^-1) with p = exp(-1/500)
// (5 s time constant) and q = 1 - p, unit gain at zero frequency.

namespace ostrel {

namespace conditioning {
// What one step's conditioning hands to the loops and to the commit.
struct Conditioned {
  double notchA;            // a: section A's new intermediate value
  double notchB;            // b: section B's new intermediate value
  double notchAEntry;       // A1: NotchA_states[0] at entry, shifted to [1] by the commit
  double notchBEntry;       // B1: NotchB_states[0] at entry
  double filteredRotorSpeed;  // rpm, output of section B; used by the pitch loop only
  double filteredWindSpeed;   // m/s; never stored
};

constexpr double kNotchGain = 0.9924755472951293;
constexpr double kNotchMiddle = -1.988848615181377;
constexpr double kSectionA1 = 1.971185180783638;
constexpr double kSectionA2 = 0.98394845400218;
constexpr double kSectionB1 = 1.9764711302894842;
constexpr double kSectionB2 = 0.9860681231246319;
constexpr double kWindPole = 0.9980019986673331;
constexpr double kWindGain = 0.001998001332666921;

// Runs both filters; updates WindFilter_state in place, leaves the notch
// states as they were (the commit shifts them at the end of the step).
inline Conditioned condition(double rotorSpeed, double windSpeed, Ostrel_States &dw) {
  const double a1 = dw.NotchA_states[0];
  const double a2 = dw.NotchA_states[1];
  const double b1 = dw.NotchB_states[0];
  const double b2 = dw.NotchB_states[1];

  Conditioned c;
  c.notchAEntry = a1;
  c.notchBEntry = b1;
  c.notchA = ((kSectionA1 * a1) + (kNotchGain * rotorSpeed)) - (kSectionA2 * a2);
  const double sectionAOut = ((kNotchMiddle * a1) + c.notchA) + a2;
  c.notchB = ((kSectionB1 * b1) + (kNotchGain * sectionAOut)) - (kSectionB2 * b2);

  dw.WindFilter_state = (kWindPole * dw.WindFilter_state) + windSpeed;
  c.filteredWindSpeed = kWindGain * dw.WindFilter_state;

  c.filteredRotorSpeed = ((kNotchMiddle * b1) + c.notchB) + b2;
  return c;
}

// Shifts the notch states: the last write-back of the step but one.
inline void commit_notch(const Conditioned &c, Ostrel_States &dw) {
  dw.NotchA_states[0] = c.notchA;
  dw.NotchA_states[1] = c.notchAEntry;
  dw.NotchB_states[0] = c.notchB;
  dw.NotchB_states[1] = c.notchBEntry;
}

}  // namespace conditioning

using conditioning::Conditioned;
using conditioning::condition;
using conditioning::commit_notch;

}  // namespace ostrel
