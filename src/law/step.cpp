// The control law: initialization and the step, the blocks in their order.
#include "law/conditioning.hpp"
#include "law/step.hpp"
#include "law/pitch_loop.hpp"
#include "law/rate_limiter.hpp"
#include "law/spline_preparation.hpp"
#include "law/torque_loop.hpp"

namespace ostrel {

namespace {

// A host that never initialized: initialize, then step. Out of line, so that
// the step itself calls nothing and keeps the records' addresses in registers.
__attribute__((noinline, cold)) void initialize_then_step(const ParameterSet &set, const Ostrel_Parameters &tables,
                                                          const Ostrel_Inputs &u, Ostrel_Outputs &y,
                                                          Ostrel_States &dw, StepSignals *s) {
  initialize(set, tables, dw);
  step(set, tables, u, y, dw, s);
}

}  // namespace

void initialize(const ParameterSet &set, const Ostrel_Parameters &tables, Ostrel_States &dw) {
  const LawScalars &k = set.scalars;
  prepare_splines(tables, dw);
  dw.WindFilter_state = k.InitialWindFilterState;
  dw.TorqueOut = k.InitialTorque;
  dw.TorqueCandidate = k.InitialTorque;
  dw.TorquePI_state = k.InitialTorquePIState;
  dw.TorqueRate_state = k.InitialTorqueRate;
}

void step(const ParameterSet &set, const Ostrel_Parameters &tables, const Ostrel_Inputs &u, Ostrel_Outputs &y,
          Ostrel_States &dw, StepSignals *s) noexcept {
  if (!splines_prepared(dw)) {
    initialize_then_step(set, tables, u, y, dw, s);
    return;
  }
  const LawScalars &k = set.scalars;
  const double rotorSpeed = u.RotorSpeed;  // rpm; read once, the torque loop uses it after the lookups
  const Conditioned c =
      condition(k, rotorSpeed, u.WindSpeed, dw.NotchA_states, dw.NotchB_states, dw.WindFilter_state);
  const double reference = speed_reference(set, tables, c.filteredWindSpeed, dw.SpeedRef_index);
  const double pitchError = reference - c.filteredRotorSpeed;  // rpm, the pitch loop's error
  if (s != nullptr) {  // one test for the signals known so far
    s->filteredRotorSpeedRpm = c.filteredRotorSpeed;
    s->filteredWindSpeedMps = c.filteredWindSpeed;
    s->speedReferenceRpm = reference;
    s->pitchErrorRpm = pitchError;
  }
  regulate_pitch(set, c.filteredWindSpeed, pitchError, {y.PitchCmd, dw.PitchErrorPrev, dw.MinPitch_splineWork}, s);

  const double torqueSetpoint =
      regulate_torque(k, tables, rotorSpeed, c.filteredWindSpeed,
                      {dw.RegionLimit_index, dw.RegionSetpoint_index, dw.TorqueLow_splineWork,
                       dw.TorqueHigh_splineWork, dw.TorqueCandidate, dw.TorqueOut, dw.TorquePI_state},
                      s);
  y.TorqueCmd = limit_rate(k, torqueSetpoint, dw.TorqueRate_state);

  commit_notch(c, dw.NotchA_states, dw.NotchB_states);
  dw.PitchErrorPrev = pitchError;  // the last write of the step
}

}  // namespace ostrel
