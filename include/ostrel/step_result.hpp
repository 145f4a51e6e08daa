// What one control step gives a host: the two commands and the signals the
// law computed on the way, so that no host has to recompute any part of it.
//
// Written by src/signals/generate_signals.py from src/signals/step_signals.toml:
// edit the list and run the script, not this file.
#pragma once

#include <cstdint>

namespace ostrel {

struct Commands {
  double pitchDeg;  // blade pitch command, degrees
  double torqueNm;  // rotor torque command, N m
};

struct StepSignals {
  double filteredRotorSpeedRpm;  // notch cascade output; the pitch loop's measurement
  double filteredWindSpeedMps;   // wind low-pass output
  double speedReferenceRpm;      // pitch loop's rotor-speed reference at the filtered wind
  double pitchErrorRpm;          // reference minus filtered rotor speed
  double minimumPitchDeg;        // minimum pitch at the filtered wind, when looked up
  bool minimumPitchLookedUp;     // whether the minimum pitch was looked up: not when the 70-degree bound acted first
  bool strongWind;               // whether the filtered wind is above 13 m/s: both torque limits at the ceiling
  int32_t limitRegion;           // operating region (1, 2, 3) that chose the torque limits
  int32_t setpointRegion;        // operating region (1, 2, 3) that chose the speed set point
  double torqueLowerLimitNm;     // lower limit the torque PI output was saturated into
  double torqueUpperLimitNm;     // upper limit the torque PI output was saturated into
  double speedSetpointRpm;       // torque loop's rotor-speed set point
  double torqueSetpointNm;       // saturated torque PI output, which the rate limiter follows
};

struct StepResult {
  Commands commands;
  StepSignals signals;
};

}  // namespace ostrel
