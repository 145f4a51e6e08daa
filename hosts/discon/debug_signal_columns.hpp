// The step's signals that the DISCON debug file appends after its own
// columns: their names in the header and their values in a line, a flag
// as 1 or 0.
//
// Written by src/signals/generate_signals.py from src/signals/step_signals.toml:
// edit the list and run the script, not this file.
#pragma once

#include <cstdint>

#include "ostrel/step_result.hpp"

// The header's names of the appended columns, each after a comma.
#define OSTREL_DEBUG_SIGNAL_COLUMNS ",speed_reference_rpm,pitch_error_rpm,minimum_pitch_deg,minimum_pitch_looked_up,strong_wind,limit_region,setpoint_region,torque_lower_limit_nm,torque_upper_limit_nm,speed_setpoint_rpm,torque_setpoint_nm"

namespace ostrel::discon {

constexpr int kDebugSignalColumns = 11;

// Writes the appended columns with put(at, value, separator), which returns
// where the next column starts; the last one ends the line.
template <typename Put>
char *put_signal_columns(char *at, const ostrel::StepSignals &s, Put put) {
  at = put(at, s.speedReferenceRpm, ',');
  at = put(at, s.pitchErrorRpm, ',');
  at = put(at, s.minimumPitchDeg, ',');
  at = put(at, int32_t{s.minimumPitchLookedUp ? 1 : 0}, ',');
  at = put(at, int32_t{s.strongWind ? 1 : 0}, ',');
  at = put(at, s.limitRegion, ',');
  at = put(at, s.setpointRegion, ',');
  at = put(at, s.torqueLowerLimitNm, ',');
  at = put(at, s.torqueUpperLimitNm, ',');
  at = put(at, s.speedSetpointRpm, ',');
  at = put(at, s.torqueSetpointNm, '\n');
  return at;
}

}  // namespace ostrel::discon
