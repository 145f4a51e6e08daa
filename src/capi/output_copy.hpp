// The step's result copied into the instance API's record, field for field;
// a flag becomes 1 or 0.
//
// Written by src/signals/generate_signals.py from src/signals/step_signals.toml:
// edit the list and run the script, not this file.
#pragma once

#include "ostrel/ostrel.h"
#include "ostrel/step_result.hpp"

namespace ostrel::capi {

inline ostrel_outputs to_outputs(const StepResult &r) {
  ostrel_outputs out;
  out.pitch_command_deg = r.commands.pitchDeg;
  out.torque_command_nm = r.commands.torqueNm;
  out.filtered_rotor_speed_rpm = r.signals.filteredRotorSpeedRpm;
  out.filtered_wind_speed_mps = r.signals.filteredWindSpeedMps;
  out.speed_reference_rpm = r.signals.speedReferenceRpm;
  out.pitch_error_rpm = r.signals.pitchErrorRpm;
  out.minimum_pitch_deg = r.signals.minimumPitchDeg;
  out.torque_lower_limit_nm = r.signals.torqueLowerLimitNm;
  out.torque_upper_limit_nm = r.signals.torqueUpperLimitNm;
  out.speed_setpoint_rpm = r.signals.speedSetpointRpm;
  out.torque_setpoint_nm = r.signals.torqueSetpointNm;
  out.minimum_pitch_looked_up = r.signals.minimumPitchLookedUp ? 1 : 0;
  out.strong_wind = r.signals.strongWind ? 1 : 0;
  out.limit_region = r.signals.limitRegion;
  out.setpoint_region = r.signals.setpointRegion;
  return out;
}

}  // namespace ostrel::capi
