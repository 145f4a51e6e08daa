// Pitch regulation: incremental PI on the filtered rotor speed, integrated in
// the pitch command itself, bounded by 70 degrees and the minimum pitch.
//
// With e = reference - filtered rotor speed (rpm), the increment is
//   d = ((T e) k) - (e - e_prev),  T = 0.01 s, k = -1/10.5     [degrees per step]
// limited to +-0.03: a rotor faster than its reference gives e < 0 and more
// pitch. The bounded command is what the next step adds to, so the loop cannot
// wind up.
#pragma once

#include "Ostrel.h"
#include "lookup/linear.hpp"
#include "lookup/spline.hpp"
#include "ostrel/step_result.hpp"
#include "ostrel/tuning.hpp"

namespace ostrel {

namespace pitch_loop {

// The states the pitch loop reads and writes.
struct PitchLoopStates {
  double &pitchCmd;              // degrees; the loop's integrator (Ostrel_Y.PitchCmd)
  const double &errorPrev;       // rpm, the previous step's error (PitchErrorPrev)
  uint32_t &speedRefIndex;       // start of the SpeedRef search (SpeedRef_index)
  const SplineWork &minPitch;    // the MinPitch spline's work record and, through it, its cells
};

inline double limit_increment(double d) {
  if (d > tuning::kMaxPitchIncrement) {
    return tuning::kMaxPitchIncrement;
  }
  if (tuning::kMinPitchIncrement > d) {
    return tuning::kMinPitchIncrement;
  }
  return d;  // a NaN passes
}

// Updates the pitch command (degrees) and returns this step's speed error
// (rpm), which the step stores in PitchErrorPrev as its very last write.
inline double regulate_pitch(const Ostrel_Parameters &par, double filteredWindSpeed, double filteredRotorSpeed,
                             const PitchLoopStates &st, StepSignals &s) {
  using namespace tuning;
  const double reference = lookup::interpolate_linear(filteredWindSpeed, par.SpeedRef_bp, par.SpeedRef_table,
                                                      &st.speedRefIndex, kSpeedRefLastIndex);
  const double e = reference - filteredRotorSpeed;
  s.speedReferenceRpm = reference;
  s.pitchErrorRpm = e;
  const double d = limit_increment(((kPeriod * e) * kPitchIntegralGain) - (e - st.errorPrev));

  // The command is read once and stored once: the spline lookup writes only
  // its own cells.
  double command = st.pitchCmd + d;
  if (command > kMaxPitch) {
    command = kMaxPitch;  // the minimum pitch is not looked up in this step
    s.minimumPitchLookedUp = false;
    s.minimumPitchDeg = 0.0;
  } else {
    // a NaN command also lands here: the lookup runs, the comparison fails
    const double minPitch = lookup::spline_lookup_1d(filteredWindSpeed, st.minPitch);
    s.minimumPitchLookedUp = true;
    s.minimumPitchDeg = minPitch;
    if (minPitch > command) {
      command = minPitch;
    }
  }
  st.pitchCmd = command;
  return e;
}

}  // namespace pitch_loop

using pitch_loop::PitchLoopStates;
using pitch_loop::regulate_pitch;

}  // namespace ostrel
