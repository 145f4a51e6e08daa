// The turbine's continuous states and their integration over one control
// period: classical fourth-order Runge-Kutta on (omega, beta), with the
// controller's torque and pitch commands held over the step and the wind
// taken at the step's start, middle and end.
#pragma once

#include "pitch_actuator.hpp"
#include "turbine.hpp"
#include "wind_series.hpp"

namespace ostrel::sim {

struct PlantState {
  double omega;     // rotor speed, rad/s
  double pitchDeg;  // actual blade pitch, degrees
};

struct Commands {
  double pitchDeg;  // pitch command, degrees
  double torque;    // generator torque command, N m
};

PlantState advance(const Turbine &turbine, const WindSeries &wind, double time, double step,
                   const PlantState &state, const Commands &commands);

// What the step's start already gave: the wind at `time` and the aerodynamic
// torque at the state and that wind (the simulation has both for its sample).
struct StepStart {
  double wind;        // m/s
  double aeroTorque;  // N m
};

// advance() from a known start: the same operations, the same result.
PlantState advance_from(const Turbine &turbine, const WindSeries &wind, double time, double step,
                        const PlantState &state, const Commands &commands, const StepStart &start);

}  // namespace ostrel::sim
