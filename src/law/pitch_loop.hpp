// Pitch regulation: incremental PI on the filtered rotor speed, integrated in
// the pitch command itself, bounded by MaxPitch and the minimum pitch.
//
// With e = reference - filtered rotor speed (rpm), the increment is
//   d = ((T e) Ki) - (e - e_prev)                  without a gain schedule
//   d = ((T e) Ki(fw)) - ((e - e_prev) Kp(fw))     with one, over the filtered wind fw
// T = Period (s), Ki = PitchIntegralGain (-1/10.5 in the built-in set), in
// degrees per step, limited to [MinPitchIncrement, MaxPitchIncrement]: a
// rotor faster than its reference gives e < 0 and more pitch. The bounded
// command is what the next step adds to, so the loop cannot wind up.
#pragma once

#include "Ostrel.h"
#include "lookup/linear.hpp"
#include "lookup/search.hpp"
#include "lookup/spline.hpp"
#include "ostrel/parameter_set.hpp"
#include "ostrel/step_result.hpp"

namespace ostrel {

namespace pitch_loop {

// The states the pitch loop reads and writes once the speed error is known.
struct PitchLoopStates {
  double &pitchCmd;              // degrees; the loop's integrator (Ostrel_Y.PitchCmd)
  const double &errorPrev;       // rpm, the previous step's error (PitchErrorPrev)
  const SplineWork &minPitch;    // the MinPitch spline's work record and, through it, its cells
};

// The rotor-speed reference at the filtered wind (rpm): the clipped linear
// lookup of SpeedRef, its search starting at and updating SpeedRef_index.
inline double speed_reference(const ParameterSet &set, const Ostrel_Parameters &par, double filteredWindSpeed,
                              uint32_t &speedRefIndex) {
  return lookup::interpolate_linear(filteredWindSpeed, par.SpeedRef_bp, par.SpeedRef_table, &speedRefIndex,
                                    set.SpeedRef_points - 1U);
}

inline double limit_increment(const LawScalars &k, double d) {
  if (d > k.MaxPitchIncrement) {
    return k.MaxPitchIncrement;
  }
  if (k.MinPitchIncrement > d) {
    return k.MinPitchIncrement;
  }
  return d;  // a NaN passes
}

struct PitchGains {
  double proportional;  // degrees per rpm
  double integral;      // per s
};

// Kp and Ki at the filtered wind: the clipped linear lookup of the SpeedRef
// reference, ((t[i+1] - t[i]) f) + t[i], on both tables at the one location.
// The search starts at interval 0 every step: it keeps no cell.
inline PitchGains scheduled_gains(const PitchSchedule &p, double filteredWindSpeed) {
  const uint64_t last = p.PitchSchedule_points - 1U;
  const lookup::Location at = lookup::locate(filteredWindSpeed, p.PitchSchedule_bp, last, 0U);
  const double *const kp = p.PitchProportionalGain_table + at.index;
  const double *const ki = p.PitchIntegralGain_table + at.index;
  return {((kp[1] - kp[0]) * at.fraction) + kp[0], ((ki[1] - ki[0]) * at.fraction) + ki[0]};
}

inline double pitch_increment(const ParameterSet &set, double filteredWindSpeed, double e, double errorPrev) {
  const LawScalars &k = set.scalars;
  if (set.pitchSchedule.PitchSchedule_points == 0U) {
    return ((k.Period * e) * k.PitchIntegralGain) - (e - errorPrev);
  }
  const PitchGains g = scheduled_gains(set.pitchSchedule, filteredWindSpeed);
  return ((k.Period * e) * g.integral) - ((e - errorPrev) * g.proportional);
}

// Updates the pitch command (degrees) from this step's speed error e (rpm),
// which the step stores in PitchErrorPrev as its very last write. The
// minimum-pitch signals go to `s` unless it is null.
inline void regulate_pitch(const ParameterSet &set, double filteredWindSpeed, double e, const PitchLoopStates &st,
                           StepSignals *s) {
  const LawScalars &k = set.scalars;
  const double d = limit_increment(k, pitch_increment(set, filteredWindSpeed, e, st.errorPrev));

  // The command is read once and stored once: the spline lookup writes only
  // its own cells.
  double command = st.pitchCmd + d;
  if (command > k.MaxPitch) {
    command = k.MaxPitch;  // the minimum pitch is not looked up in this step
    if (s != nullptr) {
      s->minimumPitchLookedUp = false;
      s->minimumPitchDeg = 0.0;
    }
  } else {
    // a NaN command also lands here: the lookup runs, the comparison fails
    const double minPitch = lookup::spline_lookup_1d(filteredWindSpeed, st.minPitch);
    if (s != nullptr) {
      s->minimumPitchLookedUp = true;
      s->minimumPitchDeg = minPitch;
    }
    if (minPitch > command) {
      command = minPitch;
    }
  }
  st.pitchCmd = command;
}

}  // namespace pitch_loop

using pitch_loop::PitchLoopStates;
using pitch_loop::regulate_pitch;
using pitch_loop::speed_reference;

}  // namespace ostrel
