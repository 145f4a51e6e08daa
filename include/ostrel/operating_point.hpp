// A start from an operating point the host already has (a simulation that
// begins at speed, or a controller swapped in while the turbine runs) instead
// of the law's initial states (filters from zero, the pitch integrator at 0
// degrees, half the torque ceiling).
#pragma once

#include "ostrel/parameter_set.hpp"
#include "ostrel/step_result.hpp"

namespace ostrel {

struct OperatingPoint {
  double rotorSpeedRpm;  // the controller's first inputs
  double windSpeedMps;
  double pitchDeg;       // blade pitch held now
  // Torque held now, N m, or 0 (either sign) when unknown: then the least
  // torque the law's limits allow at this point.
  double torqueNm;
};

// The conditioning filters' states at rest under constant inputs, with a
// set's coefficients (the built-in set's without one).
struct FilterRestStates {
  double notchA;      // both entries of NotchA_states
  double notchB;      // both entries of NotchB_states
  double windFilter;  // WindFilter_state
};
FilterRestStates filter_rest_states(const ParameterSet &set, double rotorSpeedRpm, double windSpeedMps) noexcept;
FilterRestStates filter_rest_states(double rotorSpeedRpm, double windSpeedMps) noexcept;

// What a start from an operating point chose.
struct OperatingPointStart {
  double torqueNm;       // the torque the loop holds, and the torque command
  bool torqueMeasured;   // the operating point's torque, or the law's least
  StepSignals signals;   // the law's signals for a step at the operating point from this start
};

}  // namespace ostrel
