// The closed loop: once per 0.01 s the controller reads the measured rotor
// speed and hub wind, and the plant integrates one step under its commands.
#pragma once

#include <cstdint>
#include <functional>

#include "ostrel/parameter_set.hpp"
#include "turbine.hpp"
#include "wind_series.hpp"

namespace ostrel::sim {

struct SimulationSettings {
  double duration;              // s
  double initialRotorSpeedRpm;
  double initialPitchDeg;
  double speedSensorLag = 0.0;  // s, first-order lag of the measured rotor speed
  double windSensorLag = 0.0;   // s, first-order lag of the measured hub wind
  const ostrel::ParameterSet *parameters = nullptr;  // the controller's set; null: the built-in one
  // The supervisor after each step (ostrel::Supervisor, limits from the set's
  // defaults): its demands drive the plant; a trip shuts the turbine down.
  bool supervised = false;
  // The controller starts at rest at the initial rotor speed, pitch and the
  // first wind (Controller::start_at, the least torque its limits allow
  // there), instead of from its own start-up state.
  bool startAtOperatingPoint = false;
};

constexpr double controlPeriod = 0.01;  // s, the controller's period

// Everything at one instant: the plant state at the start of a step and the
// commands the controller gives for it.
struct Sample {
  double time;               // s
  double wind;               // m/s
  double rotorSpeedRpm;
  double pitchCmdDeg;
  double pitchDeg;           // actual
  double torqueCmd;          // N m
  double aeroPower;          // W
  double electricalPower;    // W
  double tipSpeedRatio;
  double powerCoefficient;
  int region;
  double torqueSetpointRpm;  // the torque loop's speed set point in this region
  double pitchReferenceRpm;  // the pitch loop's speed reference
  std::uint32_t trip = 0;    // the supervisor's ostrel::Trip once it has tripped; 0 while running or unsupervised
};

// The default rotor speed at the start: the optimal tip-speed ratio at the
// first wind, within the controller's speed range.
double default_initial_rotor_speed(const Turbine &turbine, double wind);

std::size_t step_count(double duration);

// The commands (torque, pitch) in a sample are those the plant applies: the
// supervisor's demands when it is on, the law's commands otherwise.
void simulate(const Turbine &turbine, const WindSeries &wind, const SimulationSettings &settings,
              const std::function<void(const Sample &)> &sink);

}  // namespace ostrel::sim
