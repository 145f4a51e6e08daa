// The control law's step, the blocks in their order, inline for the library's
// own translation units only: the core's steps (step.cpp) and the exported
// Ostrel_step, which runs it on the global records without a call.
#pragma once

#include "Ostrel.h"
#include "law/conditioning.hpp"
#include "law/law.hpp"
#include "law/pitch_loop.hpp"
#include "law/rate_limiter.hpp"
#include "law/spline_preparation.hpp"
#include "law/torque_loop.hpp"
#include "ostrel/step_result.hpp"

namespace ostrel {

// One control period on prepared spline records, reporting its signals on the
// way; a caller that passes a local it never reads lets the compiler drop
// every signal store.
__attribute__((always_inline)) inline void run_blocks(const Ostrel_Parameters &par, const Ostrel_Inputs &u,
                                                      Ostrel_Outputs &y, Ostrel_States &dw, StepSignals &s) {
  const double rotorSpeed = u.RotorSpeed;  // rpm; read once, the torque loop uses it after the lookups
  const Conditioned c = condition(rotorSpeed, u.WindSpeed, dw.NotchA_states, dw.NotchB_states, dw.WindFilter_state);
  s.filteredRotorSpeedRpm = c.filteredRotorSpeed;
  s.filteredWindSpeedMps = c.filteredWindSpeed;

  const double pitchError = regulate_pitch(par, c.filteredWindSpeed, c.filteredRotorSpeed,
                                           {y.PitchCmd, dw.PitchErrorPrev, dw.SpeedRef_index, dw.MinPitch_splineWork}, s);

  const double torqueSetpoint = regulate_torque(par, rotorSpeed, c.filteredWindSpeed,
                                                {dw.RegionLimit_index, dw.RegionSetpoint_index, dw.TorqueLow_splineWork,
                                                 dw.TorqueHigh_splineWork, dw.TorqueCandidate, dw.TorqueOut,
                                                 dw.TorquePI_state},
                                                s);
  y.TorqueCmd = limit_rate(torqueSetpoint, dw.TorqueRate_state);

  commit_notch(c, dw.NotchA_states, dw.NotchB_states);
  dw.PitchErrorPrev = pitchError;  // the last write of the step
}


}  // namespace ostrel
