// The bounds the control law keeps its commands within, read from the
// controller's parameter set: what a host start may hand the controller and
// what a restored controller may hold.
#pragma once

#include <cstdint>

#include "ostrel/parameter_set.hpp"

namespace ostrel::discon {

struct LawLimits {
  double lowestMinimumPitchDeg;  // the lowest entry of the minimum-pitch table
  double maxPitchDeg;
  double torqueMinNm;
  double torqueMaxNm;
};

inline LawLimits law_limits(const ostrel::ParameterSet &set) {
  const Ostrel_Parameters &p = set.tables;
  double lowest = p.MinPitch_table[0];
  for (uint32_t i = 1; i <= p.MinPitch_lastIndex; ++i) {
    lowest = p.MinPitch_table[i] < lowest ? p.MinPitch_table[i] : lowest;
  }
  return {lowest, set.scalars.MaxPitch, set.scalars.TorqueMin, set.scalars.TorqueMax};
}

// `value` within [low, high]; a NaN stays NaN.
inline double clamped(double value, double low, double high) {
  if (value < low) {
    return low;
  }
  return value > high ? high : value;
}

}  // namespace ostrel::discon
